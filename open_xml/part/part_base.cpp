/*
 * Reads package parts into XML trees with canonical prefixes, and builds the tree of a part being
 * written. On reading, the bytes are parsed, namespace declarations are promoted, and prefixes are
 * renamed after the content type's table. On writing, setRootElement has to come before the first
 * getPackXmlDoc, which creates the tree once; getNamespace then finds or adds declarations on its
 * root, and packAsPart serialises a tree into a new part. The writing state is shared under
 * mutex_. The date conversions use none of it.
 */
#include "open_xml/part/part_base.h"

#include "core/error/qverror.h"
#include "core/xml/string_output_buffer.h"
#include "core/xml/xml_namespace_manager.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/global_namespace_manager.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/part.h"
#include "orvek/system/global_memory_manager.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <libxml/tree.h>

#include <sstream>
#include <stdexcept>

namespace ooxml {

namespace {

// Reads exactly `count` decimal digits at `at`.
bool readDigits(const std::string& text, std::size_t& at, std::size_t count, int& value) {
    if (at + count > text.size())
        return false;
    value = 0;
    for (std::size_t end = at + count; at < end; ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// Consumes the character only when it is next and otherwise leaves the position alone, so it also
// serves to test for optional pieces.
bool expect(const std::string& text, std::size_t& at, char c) {
    if (at >= text.size() || text[at] != c)
        return false;
    ++at;
    return true;
}

// The W3C date-time forms as UTC; false for anything else.
bool parseW3cDate(const std::string& text, boost::posix_time::ptime& time) {
    namespace pt = boost::posix_time;
    std::size_t at = 0;
    // Month and day start at 1 because the shorter forms omit them: "2024" reads as 1 January and
    // "2024-05" as 1 May, both at midnight.
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    long microseconds = 0;
    pt::time_duration offset;

    if (!readDigits(text, at, 4, year))
        return false;
    if (expect(text, at, '-')) {
        if (!readDigits(text, at, 2, month))
            return false;
        if (expect(text, at, '-')) {
            if (!readDigits(text, at, 2, day))
                return false;
            if (expect(text, at, 'T')) {
                if (!readDigits(text, at, 2, hour) || !expect(text, at, ':') || !readDigits(text, at, 2, minute))
                    return false;
                if (expect(text, at, ':')) {
                    if (!readDigits(text, at, 2, second))
                        return false;
                    if (expect(text, at, '.')) {
                        // Digits past the sixth are dropped.
                        const std::size_t first = at;
                        // The first digit is worth 100000 microseconds and the sixth 1; after that
                        // the scale is 0. ".25" gives 200000 + 50000 = 250000.
                        long scale = 100000;
                        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                            microseconds += (text[at] - '0') * scale;
                            scale /= 10;
                            ++at;
                        }
                        if (at == first)
                            return false;
                    }
                }
                // Checked by hand because durations carry over without an error: hour 25 would
                // become 01:00 of the next day.
                if (hour > 23 || minute > 59 || second > 59)
                    return false;
                if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
                    const bool east = text[at++] == '+';
                    int offsetHours = 0, offsetMinutes = 0;
                    if (!readDigits(text, at, 2, offsetHours) || !expect(text, at, ':') ||
                        !readDigits(text, at, 2, offsetMinutes) || offsetHours > 23 || offsetMinutes > 59)
                        return false;
                    offset = pt::hours(offsetHours) + pt::minutes(offsetMinutes);
                    if (!east)
                        offset = -offset;
                } else {
                    // The "Z" is optional, so a time without a zone is taken as UTC. The result
                    // can be ignored: other text left here fails the length check below.
                    expect(text, at, 'Z');
                }
            }
        }
    }
    if (at != text.size())
        return false;
    // The date constructor throws for a day that does not exist, such as 30 February, and for a
    // year outside its range; the catch turns that into a plain false.
    try {
        const boost::gregorian::date date(static_cast<unsigned short>(year), static_cast<unsigned short>(month),
                                          static_cast<unsigned short>(day));
        // Zones east of Greenwich are ahead of UTC, so the signed offset is subtracted:
        // 10:00+02:00 becomes 08:00 and 10:00-02:00 becomes 12:00.
        time = pt::ptime(date, pt::hours(hour) + pt::minutes(minute) + pt::seconds(second) +
                                   pt::microseconds(microseconds)) -
               offset;
    } catch (const std::out_of_range&) {
        return false;
    }
    return !time.is_special();
}

// The root's declarations as one text, to tell whether normalising changed them.
std::string rootDeclarations(const xmlNode* root) {
    std::string text;
    for (const xmlNs* ns = root ? root->nsDef : nullptr; ns; ns = ns->next) {
        // The line breaks keep different pairs apart: prefix "a" with "bc" and prefix "ab" with
        // "c" would otherwise give the same text. A default namespace has an empty prefix line.
        text += ns->prefix ? reinterpret_cast<const char*>(ns->prefix) : "";
        text += '\n';
        text += ns->href ? reinterpret_cast<const char*>(ns->href) : "";
        text += '\n';
    }
    return text;
}

} // namespace

PartBase::PartBase(const orvek::DocumentSPtr& document) : orvek::SubDocument(document) {}

PartBase::~PartBase() = default;

boost::shared_ptr<PartBase> PartBase::shared_from_this() {
    return boost::static_pointer_cast<PartBase>(orvek::SubDocument::shared_from_this());
}

void PartBase::setRootElement(const xml::NamespaceName& prefix, const xml::NamespaceHref& href,
                              const xml::ElementName& name) {
    PackLock lock(mutex_);
    rootPrefix_ = prefix;
    rootNamespace_ = href;
    rootElementName_ = name;
}

xml::NamespaceHref PartBase::tableNamespace(const xml::NamespaceName& prefix) const {
    // Either the global manager or its table for this content type can be absent; the answer is
    // then nil.
    const xml::XmlNamespaceManagerSPtr table =
        gNamespaceManager ? gNamespaceManager->getNamespaceManager(contentType()) : xml::XmlNamespaceManagerSPtr();
    return table ? table->getNamespaceHref(prefix) : xml::NamespaceHref::nil;
}

// For a tree that already exists. uncompress takes the same two steps, but with the list of
// declaring elements from its parse.
qv::ECode PartBase::prepare(const ContentTypeSPtr& contentType, xml::XmlDocSPtr& doc) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    QV_TRY(normalizePrefixes(contentType, doc, root));
    return qv::ok;
}

