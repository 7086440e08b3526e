#ifndef DOVETEL_ORVEK_AGENCY_TIME_MERGE_AGENCY_H
#define DOVETEL_ORVEK_AGENCY_TIME_MERGE_AGENCY_H

// Keeps the version whose input was saved last. Ties go to the version that
// comes first in the order base, leg 1, leg 2. An input whose time is not a
// real date (not-a-date-time or another special value) ranks below every
// real time; a version whose source has no recorded time fails with qv::notInitialized.

#include "orvek/agency/object_merge_agency.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <initializer_list>

namespace orvek {

class TimeMergeAgency : public ObjectMergeAgency {
public:
    TimeMergeAgency() = default;

    // Records (or replaces) the time of one source's input.
    void setSourceTime(const ObjectPartial::ESourceId& source, const boost::posix_time::ptime& time);

    // Takes `object` into `out` when it is the first version seen (`out`
    // empty) or its time ranks above `best`, which then becomes its time.
    // An empty object takes no part; qv::notInitialized when its source has no time.
    [[nodiscard]] qv::ECode choose(const ObjectSPtr& object, boost::posix_time::ptime& best, ObjectSPtr& out);

protected:
    [[nodiscard]] qv::ECode choose3way(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                       ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode choose2way(const ObjectSPtr& base, const ObjectSPtr& leg, ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode chooseTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) override;
    // The one version always qualifies (given its source has a time).
    [[nodiscard]] qv::ECode chooseSingle(const ObjectSPtr& object, ObjectSPtr& out) override;

private:
    // Empties `out`, then chooses among the versions in order.
    [[nodiscard]] qv::ECode chooseNewest(std::initializer_list<const ObjectSPtr*> versions, ObjectSPtr& out);

    boost::mutex timesMutex_;
    std::unordered_map<std::int64_t, boost::posix_time::ptime> times_;
};

typedef boost::shared_ptr<TimeMergeAgency> TimeMergeAgencySPtr;

} // namespace orvek

#endif
