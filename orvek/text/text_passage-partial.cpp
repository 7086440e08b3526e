/*
 * Generates the type identity, cloning and builder members of text passages from the object
 * macros. Passages are merge objects, so they register with ObjectFactory, not with the factory
 * for text items.
 */
#include "orvek/text/text_passage-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_passage.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(TextPassagePartial, TextPassage, "orvek.text.TextPassage")
ORVEK_BUILDER_DEFINITIONS(TextPassagePartial, TextPassage, ObjectPartial)

TextPassagePartial::TextPassagePartial() = default;
TextPassagePartial::TextPassagePartial(const TextPassagePartial&) = default;
TextPassagePartial::~TextPassagePartial() = default;

TextPassagePartial::Builder::Builder() : ObjectPartial::Builder(new TextPassage()) {}

// Runs during static initialisation; the second registration follows only if the first returns
// true.
[[maybe_unused]] bool g_init_TextPassage =
    ObjectFactory::registerCloneFunction(TextPassagePartial::staticInprocId(), &TextPassagePartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), TextPassagePartial::staticInprocId());

} // namespace orvek
