#include "orvek/object/complex_blob-partial.h"

#include "orvek/object/complex_blob.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(ComplexBlobPartial, ComplexBlob, "orvek.object.ComplexBlob")
ORVEK_BUILDER_DEFINITIONS(ComplexBlobPartial, ComplexBlob, BlobPartial)

ComplexBlobPartial::Builder::Builder() : BlobPartial::Builder(new ComplexBlob()) {}

ComplexBlobPartial::Builder& ComplexBlobPartial::Builder::set_blobs(const std::vector<BlobSPtr>& value) {
    ComplexBlobPartial* fields = static_cast<ComplexBlob*>(object_);
    fields->blobs_ = value;
    fields->hasBits_ |= bitmask_blobs;
    return *this;
}

std::vector<BlobSPtr>* ComplexBlobPartial::Builder::mutable_blobs() {
    ComplexBlobPartial* fields = static_cast<ComplexBlob*>(object_);
    fields->hasBits_ |= bitmask_blobs;
    return &fields->blobs_;
}

ComplexBlobPartial::Builder& ComplexBlobPartial::Builder::erase_blobs() {
    ComplexBlobPartial* fields = static_cast<ComplexBlob*>(object_);
    fields->blobs_.clear();
    fields->hasBits_ &= ~bitmask_blobs;
    return *this;
}

[[maybe_unused]] bool g_init_ComplexBlob =
    ObjectFactory::registerCloneFunction(ComplexBlobPartial::staticInprocId(), &ComplexBlobPartial::clone) &&
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), ComplexBlobPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), ComplexBlobPartial::staticInprocId());

} // namespace orvek
