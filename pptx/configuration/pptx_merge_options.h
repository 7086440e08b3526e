#ifndef DOVETEL_PPTX_CONFIGURATION_PPTX_MERGE_OPTIONS_H
#define DOVETEL_PPTX_CONFIGURATION_PPTX_MERGE_OPTIONS_H

// The presentation option values, as a merge uses them: whether conflicted
// slides get a comment, and the offsets added to the numbers of renumbered
// comment, notes slide, slide, layout and master files (for tests and
// debugging). A document context carries a copy.

#include <cstdint>

namespace pptx {

struct MergeOptions {
    bool addConflictComments = false;
    std::int64_t commentFilesIdOffset = 0;
    std::int64_t notesSlideFilesIdOffset = 0;
    std::int64_t slideFilesIdOffset = 0;
    std::int64_t slideLayoutFilesIdOffset = 0;
    std::int64_t slideMasterFilesIdOffset = 0;
};

} // namespace pptx

#endif
