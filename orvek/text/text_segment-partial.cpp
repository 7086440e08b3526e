/*
 * Expands the shared item macros for text segments and registers the type with the item factory.
 */
#include "orvek/text/text_segment-partial.h"

#include "orvek/text/text_item_factory.h"
#include "orvek/text/text_segment.h"

namespace orvek {

ORVEK_TEXT_ITEM_PARTIAL_DEFINITIONS(TextSegmentPartial, TextSegment, "orvek.text.TextSegment")
ORVEK_TEXT_ITEM_BUILDER_DEFINITIONS(TextSegmentPartial, TextSegment, TextItemPartial)

TextSegmentPartial::Builder::Builder() : TextItemPartial::Builder(new TextSegment()) {}

// Exists to run the registrations during static initialization; the relationship is registered
// only if the clone function's registration returned true.
[[maybe_unused]] bool g_init_TextSegment =
    TextItemFactory::registerCloneFunction(TextSegmentPartial::staticInprocId(), &TextSegmentPartial::clone) &&
    TextItemFactory::registerRelationship(TextItemPartial::staticInprocId(), TextSegmentPartial::staticInprocId());

} // namespace orvek
