#ifndef DOVETEL_ORVEK_AGENCY_OBJECT_MERGE_AGENCY_H
#define DOVETEL_ORVEK_AGENCY_OBJECT_MERGE_AGENCY_H

// A merge policy that decides the conflicts of registered descriptors by a
// rule, picking one of the given versions whole; that version is also its
// own packed form. Objects of other descriptors it leaves to the next
// observer (qv::notInterested). Derived agencies supply the rule. The
// decided conflicts that a descriptor's count test counts are reported as
// blob conflicts through the merge subject given to reportConflictsTo.

#include "orvek/algorithm/conflict.h"
#include "orvek/algorithm/i_merge_policy_observer.h"

#include <boost/function.hpp>
#include <boost/functional/hash.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/weak_ptr.hpp>

#include <unordered_map>

namespace orvek {

class ObjectMergeAgency : public IMergePolicyObserver {
public:
    // Says whether the agency takes an object of a registered descriptor;
    // an empty predicate takes every one. Runs under the agency's lock, so
    // it must not call back into the agency.
    typedef boost::function<bool(const ObjectSPtr&)> Predicate;
    // Says whether a conflict the agency decides still counts as one; an
    // empty test: it never does.
    typedef boost::function<bool(const Conflict&)> CountTest;

    ObjectMergeAgency() = default;
    ObjectMergeAgency(const ObjectMergeAgency&) = delete;
    ObjectMergeAgency& operator=(const ObjectMergeAgency&) = delete;

    // Adds the descriptor or replaces its registration; qv::ok. Safe while
    // others merge. A conflict between versions (not a single version)
    // that `counts` says counts is reported when decided.
    [[nodiscard]] qv::ECode registerObject(const DescriptorSPtr& descriptor, const Predicate& predicate,
                                           const CountTest& counts = CountTest());
    // The count test of a kind whose every decided conflict counts.
    static bool always(const Conflict&) { return true; }

    // Where counted conflicts are reported; held weakly. Without it they
    // are decided but not reported.
    void reportConflictsTo(const MergeObjectsSubjectSPtr& subject);
    // Reports one conflict that format code settled with this agency's rule.
    [[nodiscard]] qv::ECode reportConflict();

    // The descriptor of the first version (base, leg 1, the single object)
    // decides whether the agency takes the conflict.
    [[nodiscard]] qv::ECode onCollision(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                        bool& handled, ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onMissingChange(const ObjectSPtr& base, const ObjectSPtr& leg, bool& handled,
                                            ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onEvilTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2, bool& handled,
                                        ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onUnmergeableSingle(const ObjectSPtr& object, bool& handled, ObjectSPtr& out) override;
    // A registered object passes through: its stored form is its packed form.
    [[nodiscard]] qv::ECode onPackage(const ObjectSPtr& merged, ObjectSPtr& out) override;

protected:
    [[nodiscard]] virtual qv::ECode choose3way(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                               ObjectSPtr& out) = 0;
    [[nodiscard]] virtual qv::ECode choose2way(const ObjectSPtr& base, const ObjectSPtr& leg, ObjectSPtr& out) = 0;
    [[nodiscard]] virtual qv::ECode chooseTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) = 0;
    [[nodiscard]] virtual qv::ECode chooseSingle(const ObjectSPtr& object, ObjectSPtr& out) = 0;

private:
    // The first version's descriptor decides whether the agency takes the
    // conflict; then the choice for its kind decides it.
    [[nodiscard]] qv::ECode decide(const Conflict& conflict, bool& handled, ObjectSPtr& out);
    // qv::ok when the object's descriptor is registered and its predicate
    // takes the object; otherwise qv::notInterested (an empty object
    // included). `counts`, when given, gets its registered count test.
    [[nodiscard]] qv::ECode accepts(const ObjectSPtr& object, CountTest* counts);

    struct Registration {
        Predicate predicate;
        CountTest counts;
    };

    boost::mutex mutex_;
    std::unordered_map<DescriptorSPtr, Registration, boost::hash<DescriptorSPtr>> registry_;
    boost::weak_ptr<MergeObjectsSubject> subject_;
};

typedef boost::shared_ptr<ObjectMergeAgency> ObjectMergeAgencySPtr;

} // namespace orvek

#endif
