#include "text/lines_binary.h"

#include "core/error/qverror.h"
#include "orvek/object/inline_binary.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"
#include "orvek/results/merged_blob.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <typeinfo>

namespace text {

namespace {

// The bytes of a merged in-memory line, the common case, read in place:
// `removed` for a line a leg removed; false, with `removed` false, for any
// other value.
bool mergedLineBytes(const orvek::BlobSPtr& value, std::string_view& bytes, bool& removed) {
    removed = false;
    if (!value)
        return false;
    const orvek::Blob& object = *value;
    if (typeid(object) != typeid(orvek::MergedBlob))
        return false;
    const orvek::MergedBlob& merged = static_cast<const orvek::MergedBlob&>(object);
    const orvek::Blob* const blob = merged.blob().get();
    std::string_view inPlace;
    if (!blob || !orvek::bytesInPlace(*blob, inPlace))
        return false;
    if (merged.detail().action() == orvek::EMergeAction::removed()) {
        removed = true;
        return false;
    }
    bytes = inPlace;
    return true;
}

// The binary a value writes, null for a line a leg removed; qv::unexpected
// for a value that is no binary, merged or not.
qv::ECode lineBinary(const orvek::BlobSPtr& value, orvek::BinarySPtr& line) {
    line.reset();
    orvek::BlobSPtr blob = value;
    if (orvek::ObjectFactory::isA(value, orvek::MergedBlobPartial::staticInprocId())) {
        const orvek::MergedBlobSPtr merged = orvek::MergedBlobPartial::downcast(value);
        if (merged->detail().action() == orvek::EMergeAction::removed())
            return qv::ok;
        blob = merged->blob();
    }
    if (!orvek::ObjectFactory::isA(blob, orvek::BinaryPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    line = orvek::BinaryPartial::downcast(blob);
    return qv::ok;
}

class LinesReader : public primitive::ByteReader {
public:
    LinesReader(const orvek::SequenceSPtr& lines, bool sized, std::uint64_t size)
        : lines_(lines), sized_(sized), left_(size) {}

    qv::ECode read(char* buffer, std::size_t capacity, std::size_t& got) override {
        got = 0;
        const std::vector<orvek::BlobSPtr>& values = lines_->values();
        while (got < capacity) {
            if (inLine_) {
                const std::size_t count = std::min(capacity - got, line_.size() - at_);
                std::memcpy(buffer + got, line_.data() + at_, count);
                got += count;
                at_ += count;
                // The line's '\n' may wait for the next block.
                if (got == capacity)
                    break;
                buffer[got++] = '\n';
                inLine_ = false;
                held_.reset();
                continue;
            }
            if (next_ == values.size())
                break;
            QV_TRY(next(values[next_++]));
        }
        left_ -= std::min<std::uint64_t>(left_, got);
        return qv::ok;
    }

    bool knownSize(std::uint64_t& size) const override {
        size = left_;
        return sized_;
    }

private:
    qv::ECode next(const orvek::BlobSPtr& value) {
        at_ = 0;
        bool removed = false;
        inLine_ = mergedLineBytes(value, line_, removed);
        if (inLine_ || removed)
            return qv::ok;
        orvek::BinarySPtr line;
        QV_TRY(lineBinary(value, line));
        if (!line)
            return qv::ok;
        QV_TRY(line->obtainData(held_));
        if (!held_)
            return QV_FAIL(qv::null, "a line gave no bytes");
        line_ = held_->bytes();
        inLine_ = true;
        return qv::ok;
    }

    const orvek::SequenceSPtr lines_;
    const bool sized_;
    std::uint64_t left_;
    std::size_t next_ = 0;
    // The line being written, if any, from at_; its bytes, when not read in place.
    bool inLine_ = false;
    std::string_view line_;
    std::size_t at_ = 0;
    primitive::DataSPtr held_;
};

} // namespace

qv::ECode LinesBinary::pack(const orvek::SequenceSPtr& merged, LinesBinarySPtr& packed) {
    if (!merged)
        return QV_FAIL(qv::null, "no merged sequence of lines to pack");
    // The size is known when every line is in memory, as a text's lines are.
    std::uint64_t size = 0;
    bool sized = true;
    bool removed = false;
    for (const orvek::BlobSPtr& value : merged->values()) {
        std::string_view line;
        if (mergedLineBytes(value, line, removed)) {
            size += line.size() + 1;
        } else if (!removed) {
            orvek::BinarySPtr line;
            QV_TRY(lineBinary(value, line));
            sized = sized && !line;
        }
    }
    Builder builder;
    builder.set_lines(merged);
    if (sized)
        builder.set_size(size);
    packed = builder.finalize();
    return qv::ok;
}

qv::ECode LinesBinary::obtainData(primitive::DataSPtr& data) const {
    primitive::ByteReaderUPtr reader;
    QV_TRY(openReader(reader));
    primitive::Data::Builder bytes;
    std::string& out = *bytes.mutable_bytes();
    // One byte more than the size, for the read that finds the end.
    if (exist_size())
        out.resize(size() + 1);
    std::size_t at = 0;
    for (;;) {
        if (out.size() == at)
            out.resize(std::max<std::size_t>(1 << 12, at * 2));
        std::size_t got = 0;
        QV_TRY(reader->read(&out[at], out.size() - at, got));
        if (got == 0)
            break;
        at += got;
    }
    out.resize(at);
    data = bytes.finalize();
    return qv::ok;
}

qv::ECode LinesBinary::openReader(primitive::ByteReaderUPtr& reader) const {
    if (!lines())
        return QV_FAIL(qv::null, "the text has no lines");
    reader.reset(new LinesReader(lines(), exist_size(), exist_size() ? size() : 0));
    return qv::ok;
}

} // namespace text
