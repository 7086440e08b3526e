#include "orvek/object/set.h"

#include "core/error/qverror.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/merge_algorithms.h"
#include "orvek/object/object_factory.h"

#include <algorithm>
#include <vector>

namespace orvek {

qv::ECode Set::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                         ObjectSPtr& result) {
    QV_TRY(runMerge3way(EMergeKind::set, subject, shared_from_this(), leg1, leg2, result));
    return qv::ok;
}

qv::ECode Set::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg, ObjectSPtr& result) {
    QV_TRY(runMerge2way(EMergeKind::set, subject, shared_from_this(), leg, result));
    return qv::ok;
}

qv::ECode Set::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other, ObjectSPtr& result) {
    QV_TRY(runMergeTwins(EMergeKind::set, subject, shared_from_this(), other, result));
    return qv::ok;
}

qv::ECode Set::mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) {
    QV_TRY(runMergeSingle(EMergeKind::set, subject, shared_from_this(), result));
    return qv::ok;
}

namespace {

// The character classes of the list syntax, as the C locale has them.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isSeparator(char c) {
    return c == ',' || c == ';';
}
bool isLineBreak(char c) {
    return c == '\n' || c == '\r' || c == '\f';
}

void appendItem(const std::string& text, std::size_t first, std::size_t last, const DescriptorSPtr& descriptor,
                std::vector<BlobSPtr>& out) {
    out.push_back(DataBinaryPartial::Builder()
                      .set_descriptor(descriptor)
                      .set_data(primitive::DataFactory::create(text.substr(first, last - first)))
                      .finalize());
}

// Whether a stretch holds only white space and at most one comma or
// semicolon: what may stand between two quoted items.
bool isQuotedGap(const std::string& text, std::size_t first, std::size_t last) {
    std::size_t separators = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (isSeparator(text[i]))
            ++separators;
        else if (!isSpace(text[i]))
            return false;
    }
    return separators <= 1;
}

// Whether the text (up to its first NUL) is a list of quoted items: between
// two items and after the last only white space and at most one comma or
// semicolon. An item holds no quote, so a text such as `"a" x "b"` is not
// one: it is read as separated, and its x is kept.
bool isQuotedList(const std::string& text) {
    const std::size_t length = std::min(text.find('\0'), text.size());
    if (length == 0 || text[0] != '"')
        return false;
    std::size_t open = 0;
    for (;;) {
        const std::size_t close = text.find('"', open + 1);
        if (close >= length)
            return false;
        const std::size_t next = text.find('"', close + 1);
        if (next >= length)
            return isQuotedGap(text, close + 1, length);
        if (!isQuotedGap(text, close + 1, next))
            return false;
        open = next;
    }
}

// The texts between the first and second quote, the third and fourth, and so on.
void splitQuoted(const std::string& text, const DescriptorSPtr& descriptor, std::vector<BlobSPtr>& out) {
    std::size_t open = text.find('"');
    while (open != std::string::npos) {
        const std::size_t close = text.find('"', open + 1);
        if (close == std::string::npos)
            return;
        appendItem(text, open + 1, close, descriptor, out);
        open = text.find('"', close + 1);
    }
}

// The separated form. An item starts after white space and is the shortest
// non-empty text followed by a separator (white space around it allowed),
// by a line break (not the one inside "\r\n") or by the end; white space
// before a line break or the end stays in the item. When only white space
// is left, its last character is an item.
void splitSeparated(const std::string& text, const DescriptorSPtr& descriptor, std::vector<BlobSPtr>& out) {
    const std::size_t size = text.size();
    // nextSolid[i]: the first position at or after i that is not white space.
    std::vector<std::size_t> nextSolid(size + 1, size);
    for (std::size_t i = size; i-- > 0;)
        nextSolid[i] = isSpace(text[i]) ? nextSolid[i + 1] : i;

    std::size_t start = 0;
    while (start < size) {
        const std::size_t first = nextSolid[start];
        if (first == size) {
            appendItem(text, size - 1, size, descriptor, out);
            return;
        }
        for (std::size_t end = first + 1;; ++end) {
            if (end == size) {
                appendItem(text, first, end, descriptor, out);
                return;
            }
            const std::size_t solid = nextSolid[end];
            if (solid < size && isSeparator(text[solid])) {
                appendItem(text, first, end, descriptor, out);
                start = nextSolid[solid + 1];
                break;
            }
            if (isLineBreak(text[end]) && !(text[end - 1] == '\r' && text[end] == '\n')) {
                appendItem(text, first, end, descriptor, out);
                start = end;
                break;
            }
        }
    }
}

} // namespace

qv::ECode Set::splitArbitraryList(const std::string& text, const DescriptorSPtr& descriptor,
                                  std::vector<BlobSPtr>& out) {
    out.clear();
    if (isQuotedList(text))
        splitQuoted(text, descriptor, out);
    else
        splitSeparated(text, descriptor, out);
    return qv::ok;
}

qv::ECode Set::joinAsCSV(const std::vector<BlobSPtr>& values, std::string& out) {
    out.clear();
    for (const BlobSPtr& value : values) {
        if (!value)
            return QV_FAIL(qv::null, "a set value to join is missing");
        if (!ObjectFactory::isA(value, BinaryPartial::staticInprocId()))
            return QV_FAIL(qv::mismatch, nullptr);
        primitive::DataSPtr data;
        QV_TRY(BinaryPartial::downcast(value)->obtainData(data));
        if (!out.empty())
            out += ", ";
        if (data)
            out += data->bytes();
    }
    return qv::ok;
}

} // namespace orvek
