/*
 * Declares the base class that holds the line sequence of LinesBinary, and the builder that sets
 * it.
 */
#ifndef DOVETEL_TEXT_LINES_BINARY_PARTIAL_H
#define DOVETEL_TEXT_LINES_BINARY_PARTIAL_H

// Field layer of packed texts: the merged line sequence.

#include "orvek/object/binary.h"
#include "orvek/object/sequence.h"

namespace text {

// Declared ahead because LinesBinary derives from the class below, so its definition can only come
// later.
class LinesBinary;
typedef boost::shared_ptr<LinesBinary> LinesBinarySPtr;

// Expanded by both the class and its builder, so a field added here reaches the two together.
#define TEXT_LINES_BINARY_FIELDS(X) X(FIELD, orvek::SequenceSPtr, lines, )

class LinesBinaryPartial : public orvek::Binary {
    ORVEK_PARTIAL_DECLARATIONS(LinesBinary, LinesBinarySPtr)

public:
    class Builder;

protected:
    LinesBinaryPartial() = default;
    LinesBinaryPartial(const LinesBinaryPartial&) = default;

    ORVEK_FIELDS(TEXT_LINES_BINARY_FIELDS)
};

class LinesBinaryPartial::Builder : public orvek::BinaryPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(LinesBinary, LinesBinarySPtr)
    ORVEK_BINARY_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(LinesBinaryPartial, TEXT_LINES_BINARY_FIELDS)
};

} // namespace text

#endif
