#ifndef DOVETEL_PPTX_PART_PARAGRAPH_PART_MIXIN_H
#define DOVETEL_PPTX_PART_PARAGRAPH_PART_MIXIN_H

// Joining of adjacent DrawingML runs (a:r) with equal formatting.

#include "core/xml/primitive/namespace_name.h"
#include "open_xml/part/run_combining/paragraph_part-mixin.h"

namespace pptx {

class ParagraphPartMixin : public ooxml::ParagraphPartMixin {
public:
    struct xns {
        static const xml::NamespaceName a;
    };

    // Joins the runs bound to the "a" declaration in scope at the node;
    // nothing is joined when none is.
    [[nodiscard]] static qv::ECode combineRuns(xmlNode* node);
};

} // namespace pptx

#endif
