/*
 * Defines the shared members of the entry type and its builder through macros, and registers the
 * type with the object factory as the program starts, so that entries can be cloned and recognised
 * as their base types.
 */
#include "zip/object/zip_binary-partial.h"

#include "orvek/object/object_factory.h"
#include "zip/object/zip_binary.h"

namespace zip {

ORVEK_PARTIAL_DEFINITIONS(ZipBinaryPartial, ZipBinary, "zip.object.ZipBinary")
ORVEK_BUILDER_DEFINITIONS(ZipBinaryPartial, ZipBinary, orvek::BinaryPartial)

ZipBinaryPartial::Builder::Builder() : orvek::BinaryPartial::Builder(new ZipBinary()) {}

// The initialiser runs for its side effects. The && chain registers in order and stops at the
// first call that returns false, and each base type is named on its own: Binary, Blob and Object.
[[maybe_unused]] bool g_init_ZipBinary =
    orvek::ObjectFactory::registerCloneFunction(ZipBinaryPartial::staticInprocId(), &ZipBinaryPartial::clone) &&
    orvek::ObjectFactory::registerRelationship(orvek::BinaryPartial::staticInprocId(),
                                               ZipBinaryPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::BlobPartial::staticInprocId(),
                                               ZipBinaryPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::ObjectPartial::staticInprocId(),
                                               ZipBinaryPartial::staticInprocId());

} // namespace zip
