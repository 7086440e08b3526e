#include "orvek/object/blob-partial.h"

#include "orvek/object/blob.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(BlobPartial, Blob, "orvek.object.Blob")
ORVEK_BUILDER_DEFINITIONS(BlobPartial, Blob, ObjectPartial)

BlobPartial::Builder::Builder() : ObjectPartial::Builder(new Blob()) {}

BlobPartial::Builder& BlobPartial::Builder::set_properties(const EProperties& value) {
    BlobPartial* fields = static_cast<Blob*>(object_);
    fields->properties_ = value;
    fields->hasBits_ |= bitmask_properties;
    return *this;
}

BlobPartial::Builder& BlobPartial::Builder::reset_properties() {
    BlobPartial* fields = static_cast<Blob*>(object_);
    fields->properties_ = default_properties();
    fields->hasBits_ &= ~bitmask_properties;
    return *this;
}

BlobPartial::Builder& BlobPartial::Builder::set_crc(std::uint64_t value) {
    BlobPartial* fields = static_cast<Blob*>(object_);
    fields->crc_ = value;
    fields->hasBits_ |= bitmask_crc;
    return *this;
}

BlobPartial::Builder& BlobPartial::Builder::clear_crc() {
    BlobPartial* fields = static_cast<Blob*>(object_);
    fields->crc_ = 0;
    fields->hasBits_ &= ~bitmask_crc;
    return *this;
}

[[maybe_unused]] bool g_init_Blob =
    ObjectFactory::registerCloneFunction(BlobPartial::staticInprocId(), &BlobPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), BlobPartial::staticInprocId());

} // namespace orvek
