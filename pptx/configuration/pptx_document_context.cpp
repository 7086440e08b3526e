/*
 * Keeps the layouts of each master in the order added; the lookup inserts nothing, so an unknown
 * master yields one shared empty list by reference.
 */
#include "pptx/configuration/pptx_document_context.h"

namespace pptx {

void PptxDocumentContext::addLayoutOfMaster(const ooxml::PartPathSPtr& master, const ooxml::PartPathSPtr& layout) {
    masterLayouts_[master].push_back(layout);
}

const PptxDocumentContext::PathList& PptxDocumentContext::layoutsOfMaster(const ooxml::PartPathSPtr& master) const {
    static const PathList none;
    const auto found = masterLayouts_.find(master);
    return found == masterLayouts_.end() ? none : found->second;
}

} // namespace pptx
