/*
 * Defines the special members of the paragraph's field layer and, through the shared value macro,
 * the members of the builder that produces a TextParagraph.
 */
#include "orvek/text/text_paragraph-partial.h"

#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_style.h"

#include <cassert>

namespace orvek {

TextParagraphPartial::TextParagraphPartial() = default;
TextParagraphPartial::TextParagraphPartial(const TextParagraphPartial&) = default;
TextParagraphPartial::~TextParagraphPartial() = default;

ORVEK_VALUE_BUILDER_DEFINITIONS(TextParagraphPartial, TextParagraph)

} // namespace orvek
