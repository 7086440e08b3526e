/*
 * Defines the builder and factory entries of source-tracking merged blobs; a default builder hands
 * a new SourcesMergedBlob up to the merged blob's builder.
 */
#include "orvek/results/sources_merged_blob-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/results/sources_merged_blob.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SourcesMergedBlobPartial, SourcesMergedBlob, "orvek.results.SourcesMergedBlob")
ORVEK_BUILDER_DEFINITIONS(SourcesMergedBlobPartial, SourcesMergedBlob, MergedBlobPartial)

SourcesMergedBlobPartial::Builder::Builder() : MergedBlobPartial::Builder(new SourcesMergedBlob()) {}

// Each ancestor level is registered by its own call: merged blob, blob and object. A class
// inserted between them would need its own line here.
[[maybe_unused]] bool g_init_SourcesMergedBlob =
    ObjectFactory::registerCloneFunction(SourcesMergedBlobPartial::staticInprocId(),
                                         &SourcesMergedBlobPartial::clone) &&
    ObjectFactory::registerRelationship(MergedBlobPartial::staticInprocId(),
                                        SourcesMergedBlobPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), SourcesMergedBlobPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SourcesMergedBlobPartial::staticInprocId());

} // namespace orvek
