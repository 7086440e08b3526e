#include "orvek/results/merged_blob-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/results/merged_blob.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(MergedBlobPartial, MergedBlob, "orvek.results.MergedBlob")
ORVEK_BUILDER_DEFINITIONS(MergedBlobPartial, MergedBlob, BlobPartial)

MergedBlobPartial::Builder::Builder() : BlobPartial::Builder(new MergedBlob()) {}

MergedBlobPartial::Builder& MergedBlobPartial::Builder::set_detail(const MergeDetail& value) {
    *mutable_detail() = value;
    return *this;
}

MergeDetail* MergedBlobPartial::Builder::mutable_detail() {
    MergedBlobPartial* fields = static_cast<MergedBlob*>(object_.get());
    fields->hasBits_ |= bitmask_detail;
    return &fields->detail_;
}

MergedBlobPartial::Builder& MergedBlobPartial::Builder::reset_detail() {
    MergedBlobPartial* fields = static_cast<MergedBlob*>(object_.get());
    fields->detail_ = MergeDetail();
    fields->hasBits_ &= ~bitmask_detail;
    return *this;
}

MergedBlobPartial::Builder& MergedBlobPartial::Builder::set_blob(const BlobSPtr& value) {
    MergedBlobPartial* fields = static_cast<MergedBlob*>(object_.get());
    fields->blob_ = value;
    fields->hasBits_ |= bitmask_blob;
    return *this;
}

MergedBlobPartial::Builder& MergedBlobPartial::Builder::clear_blob() {
    MergedBlobPartial* fields = static_cast<MergedBlob*>(object_.get());
    fields->blob_.reset();
    fields->hasBits_ &= ~bitmask_blob;
    return *this;
}

[[maybe_unused]] bool g_init_MergedBlob =
    ObjectFactory::registerCloneFunction(MergedBlobPartial::staticInprocId(), &MergedBlobPartial::clone) &&
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), MergedBlobPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), MergedBlobPartial::staticInprocId());

} // namespace orvek
