#ifndef DOVETEL_DOCX_PART_PARAGRAPH_PART_MIXIN_H
#define DOVETEL_DOCX_PART_PARAGRAPH_PART_MIXIN_H

// Paragraphs of word-processing content: steps of the content preprocessing
// (rendered page breaks removed, runs joined) and the schema order of
// paragraph properties.

#include "core/xml/xml_element.h"
#include "open_xml/part/run_combining/paragraph_part-mixin.h"

#include <string>
#include <unordered_map>

namespace docx {

// Local name to position in the schema order of the children of w:pPr;
// names it does not list ("*") sort after the listed ones.
const std::unordered_map<std::string, unsigned long>& pPrChildren();

class ParagraphPartMixin : public ooxml::ParagraphPartMixin {
public:
    struct xns {
        static constexpr const char* w = "w";
    };
    struct xelem {
        static constexpr const char* lastRenderedPageBreak = "lastRenderedPageBreak";
        static constexpr const char* p = "p";
        static constexpr const char* pPr = "pPr";
        static constexpr const char* r = "r";
        static constexpr const char* rPr = "rPr";
    };
    struct xtext {
        static constexpr const char* br = "\n";
        static constexpr const char* cr = "\r";
        static constexpr const char* tab = "\t";
    };

    // Removes every w:lastRenderedPageBreak below the root.
    [[nodiscard]] static qv::ECode cleanupLastRenderedPageBreak(xmlNode* root);
    // Joins adjacent w:r runs with equal properties below the root.
    [[nodiscard]] static qv::ECode combineRuns(xmlNode* root);
    // Puts the children of a w:pPr into schema order; qv::unrecognized for another element.
    [[nodiscard]] static qv::ECode sortPPrChildren(xmlNode* pPr);
};

} // namespace docx

#endif
