#include "orvek/results/merge_detail_style-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/results/merge_detail_style.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(MergeDetailStylePartial, MergeDetailStyle, "orvek.results.MergeDetailStyle")
ORVEK_BUILDER_DEFINITIONS(MergeDetailStylePartial, MergeDetailStyle, TextStylePartial)

MergeDetailStylePartial::Builder::Builder() : TextStylePartial::Builder(new MergeDetailStyle()) {}

// The text-style level answers the identifier of Object, so Object is
// registered for it and for the object level alike.
[[maybe_unused]] bool g_init_MergeDetailStyle =
    ObjectFactory::registerCloneFunction(MergeDetailStylePartial::staticInprocId(), &MergeDetailStylePartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), MergeDetailStylePartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), MergeDetailStylePartial::staticInprocId());

} // namespace orvek
