#ifndef DOVETEL_ORVEK_RESULTS_MERGE_ACTION_H
#define DOVETEL_ORVEK_RESULTS_MERGE_ACTION_H

#include "orvek/object/partial_support.h"

namespace orvek {

// What a merge did with an item.
class EMergeAction {
    ORVEK_ENUM_VALUE(EMergeAction)
public:
    static constexpr EMergeAction invalid() { return EMergeAction(0); }
    static constexpr EMergeAction no() { return EMergeAction(1); }
    static constexpr EMergeAction added() { return EMergeAction(2); }
    static constexpr EMergeAction removed() { return EMergeAction(3); }
    static constexpr EMergeAction submerge() { return EMergeAction(4); }

    // "", "no", "added", "removed", "submerge"; "" for any other value.
    const char* shortName() const;
};

} // namespace orvek

#endif
