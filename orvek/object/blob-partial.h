#ifndef DOVETEL_ORVEK_OBJECT_BLOB_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_BLOB_PARTIAL_H

// Field layer of blobs: properties and an optional 64-bit checksum.

#include "orvek/object/object.h"

namespace orvek {

class Blob;
typedef boost::shared_ptr<Blob> BlobSPtr;

#define ORVEK_BLOB_FIELDS(X)                                        \
    X(DEFAULTED, EProperties, properties, EProperties::canonical()) \
    X(FIELD, std::uint64_t, crc, )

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

protected:
    BlobPartial() = default;
    BlobPartial(const BlobPartial&) = default;
    BlobPartial& operator=(const BlobPartial&) = default;

    ORVEK_FIELDS(ORVEK_BLOB_FIELDS)
};

class BlobPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(Blob, BlobSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(BlobPartial, ORVEK_BLOB_FIELDS)
};

} // namespace orvek

#define ORVEK_BLOB_FORWARDER_(kind, T, name, d) ORVEK_FIELD_FORWARDER(::orvek::BlobPartial, kind, T, name, d)
#define ORVEK_BLOB_BUILDER_SETTERS ORVEK_OBJECT_BUILDER_SETTERS ORVEK_BLOB_FIELDS(ORVEK_BLOB_FORWARDER_)

#endif
