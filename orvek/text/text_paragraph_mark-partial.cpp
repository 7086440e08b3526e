/*
 * Generates the type identity, cloning and builder members of paragraph marks from the text item
 * macros, and registers the type with TextItemFactory during static initialisation so that marks
 * can be cloned and recognised as text items.
 */
#include "orvek/text/text_paragraph_mark-partial.h"

#include "orvek/text/text_item_factory.h"
#include "orvek/text/text_paragraph_mark.h"

namespace orvek {

ORVEK_TEXT_ITEM_PARTIAL_DEFINITIONS(TextParagraphMarkPartial, TextParagraphMark, "orvek.text.TextParagraphMark")
ORVEK_TEXT_ITEM_BUILDER_DEFINITIONS(TextParagraphMarkPartial, TextParagraphMark, TextItemPartial)

TextParagraphMarkPartial::Builder::Builder() : TextItemPartial::Builder(new TextParagraphMark()) {}

// Both calls return true, so the && runs them in turn.
[[maybe_unused]] bool g_init_TextParagraphMark =
    TextItemFactory::registerCloneFunction(TextParagraphMarkPartial::staticInprocId(),
                                           &TextParagraphMarkPartial::clone) &&
    TextItemFactory::registerRelationship(TextItemPartial::staticInprocId(),
                                          TextParagraphMarkPartial::staticInprocId());

} // namespace orvek
