#ifndef DOVETEL_ORVEK_OBJECT_BINARY_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_BINARY_PARTIAL_H

// Generated layer of binaries (abstract): the optional byte count.

#include "orvek/object/blob.h"

namespace orvek {

class Binary;
typedef boost::shared_ptr<Binary> BinarySPtr;

class BinaryPartial : public Blob {
    ORVEK_ABSTRACT_PARTIAL_DECLARATIONS(Binary, BinarySPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_size = 0x1u;

    // Set only by whoever knew it when building; never derived from the bytes.
    unsigned long size() const { return size_; }
    bool exist_size() const { return (hasBits_ & bitmask_size) != 0; }

protected:
    BinaryPartial() = default;
    BinaryPartial(const BinaryPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    unsigned long size_ = 0;
};

class BinaryPartial::Builder : public BlobPartial::Builder {
public:
    ORVEK_BUILDER_DECLARATIONS(Binary, BinarySPtr)
    ORVEK_BLOB_BUILDER_SETTERS

    Builder& set_size(unsigned long value);
    Builder& clear_size();
};

} // namespace orvek

#define ORVEK_BINARY_BUILDER_SETTERS                                                         \
    ORVEK_BLOB_BUILDER_SETTERS                                                               \
    Builder& set_size(unsigned long value) {                                                 \
        ::orvek::BinaryPartial::Builder::set_size(value);                                    \
        return *this;                                                                        \
    }

#endif
