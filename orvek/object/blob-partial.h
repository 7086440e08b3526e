#ifndef DOVETEL_ORVEK_OBJECT_BLOB_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_BLOB_PARTIAL_H

// Generated layer of blobs: properties and an optional 64-bit checksum.

#include "orvek/object/object.h"

namespace orvek {

class Blob;
typedef boost::shared_ptr<Blob> BlobSPtr;

class BlobPartial : public Object {
    ORVEK_PARTIAL_DECLARATIONS(Blob, BlobSPtr)

public:
    // Bit set of blob properties.
    class EProperties {
        ORVEK_ENUM_VALUE(EProperties)
    public:
        // The value may be compared and merged by equality.
        static constexpr EProperties canonical() { return EProperties(1); }
        // The blob is preprocessed by its document before any blob merge.
        static constexpr EProperties preprocess() { return EProperties(2); }

        bool has(const EProperties& flag) const { return (value() & flag.value()) != 0; }
    };

    class Builder;

    static const std::uint32_t bitmask_properties = 0x1u;
    static const std::uint32_t bitmask_crc = 0x2u;

    const EProperties& properties() const { return properties_; }
    bool exist_properties() const { return (hasBits_ & bitmask_properties) != 0; }
    static EProperties default_properties() { return EProperties::canonical(); }

    std::uint64_t crc() const { return crc_; }
    bool exist_crc() const { return (hasBits_ & bitmask_crc) != 0; }

protected:
    BlobPartial() = default;
    BlobPartial(const BlobPartial&) = default;
    BlobPartial& operator=(const BlobPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    EProperties properties_ = EProperties::canonical();
    std::uint64_t crc_ = 0;
};

class BlobPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(Blob, BlobSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_properties(const EProperties& value);
    Builder& reset_properties();
    Builder& set_crc(std::uint64_t value);
    Builder& clear_crc();
};

} // namespace orvek

#define ORVEK_BLOB_BUILDER_SETTERS                                                           \
    ORVEK_OBJECT_BUILDER_SETTERS                                                             \
    Builder& set_properties(const ::orvek::BlobPartial::EProperties& value) {                \
        ::orvek::BlobPartial::Builder::set_properties(value);                                \
        return *this;                                                                        \
    }                                                                                        \
    Builder& set_crc(std::uint64_t value) {                                                  \
        ::orvek::BlobPartial::Builder::set_crc(value);                                       \
        return *this;                                                                        \
    }

#endif
