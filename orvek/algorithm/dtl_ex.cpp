/*
 * Keeps the comparison limit that each Diff copies into its budget on construction, and finds
 * where merge changes from different sources touch. markConflicts reduces the details to their
 * sources, has conflictRanges turn these into index ranges, and writes the result back as flags.
 * The limit is the only shared state; the conflict functions work on their arguments alone.
 */
#include "orvek/algorithm/dtl_ex.h"

#include <boost/icl/closed_interval.hpp>
#include <boost/icl/interval_set.hpp>

#include <algorithm>
#include <atomic>

namespace orvek {

namespace {
// Relaxed access is enough, since the number guards no other data.
std::atomic<std::uint64_t> gLimit{theDiffCoordinateLimit};
} // namespace

std::uint64_t diffCoordinateLimit() { return gLimit.load(std::memory_order_relaxed); }

void setDiffCoordinateLimit(std::uint64_t limit) { gLimit.store(limit, std::memory_order_relaxed); }

std::string diffLimitMessage() {
    return qv::withDetails("The difference is too large to work out within the diff's work limit",
                           {{"limit", std::to_string(diffCoordinateLimit()) + " comparisons"}});
}

IndexRanges conflictRanges(const std::vector<ChangeSource>& sources) {
    typedef boost::icl::closed_interval<std::size_t> Interval;
    typedef boost::icl::interval_set<std::size_t, std::less, Interval> Set;

    // One joining set per source: consecutive changes of one source form one range.
    Set bySource[3];
    for (std::size_t i = 0; i < sources.size(); ++i) {
        switch (sources[i]) {
        case ChangeSource::legs:
            bySource[0].add(Interval(i, i));
            break;
        case ChangeSource::leg1:
            bySource[1].add(Interval(i, i));
            break;
        case ChangeSource::leg2:
            bySource[2].add(Interval(i, i));
            break;
        case ChangeSource::none:
            break;
        }
    }
    IndexRanges ranges;
    for (const Set& set : bySource)
        for (const Interval& interval : set)
            ranges.emplace_back(interval.lower(), interval.upper());
    std::sort(ranges.begin(), ranges.end());

    // Ranges of one source never touch, so two touching ranges come from
    // different sources.
    Set conflicts;
    // Each index has one source, so the sorted ranges are disjoint and comparing neighbours finds
    // every contact. For leg1, leg1, leg2, none, leg1 the ranges are [0,1], [2,2] and [4,4]: the
    // first two touch and join into [0,2], while unchanged item 3 keeps [4,4] out.
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first == ranges[i - 1].second + 1) {
            conflicts.add(Interval(ranges[i - 1].first, ranges[i - 1].second));
            conflicts.add(Interval(ranges[i].first, ranges[i].second));
        }
    }
    IndexRanges result;
    for (const Interval& interval : conflicts)
        result.emplace_back(interval.lower(), interval.upper());
    return result;
}

IndexRanges markConflicts(std::vector<MergeDetail>& details) {
    std::vector<ChangeSource> sources;
    sources.reserve(details.size());
    for (const MergeDetail& detail : details)
        sources.push_back(changeSourceOf(detail));
    IndexRanges conflicts = conflictRanges(sources);
    IndexRanges::const_iterator range = conflicts.begin();
    for (std::size_t i = 0; i < details.size(); ++i) {
        // The ranges ascend without overlap, so the cursor only ever moves forward.
        while (range != conflicts.end() && range->second < i)
            ++range;
        // Written for false as well, which clears a flag set earlier.
        details[i].set_conflict(range != conflicts.end() && range->first <= i);
    }
    return conflicts;
}

} // namespace orvek
