#ifndef DOVETEL_ORVEK_RESULTS_MERGE_DETAIL_H
#define DOVETEL_ORVEK_RESULTS_MERGE_DETAIL_H

#include "orvek/results/merge_action.h"
#include "orvek/results/merge_source.h"

#include <cassert>
#include <cstdint>

namespace orvek {

// How one item of a merge result came about. A new detail reads action
// `no`, no source and no conflict. Held in four bytes: a merge keeps one
// detail per merged item.
class MergeDetail {
public:
    MergeDetail() = default;

    MergeDetail& set_action(const EMergeAction& action) {
        action_ = narrow(action.value());
        return *this;
    }
    MergeDetail& set_source(const EMergeSource& source) {
        source_ = narrow(source.value());
        return *this;
    }
    MergeDetail& set_conflict(bool conflict) {
        conflict_ = conflict;
        return *this;
    }

    EMergeAction action() const { return EMergeAction(action_); }
    EMergeSource source() const { return EMergeSource(source_); }
    bool conflict() const { return conflict_; }

    bool operator==(const MergeDetail& other) const {
        return action_ == other.action_ && source_ == other.source_ && conflict_ == other.conflict_;
    }
    bool operator!=(const MergeDetail& other) const { return !(*this == other); }

private:
    static std::int8_t narrow(std::int64_t value) {
        assert(value >= INT8_MIN && value <= INT8_MAX && "actions and sources are small numbers");
        return static_cast<std::int8_t>(value);
    }

    std::int8_t action_ = static_cast<std::int8_t>(EMergeAction::no().value());
    std::int8_t source_ = 0;
    bool conflict_ = false;
};

} // namespace orvek

#endif
