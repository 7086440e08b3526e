#ifndef DOVETEL_DOCX_PART_GLOSSARY_FONT_TABLE_PART_H
#define DOVETEL_DOCX_PART_GLOSSARY_FONT_TABLE_PART_H

// The font table of the glossary document: the font table handler at the
// glossary's path, with descriptors of its own.

#include "docx/part/handlers/font_table_part.h"

namespace docx {

class GlossaryFontTablePart : public FontTablePart {
public:
    static const ooxml::PartPathSPtr thePath; // "/word/glossary/fontTable.xml"

    GlossaryFontTablePart(const orvek::DocumentSPtr& document, const ooxml::RelationshipPartSPtr& relationships);
    ~GlossaryFontTablePart() override;

    ooxml::PartPathSPtr path() const override { return thePath; }
};

typedef boost::shared_ptr<GlossaryFontTablePart> GlossaryFontTablePartSPtr;

} // namespace docx

#endif
