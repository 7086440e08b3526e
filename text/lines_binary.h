#ifndef DOVETEL_TEXT_LINES_BINARY_H
#define DOVETEL_TEXT_LINES_BINARY_H

// The bytes of a merged line sequence, made as they are read: every line
// written with a '\n' except lines a leg removed. A large result is written
// out block by block, never held whole.

#include "text/lines_binary-partial.h"

namespace text {

class LinesBinary : public LinesBinaryPartial {
public:
    // The packed form of a merged sequence, its size set. qv::unexpected when
    // a line, merged or not, is not a binary.
    [[nodiscard]] static qv::ECode pack(const orvek::SequenceSPtr& merged, LinesBinarySPtr& packed);

    // All the bytes at once; qv::null without lines.
    [[nodiscard]] qv::ECode obtainData(primitive::DataSPtr& data) const override;
    // The bytes made a block at a time from the lines; qv::null without lines.
    [[nodiscard]] qv::ECode openReader(primitive::ByteReaderUPtr& reader) const override;

protected:
    friend class LinesBinaryPartial;
    friend class LinesBinaryPartial::Builder;

    LinesBinary() = default;
    LinesBinary(const LinesBinary&) = default;
};

} // namespace text

#endif
