#ifndef DOVETEL_ORVEK_ALGORITHM_RANGE_MANAGER_H
#define DOVETEL_ORVEK_ALGORITHM_RANGE_MANAGER_H

// The runs of consecutive items of one sequence that the basic sequence
// merge folds into one item. A run added as (first, last) is stored as the
// interval [first, last): runs that overlap or touch join, and a run whose
// last is not above its first is not stored. Readers take a stored
// interval's lower bound as the index of the run's first item and its upper
// bound as the index of its last item, both included: (1, 2) covers items 1
// and 2, and (2, 4) and (5, 7) stay two runs.
//
// Filled while its sequence is built, read only afterwards; no lock.

#include "core/error/object/error.h"

#include <boost/icl/interval_set.hpp>
#include <boost/icl/right_open_interval.hpp>
#include <boost/shared_ptr.hpp>

namespace orvek {

class RangeManager {
public:
    typedef boost::icl::right_open_interval<unsigned long> Range;
    typedef boost::icl::interval_set<unsigned long, std::less, Range> RangeSet;

    RangeManager() = default;

    // Always qv::ok.
    [[nodiscard]] qv::ECode addRange(unsigned long first, unsigned long last);

    // In ascending order; lower() is a run's first item, upper() its last.
    const RangeSet& ranges() const { return ranges_; }

private:
    RangeSet ranges_;
};

typedef boost::shared_ptr<RangeManager> RangeManagerSPtr;

} // namespace orvek

#endif
