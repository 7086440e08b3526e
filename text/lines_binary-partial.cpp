/*
 * Supplies the macro-made members of LinesBinaryPartial and its builder, which starts from a new
 * LinesBinary, and registers the class with the object factory during static initialization.
 */
#include "text/lines_binary-partial.h"

#include "orvek/object/object_factory.h"
#include "text/lines_binary.h"

namespace text {

ORVEK_PARTIAL_DEFINITIONS(LinesBinaryPartial, LinesBinary, "text.LinesBinary")
ORVEK_BUILDER_DEFINITIONS(LinesBinaryPartial, LinesBinary, orvek::BinaryPartial)

LinesBinaryPartial::Builder::Builder() : orvek::BinaryPartial::Builder(new LinesBinary()) {}

// The variable exists for its initializer's side effects. The && chain stops at the first
// registration that returns false, leaving those after it undone.
[[maybe_unused]] bool g_init_LinesBinary =
    orvek::ObjectFactory::registerCloneFunction(LinesBinaryPartial::staticInprocId(), &LinesBinaryPartial::clone) &&
    orvek::ObjectFactory::registerRelationship(orvek::BinaryPartial::staticInprocId(),
                                               LinesBinaryPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::BlobPartial::staticInprocId(),
                                               LinesBinaryPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::ObjectPartial::staticInprocId(),
                                               LinesBinaryPartial::staticInprocId());

} // namespace text
