/*
 * Creates and registers the merged blob type: a builder starts from a new MergedBlob, on the heap
 * or in room taken from an ObjectBlocks, and static initialisation enters the type in the object
 * factory.
 */
#include "orvek/results/merged_blob-partial.h"

#include "orvek/object/object_blocks.h"
#include "orvek/object/object_factory.h"
#include "orvek/results/merged_blob.h"

#include <new>

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(MergedBlobPartial, MergedBlob, "orvek.results.MergedBlob")
ORVEK_BUILDER_DEFINITIONS(MergedBlobPartial, MergedBlob, BlobPartial)

MergedBlobPartial::Builder::Builder() : BlobPartial::Builder(new MergedBlob()) {}

MergedBlobPartial::Builder::Builder(ObjectBlocks& blocks)
    : BlobPartial::Builder(::new (blocks.room(sizeof(MergedBlob))) MergedBlob()) {}

// Blob and Object are both named as ancestors; && stops at the first registration that fails.
[[maybe_unused]] bool g_init_MergedBlob =
    ObjectFactory::registerCloneFunction(MergedBlobPartial::staticInprocId(), &MergedBlobPartial::clone) &&
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), MergedBlobPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), MergedBlobPartial::staticInprocId());

} // namespace orvek
