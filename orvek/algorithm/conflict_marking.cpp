/*
 * Finds neighbouring changes of different sources in a merged sequence by working on index ranges
 * instead of comparing items. Each source's changes are joined into runs, the runs of all sources
 * are sorted together, and runs that touch are joined into conflict ranges. The marking step
 * derives the sources from the details, then writes the resulting flags back by the same index.
 */
#include "orvek/algorithm/conflict_marking.h"

#include <boost/icl/closed_interval.hpp>
#include <boost/icl/interval_set.hpp>

#include <algorithm>

namespace orvek {

Conflicts findConflicts(const std::vector<ChangeSource>& sources) {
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
        // Added to no set, so the index stays a gap that keeps the changes around it from
        // touching.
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
    // For leg1, leg1, leg2, none, legs the sorted ranges are [0,1], [2,2], [4,4]. Since 2 = 1 + 1,
    // the first two join into the conflict [0,2]; 4 is not 2 + 1, so the last stays out.
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first == ranges[i - 1].second + 1) {
            conflicts.add(Interval(ranges[i - 1].first, ranges[i - 1].second));
            conflicts.add(Interval(ranges[i].first, ranges[i].second));
        }
    }
    Conflicts result;
    result.inside.assign(sources.size(), false);
    for (const Interval& interval : conflicts) {
        result.ranges.emplace_back(interval.lower(), interval.upper());
        // The range includes its last index, while std::fill stops before its end, hence the + 1.
        std::fill(result.inside.begin() + static_cast<std::ptrdiff_t>(interval.lower()),
                  result.inside.begin() + static_cast<std::ptrdiff_t>(interval.upper()) + 1, true);
    }
    return result;
}

IndexRanges markConflicts(std::vector<MergeDetail>& details) {
    std::vector<ChangeSource> sources;
    sources.reserve(details.size());
    for (const MergeDetail& detail : details)
        sources.push_back(changeSourceOf(detail));
    Conflicts conflicts = findConflicts(sources);
    for (std::size_t i = 0; i < details.size(); ++i)
        details[i].set_conflict(conflicts.inside[i]);
    return std::move(conflicts.ranges);
}

} // namespace orvek
