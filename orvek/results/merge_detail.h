#ifndef DOVETEL_ORVEK_RESULTS_MERGE_DETAIL_H
#define DOVETEL_ORVEK_RESULTS_MERGE_DETAIL_H

#include "orvek/results/merge_action.h"
#include "orvek/results/merge_source.h"

namespace orvek {

// How one item of a merge result came about. A new detail reads action
// `no`, no source and no conflict.
class MergeDetail {
public:
    MergeDetail() = default;

    MergeDetail& set_action(const EMergeAction& action) {
        action_ = action;
        return *this;
    }
    MergeDetail& set_source(const EMergeSource& source) {
        source_ = source;
        return *this;
    }
    MergeDetail& set_conflict(bool conflict) {
        conflict_ = conflict;
        return *this;
    }

    const EMergeAction& action() const { return action_; }
    const EMergeSource& source() const { return source_; }
    bool conflict() const { return conflict_; }

    bool operator==(const MergeDetail& other) const {
        return action_ == other.action_ && source_ == other.source_ && conflict_ == other.conflict_;
    }
    bool operator!=(const MergeDetail& other) const { return !(*this == other); }

private:
    EMergeAction action_ = EMergeAction::no();
    EMergeSource source_;
    bool conflict_ = false;
};

} // namespace orvek

#endif
