#include "orvek/results/sources_merged_blob-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/results/sources_merged_blob.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SourcesMergedBlobPartial, SourcesMergedBlob, "orvek.results.SourcesMergedBlob")
ORVEK_BUILDER_DEFINITIONS(SourcesMergedBlobPartial, SourcesMergedBlob, MergedBlobPartial)

SourcesMergedBlobPartial::Builder::Builder() : MergedBlobPartial::Builder(new SourcesMergedBlob()) {}

SourcesMergedBlobPartial::Builder& SourcesMergedBlobPartial::Builder::set_sources(const std::vector<BlobSPtr>& value) {
    *mutable_sources() = value;
    return *this;
}

std::vector<BlobSPtr>* SourcesMergedBlobPartial::Builder::mutable_sources() {
    SourcesMergedBlobPartial* fields = static_cast<SourcesMergedBlob*>(object_.get());
    fields->hasBits_ |= bitmask_sources;
    return &fields->sources_;
}

SourcesMergedBlobPartial::Builder& SourcesMergedBlobPartial::Builder::erase_sources() {
    SourcesMergedBlobPartial* fields = static_cast<SourcesMergedBlob*>(object_.get());
    fields->sources_.clear();
    fields->hasBits_ &= ~bitmask_sources;
    return *this;
}

[[maybe_unused]] bool g_init_SourcesMergedBlob =
    ObjectFactory::registerCloneFunction(SourcesMergedBlobPartial::staticInprocId(),
                                         &SourcesMergedBlobPartial::clone) &&
    ObjectFactory::registerRelationship(MergedBlobPartial::staticInprocId(),
                                        SourcesMergedBlobPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), SourcesMergedBlobPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SourcesMergedBlobPartial::staticInprocId());

} // namespace orvek
