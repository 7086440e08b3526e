/*
 * Defines the special members of the range style's field layer and, through the shared value
 * macro, the members of the builder that produces a TextParagraphStyle.
 */
#include "orvek/text/text_paragraph_style-partial.h"

#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_style.h"

#include <cassert>

namespace orvek {

TextParagraphStylePartial::TextParagraphStylePartial() = default;
TextParagraphStylePartial::TextParagraphStylePartial(const TextParagraphStylePartial&) = default;
TextParagraphStylePartial::~TextParagraphStylePartial() = default;

ORVEK_VALUE_BUILDER_DEFINITIONS(TextParagraphStylePartial, TextParagraphStyle)

} // namespace orvek
