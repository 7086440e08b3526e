#include "orvek/text/text_segment-partial.h"

#include "orvek/text/text_item_factory.h"
#include "orvek/text/text_segment.h"

namespace orvek {

ORVEK_TEXT_ITEM_PARTIAL_DEFINITIONS(TextSegmentPartial, TextSegment, "orvek.text.TextSegment")
ORVEK_TEXT_ITEM_BUILDER_DEFINITIONS(TextSegmentPartial, TextSegment, TextItemPartial)

TextSegmentPartial::Builder::Builder() : TextItemPartial::Builder(new TextSegment()) {}

TextSegmentPartial::Builder& TextSegmentPartial::Builder::set_start(std::size_t value) {
    TextSegmentPartial* fields = static_cast<TextSegment*>(object_);
    fields->start_ = value;
    return *this;
}

TextSegmentPartial::Builder& TextSegmentPartial::Builder::set_end(std::size_t value) {
    TextSegmentPartial* fields = static_cast<TextSegment*>(object_);
    fields->end_ = value;
    return *this;
}

[[maybe_unused]] bool g_init_TextSegment =
    TextItemFactory::registerCloneFunction(TextSegmentPartial::staticInprocId(), &TextSegmentPartial::clone) &&
    TextItemFactory::registerRelationship(TextItemPartial::staticInprocId(), TextSegmentPartial::staticInprocId());

} // namespace orvek