qv::ECode PartBase::normalizePrefixes(const ContentTypeSPtr& contentType, xml::XmlDocSPtr& doc, xmlNode* root) {
    const xml::XmlNamespaceManagerSPtr table =
        gNamespaceManager ? gNamespaceManager->getNamespaceManager(contentType) : xml::XmlNamespaceManagerSPtr();
    // Without a table there are no canonical names to aim for, so the prefixes stay as they were
    // read.
    if (!table)
        return qv::ok;
    const std::string before = rootDeclarations(root);
    xml::NamespaceNameRemap renames;
    QV_TRY(table->normalizeNodePrefixes(root, renames));
    // The mc: attributes name prefixes inside their text. If "a" became "b" and this step were
    // left out, an mc:Ignorable of "a" would no longer match its declaration.
    QV_TRY(MarkupCompatibilityPartMixin::copyNamespaces(renames, doc));
    // A renamed prefix or a replaced alias can make a declaration further
    // down repeat the root's; drop it now, as the next read would.
    if (rootDeclarations(root) != before)
        QV_TRY(xml::XmlNode::promoteNamespaces(root));
    return qv::ok;
}

qv::ECode PartBase::uncompress(const zip::ZipArchiveReaderSPtr& reader, xml::XmlDocSPtr& out) const {
    if (!reader)
        return QV_FAIL(qv::null, nullptr);
    primitive::Data::Builder bytes;
    QV_TRY(reader->uncompress(path(), *bytes.mutable_bytes()));
    QV_TRY(uncompress(path(), bytes.finalize(), contentType(), out));
    return qv::ok;
}

qv::ECode PartBase::uncompress(const PartPathSPtr& path, const primitive::DataSPtr& bytes,
                               const ContentTypeSPtr& contentType, xml::XmlDocSPtr& out) {
    QV_TRY(uncompress(path, bytes, contentType, orvek::gMemoryManager, out));
    return qv::ok;
}

qv::ECode PartBase::uncompress(const PartPathSPtr& path, const primitive::DataSPtr& bytes,
                               const ContentTypeSPtr& contentType, const mem::MemoryManagerSPtr& memoryManager,
                               xml::XmlDocSPtr& out) {
    if (!path || !bytes)
        return QV_FAIL(qv::null, nullptr);
    // Everything is done on a local document, so the caller's pointer is unchanged when a step
    // fails.
    xml::XmlDocSPtr doc;
    // The parse tells which elements declare namespaces: prepare walks
    // only their subtrees.
    std::vector<xmlNode*> declaring;
    QV_TRY(xml::XmlDoc::parse(path->value(), bytes->bytes(), memoryManager, doc, &declaring));
    xmlNode* const root = xmlDocGetRootElement(doc.get());
    QV_TRY(xml::XmlNode::promoteParsedNamespaces(root, declaring));
    QV_TRY(normalizePrefixes(contentType, doc, root));
    out = doc;
    return qv::ok;
}

