/*
 * Supplies the choice rule of the merge agency: all four choose... methods pass their versions, in
 * order of preference, to chooseNewest, which folds them through choose while carrying the best
 * time and object so far. The times come from setSourceTime, which must have run for a source
 * before one of its objects is judged. They have their own mutex, separate from the base class's.
 */
#include "orvek/agency/time_merge_agency.h"

#include "orvek/object/object.h"

#include <boost/thread/lock_guard.hpp>

namespace orvek {

namespace {

// A real time beats a special one and an earlier one; nothing else does.
bool ranksAbove(const boost::posix_time::ptime& time, const boost::posix_time::ptime& best) {
    if (time.is_special())
        return false;
    if (best.is_special())
        return true;
    // Strictly later, so equal times leave the earlier candidate in place.
    return time > best;
}

} // namespace

void TimeMergeAgency::setSourceTime(const ObjectPartial::ESourceId& source, const boost::posix_time::ptime& time) {
    boost::lock_guard<boost::mutex> lock(timesMutex_);
    times_[source.value()] = time;
}

qv::ECode TimeMergeAgency::choose(const ObjectSPtr& object, boost::posix_time::ptime& best, ObjectSPtr& out) {
    if (!object)
        return qv::ok;
    boost::posix_time::ptime time;
    {
        boost::lock_guard<boost::mutex> lock(timesMutex_);
        const auto entry = times_.find(object->source().value());
        if (entry == times_.end())
            return QV_FAIL(qv::notInitialized, nullptr);
        // Copied under the lock, because another thread may replace the recorded time during the
        // comparison.
        time = entry->second;
    }
    // With base at 10:00 and both legs at 12:00, base is taken first, leg 1 replaces it and leg 2
    // ties, so leg 1 stays. The `!out` test lets a first version with a special time be chosen at
    // all.
    if (!out || ranksAbove(time, best)) {
        best = time;
        out = object;
    }
    return qv::ok;
}

qv::ECode TimeMergeAgency::chooseNewest(std::initializer_list<const ObjectSPtr*> versions, ObjectSPtr& out) {
    out.reset();
    boost::posix_time::ptime best;
    // Collects the result apart from `out`, so a failure midway leaves `out` empty instead of
    // holding a partial choice. If all versions are empty, the result is empty with qv::ok.
    ObjectSPtr chosen;
    for (const ObjectSPtr* version : versions)
        QV_TRY(choose(*version, best, chosen));
    out = chosen;
    return qv::ok;
}

qv::ECode TimeMergeAgency::choose3way(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                      ObjectSPtr& out) {
    return chooseNewest({&base, &leg1, &leg2}, out);
}

qv::ECode TimeMergeAgency::choose2way(const ObjectSPtr& base, const ObjectSPtr& leg, ObjectSPtr& out) {
    return chooseNewest({&base, &leg}, out);
}

qv::ECode TimeMergeAgency::chooseTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) {
    return chooseNewest({&leg1, &leg2}, out);
}

qv::ECode TimeMergeAgency::chooseSingle(const ObjectSPtr& object, ObjectSPtr& out) {
    return chooseNewest({&object}, out);
}

} // namespace orvek
