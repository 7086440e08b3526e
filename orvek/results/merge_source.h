#ifndef DOVETEL_ORVEK_RESULTS_MERGE_SOURCE_H
#define DOVETEL_ORVEK_RESULTS_MERGE_SOURCE_H

#include "orvek/object/partial_support.h"

namespace orvek {

// Where the item of a merge result comes from; 0 means not set. Also the key
// by which documents ask the merge project for metadata.
class EMergeSource {
    ORVEK_ENUM_VALUE(EMergeSource)
public:
    static constexpr EMergeSource all() { return EMergeSource(1); }
    static constexpr EMergeSource leg1() { return EMergeSource(2); }
    static constexpr EMergeSource leg2() { return EMergeSource(3); }
    static constexpr EMergeSource legs() { return EMergeSource(4); }
    static constexpr EMergeSource multiple() { return EMergeSource(5); }

    // "", "all", "leg1", "leg2", "legs", "multiple"; "" for any other value.
    const char* shortName() const;
};

} // namespace orvek

#endif
