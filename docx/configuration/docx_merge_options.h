#ifndef DOVETEL_DOCX_CONFIGURATION_DOCX_MERGE_OPTIONS_H
#define DOVETEL_DOCX_CONFIGURATION_DOCX_MERGE_OPTIONS_H

// The word-processing option values, as a merge uses them: how bodies
// merge, whether tracked changes in the inputs are accepted and written
// into the result, dirty field marks, and the first numbers of the ids the
// merge renumbers. A document context carries a copy.

#include <cstdint>

namespace docx {

struct MergeOptions {
    // How a body (and headers and footers) merges.
    enum class EWordByWord : std::int32_t {
        no = 0,    // as a sequence of block elements
        all = 1,   // the whole body as one text passage
        smart = 2, // block elements, changed ranges word by word
    };

    EWordByWord wordByWord = EWordByWord::smart;
    bool addDirtyFlag = false;
    bool autoAcceptTrackChanges = false;
    bool trackChanges = false;
    std::int64_t notesIdOffset = 0;
    std::int64_t numberingIdOffset = 0;
    std::int64_t objectIdOffset = 0;
    std::int64_t shapeIdOffset = 0;
    std::int64_t drawingIdOffset = 0;
    std::int64_t trackChangesIdOffset = 0;
};

} // namespace docx

#endif
