#include "text/text_document.h"

#include "core/error/qverror.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/document/file_output_document.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/file_binary.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"
#include "text/lines_binary.h"
#include "text/shared_lines.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>

namespace text {

namespace {

const std::size_t theReadBlock = 1 << 16;

} // namespace

const orvek::DescriptorSPtr TextDocument::desc::wholeTextFile = orvek::DescriptorFactory::create("whole text file");
const orvek::DescriptorSPtr TextDocument::desc::textDocument = orvek::DescriptorFactory::create("text document");

TextDocument::TextDocument(const primitive::LocalPathSPtr& file) : filePath_(file) {}

TextDocument::~TextDocument() = default;

void TextDocument::shareLines(const SharedLinesSPtr& lines) { sharedLines_ = lines; }

qv::ECode TextDocument::getObject(orvek::ObjectSPtr& object) {
    QV_TRY(orvek::FileBinary::wholeFile(filePath_, source(), desc::wholeTextFile, object));
    return qv::ok;
}

qv::ECode TextDocument::getMetadata(orvek::ObjectSPtr&) { return QV_FAIL(qv::unexpected, nullptr); }

namespace {

// Cuts bytes fed in blocks into lines without their '\n', handed to
// take(bytes, size); a line that spans blocks is carried over. No empty line
// after a final '\n'.
class LineSplitter {
public:
    template <class Take>
    void feed(const char* bytes, std::size_t size, Take&& take) {
        const char* const end = bytes + size;
        while (bytes != end) {
            const char* const lineEnd = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
            if (!lineEnd) {
                carry_.append(bytes, end);
                return;
            }
            if (carry_.empty()) {
                take(bytes, static_cast<std::size_t>(lineEnd - bytes));
            } else {
                carry_.append(bytes, lineEnd);
                take(carry_.data(), carry_.size());
                carry_.clear();
            }
            bytes = lineEnd + 1;
        }
    }

    template <class Take>
    void finish(Take&& take) {
        if (!carry_.empty())
            take(carry_.data(), carry_.size());
        carry_.clear();
    }

private:
    std::string carry_;
};

} // namespace

std::vector<std::string> TextDocument::splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    const auto take = [&lines](const char* line, std::size_t size) { lines.emplace_back(line, size); };
    LineSplitter splitter;
    splitter.feed(bytes.data(), bytes.size(), take);
    splitter.finish(take);
    return lines;
}

qv::ECode TextDocument::explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& explained) {
    if (!object || object->descriptor() == desc::textDocument ||
        !orvek::ObjectFactory::isA(object, orvek::BinaryPartial::staticInprocId()))
        return QV_FAIL(qv::unable, nullptr);
    // Streamed: a large file is never held whole, in its binary's cache or here.
    primitive::ByteReaderUPtr reader;
    QV_TRY(orvek::BinaryPartial::downcast(object)->openReader(reader));

    // The table is dropped once each version sharing it has explained.
    SharedLinesSPtr shared;
    shared.swap(sharedLines_);
    const unsigned version = static_cast<unsigned>(source().value()) - 1;

    orvek::SequencePartial::Builder sequence;
    sequence.set_source(source()).set_descriptor(desc::textDocument);
    std::vector<orvek::BlobSPtr>& values = *sequence.mutable_values();
    // The lines of a block are made together, once it is split.
    std::vector<SharedLines::Line> batch;
    const auto flush = [&batch, &values, &shared, version] {
        const std::size_t at = values.size();
        values.resize(at + batch.size());
        if (shared) {
            shared->lines(version, batch.data(), batch.size(), values.data() + at);
        } else {
            for (std::size_t i = 0; i < batch.size(); ++i)
                values[at + i] = SharedLines::makeLine(batch[i].bytes, batch[i].size);
        }
        batch.clear();
    };
    // Left uninitialised: a short file touches a page of it, not all.
    const std::unique_ptr<char[]> block(new char[theReadBlock]);
    const auto take = [&batch, &block, &flush](const char* line, std::size_t size) {
        batch.push_back(SharedLines::Line{line, size});
        // A line carried over from the last block lives only for this call.
        const std::less<const char*> before;
        if (before(line, block.get()) || !before(line, block.get() + theReadBlock))
            flush();
    };
    LineSplitter splitter;
    for (;;) {
        std::size_t got = 0;
        QV_TRY(reader->read(block.get(), theReadBlock, got));
        if (got == 0)
            break;
        splitter.feed(block.get(), got, take);
        flush();
    }
    splitter.finish(take);
    flush();
    // The vector grew by doubling; the sequence keeps it for the whole merge.
    values.shrink_to_fit();
    reader.reset();
    // The lines hold all the merge reads of the file from here on: bytes a
    // comparison of whole files left cached go (a later read reads again).
    if (orvek::ObjectFactory::isA(object, orvek::FileBinaryPartial::staticInprocId()))
        orvek::FileBinaryPartial::downcast(object)->presetData(primitive::DataSPtr());
    explained = sequence.finalize();
    return qv::ok;
}

qv::ECode TextDocument::packObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& packed) {
    if (!orvek::ObjectFactory::isA(object, orvek::SequencePartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    // Made as it is written: the result is never held whole.
    LinesBinarySPtr lines;
    QV_TRY(LinesBinary::pack(orvek::SequencePartial::downcast(object), lines));
    packed = lines;
    packed_ = object;
    return qv::ok;
}

qv::ECode TextDocument::createOutputDocument(const orvek::ObjectSPtr& object, orvek::OutputDocumentSPtr& output) {
    if (!object || !orvek::ObjectFactory::isA(object, orvek::BinaryPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    output = boost::make_shared<orvek::FileOutputDocument>(orvek::BinaryPartial::downcast(object));
    return qv::ok;
}

} // namespace text
