/*
 * Generates the common code of the in-memory binary's field layer and its builder, and registers
 * the type with the object factory during static initialisation.
 */
#include "orvek/object/data_binary-partial.h"

#include "orvek/object/data_binary.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(DataBinaryPartial, DataBinary, "orvek.object.DataBinary")
ORVEK_BUILDER_DEFINITIONS(DataBinaryPartial, DataBinary, BinaryPartial)

DataBinaryPartial::Builder::Builder() : BinaryPartial::Builder(new DataBinary()) {}

// The variable exists for the side effects of its initialiser. Binary, blob and object are each
// named as an ancestor, nearest first.
[[maybe_unused]] bool g_init_DataBinary =
    ObjectFactory::registerCloneFunction(DataBinaryPartial::staticInprocId(), &DataBinaryPartial::clone) &&
    ObjectFactory::registerRelationship(BinaryPartial::staticInprocId(), DataBinaryPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), DataBinaryPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), DataBinaryPartial::staticInprocId());

} // namespace orvek
