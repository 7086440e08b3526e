/*
 * Runs the inherited font table handler at the glossary's own path, which it passes to the base
 * constructor, and adds no reading or writing code.
 */
#include "docx/part/handlers/glossary_font_table_part.h"

namespace docx {

const ooxml::PartPathSPtr GlossaryFontTablePart::thePath =
    ooxml::PartPathFactory::create("/word/glossary/fontTable.xml");

GlossaryFontTablePart::GlossaryFontTablePart(const orvek::DocumentSPtr& document,
                                             const ooxml::RelationshipPartSPtr& relationships)
    : FontTablePart(document, thePath, relationships) {}

GlossaryFontTablePart::~GlossaryFontTablePart() = default;

} // namespace docx
