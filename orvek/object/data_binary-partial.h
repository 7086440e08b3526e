/*
 * Lists the fields of an in-memory binary in one macro that both the class and its builder expand,
 * so members and setters stay in step.
 */
#ifndef DOVETEL_ORVEK_OBJECT_DATA_BINARY_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_DATA_BINARY_PARTIAL_H

// Field layer of in-memory binaries: the bytes.

#include "orvek/object/binary.h"

namespace orvek {

class DataBinary;
typedef boost::shared_ptr<DataBinary> DataBinarySPtr;

#define ORVEK_DATA_BINARY_FIELDS(X) X(FIELD, primitive::DataSPtr, data, )

class DataBinaryPartial : public Binary {
    ORVEK_PARTIAL_DECLARATIONS(DataBinary, DataBinarySPtr)

public:
    class Builder;

protected:
    DataBinaryPartial() = default;
    // The bytes are held by shared pointer, so a copy refers to the same bytes instead of
    // duplicating them.
    DataBinaryPartial(const DataBinaryPartial&) = default;

    ORVEK_FIELDS(ORVEK_DATA_BINARY_FIELDS)
};

class DataBinaryPartial::Builder : public BinaryPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(DataBinary, DataBinarySPtr)
    ORVEK_BINARY_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(DataBinaryPartial, ORVEK_DATA_BINARY_FIELDS)
};

} // namespace orvek

#endif
