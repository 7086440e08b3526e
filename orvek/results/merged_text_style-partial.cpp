#include "orvek/results/merged_text_style-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/results/merged_text_style.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(MergedTextStylePartial, MergedTextStyle, "orvek.results.MergedTextStyle")
ORVEK_BUILDER_DEFINITIONS(MergedTextStylePartial, MergedTextStyle, TextStylePartial)

MergedTextStylePartial::Builder::Builder() : TextStylePartial::Builder(new MergedTextStyle()) {}

// The text-style level answers the identifier of Object, so Object is
// registered for it and for the object level alike.
[[maybe_unused]] bool g_init_MergedTextStyle =
    ObjectFactory::registerCloneFunction(MergedTextStylePartial::staticInprocId(), &MergedTextStylePartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), MergedTextStylePartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), MergedTextStylePartial::staticInprocId());

} // namespace orvek
