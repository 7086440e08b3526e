#ifndef DOVETEL_PPTX_PART_PPTX_UNIQUE_PART_MANAGER_H
#define DOVETEL_PPTX_PART_PPTX_UNIQUE_PART_MANAGER_H

// The relationships whose targets no two source parts of a written
// presentation share: every master keeps its own theme, every chart its own
// embedded package, every slide its own diagrams, comments and notes slide,
// and a chart is never shared, whatever refers to it.

#include "open_xml/part/unique_part_manager.h"

namespace pptx {

class PptxUniquePartManager : public ooxml::UniquePartManager {
public:
    PptxUniquePartManager();
};

typedef boost::shared_ptr<PptxUniquePartManager> PptxUniquePartManagerSPtr;

// Made at start-up level 3; empty before.
extern PptxUniquePartManagerSPtr gPptxUniquePartManager;

} // namespace pptx

#endif
