#ifndef DOVETEL_ORVEK_OBJECT_DATA_BINARY_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_DATA_BINARY_PARTIAL_H

// Generated layer of in-memory binaries: the bytes.

#include "orvek/object/binary.h"

namespace orvek {

class DataBinary;
typedef boost::shared_ptr<DataBinary> DataBinarySPtr;

class DataBinaryPartial : public Binary {
    ORVEK_PARTIAL_DECLARATIONS(DataBinary, DataBinarySPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_data = 0x1u;

    const primitive::DataSPtr& data() const { return data_; }
    bool exist_data() const { return (hasBits_ & bitmask_data) != 0; }

protected:
    DataBinaryPartial() = default;
    DataBinaryPartial(const DataBinaryPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    primitive::DataSPtr data_;
};

class DataBinaryPartial::Builder : public BinaryPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(DataBinary, DataBinarySPtr)
    ORVEK_BINARY_BUILDER_SETTERS

    Builder& set_data(const primitive::DataSPtr& value);
    Builder& clear_data();
};

} // namespace orvek

#endif
