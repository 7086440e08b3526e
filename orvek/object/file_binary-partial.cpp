/*
 * Generates the common code of the file binary's field layer and its builder, and registers the
 * type with the object factory during static initialisation.
 */
#include "orvek/object/file_binary-partial.h"

#include "orvek/object/file_binary.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(FileBinaryPartial, FileBinary, "orvek.object.FileBinary")
ORVEK_BUILDER_DEFINITIONS(FileBinaryPartial, FileBinary, BinaryPartial)

FileBinaryPartial::Builder::Builder() : BinaryPartial::Builder(new FileBinary()) {}

// The clone function goes in first; if that call returns false, none of the three relationships is
// registered. Each links an ancestor to this type directly.
[[maybe_unused]] bool g_init_FileBinary =
    ObjectFactory::registerCloneFunction(FileBinaryPartial::staticInprocId(), &FileBinaryPartial::clone) &&
    ObjectFactory::registerRelationship(BinaryPartial::staticInprocId(), FileBinaryPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), FileBinaryPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), FileBinaryPartial::staticInprocId());

} // namespace orvek