qv::ECode PartBase::uncompress(const PartSPtr& part, xml::XmlDocSPtr& out) {
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    primitive::DataSPtr bytes;
    QV_TRY(part->obtainData(bytes));
    QV_TRY(uncompress(part->path(), bytes, part->contentType(), out));
    return qv::ok;
}

// Gives the tree and its root together, and fails with the caller's message when there is no
// document or it was left without a root.
qv::ECode PartBase::packRoot(xml::XmlDocSPtr& doc, xmlNode*& root, const char* message) {
    doc = getPackXmlDoc();
    root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return QV_FAIL(qv::null, message);
    return qv::ok;
}

xml::XmlDocSPtr PartBase::getPackXmlDoc() {
    PackLock lock(mutex_);
    // The tree is made once; root settings changed after that no longer reach it.
    if (packXmlDoc_)
        return packXmlDoc_;
    packXmlDoc_ = xml::XmlDocFactory::create(xml::XmlDoc::standaloneYes, orvek::gMemoryManager);
    if (!packXmlDoc_)
        return packXmlDoc_;

    xmlNode* root = nullptr;
    if (qv::isError(xml::XmlDoc::createElement(packXmlDoc_.get(), rootElementName_, root))) {
        // The error is cleared because this method reports none. The document is returned without
        // a root, which packRoot turns into a failure.
        qv::resetError();
        return packXmlDoc_;
    }
    xmlDocSetRootElement(packXmlDoc_.get(), root);
    // A nil prefix takes the namespace given to setRootElement; with any other prefix the content
    // type's table decides.
    const xml::NamespaceHref href = rootPrefix_.isNil() ? rootNamespace_ : tableNamespace(rootPrefix_);
    if (href.isNil())
        return packXmlDoc_; // a content type without table: the root stays without namespace
    // xmlNewNs only adds the declaration; xmlSetNs is what puts the root element into it. The
    // entry in namespaces_ lets getNamespace answer without a search.
    if (xmlNs* ns = xmlNewNs(root, href, rootPrefix_)) {
        xmlSetNs(root, ns);
        namespaces_[rootPrefix_] = ns;
    }
    return packXmlDoc_;
}

// Tries the recorded declarations, then those in scope on the root, and last declares the prefix
// on the root with the table's URI. Null when the tree has not been made or has no root, or when
// the table does not know the prefix. The tree owns the result, so it must not be freed or used
// after the tree is gone.
xmlNs* PartBase::getNamespace(const xml::NamespaceName& prefix) {
    PackLock lock(mutex_);
    const auto recorded = namespaces_.find(prefix);
    if (recorded != namespaces_.end())
        return recorded->second;
    xmlNode* root = packXmlDoc_ ? xmlDocGetRootElement(packXmlDoc_.get()) : nullptr;
    if (!root)
        return nullptr;
    xmlNs* ns = xml::XmlNode::searchNamespace(root, prefix);
    if (!ns) {
        const xml::NamespaceHref href = tableNamespace(prefix);
        if (href.isNil())
            return nullptr;
        ns = xmlNewNs(root, href, prefix);
    }
    // Only a found declaration is recorded, so a prefix that failed is looked up again on the next
    // call.
    if (ns)
        namespaces_[prefix] = ns;
    return ns;
}

qv::ECode PartBase::packAsPart(xml::XmlDocSPtr& doc, PartSPtr& out) const {
    std::string text;
    {
        // The lock covers just the serialising, so the tree cannot be changed by another holder of
        // mutex_ meanwhile; the part is then built from the finished text.
        PackLock lock(mutex_);
        QV_TRY(xml::StringOutputBuffer::convert(doc, text));
    }
    PartSPtr part = PartPartial::Builder().set_path(path()).set_contentType(contentType()).finalize();
    part->presetData(primitive::DataFactory::create(std::move(text)));
    out = part;
    return qv::ok;
}

qv::ECode PartBase::convertDate(const std::string& text, boost::posix_time::ptime& time) {
    // Parsed into a local, so the caller's time keeps its value when the text is refused.
    boost::posix_time::ptime parsed;
    if (!parseW3cDate(text, parsed))
        return QV_FAIL(qv::invalidDataFormat, nullptr);
    time = parsed;
    return qv::ok;
}

qv::ECode PartBase::convertDate(const boost::posix_time::ptime& time, std::string& text) {
    std::ostringstream out;
    // The locale takes ownership of the facet and deletes it, so there is no delete here. The time
    // is written as it stands, without conversion between zones.
    out.imbue(std::locale(out.getloc(), new boost::posix_time::time_facet(format)));
    out << time;
    text = out.str();
    return qv::ok;
}

} // namespace ooxml
