#ifndef DOVETEL_ORVEK_ALGORITHM_I_MERGE_POLICY_OBSERVER_H
#define DOVETEL_ORVEK_ALGORITHM_I_MERGE_POLICY_OBSERVER_H

// Merge policies are offered conflicts and packing before the merge-objects
// observers. A policy that decides a conflict sets `handled` and fills the
// result; one that packs fills the result. qv::discontinue by default.

#include "core/error/qverror.h"
#include "orvek/object/object-partial.h"

namespace orvek {

// Event ids of the policy notifier; there is no event 0.
struct EMergePolicyEvent {
    enum Value : int {
        collision = 1,
        missingChange = 2,
        evilTwins = 3,
        unmergeableSingle = 4,
        package = 5,
    };
};

class IMergePolicyObserver {
public:
    virtual ~IMergePolicyObserver() = default;

    [[nodiscard]] virtual qv::ECode onCollision(const ObjectSPtr&, const ObjectSPtr&, const ObjectSPtr&, bool&,
                                                ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    [[nodiscard]] virtual qv::ECode onMissingChange(const ObjectSPtr&, const ObjectSPtr&, bool&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    [[nodiscard]] virtual qv::ECode onEvilTwins(const ObjectSPtr&, const ObjectSPtr&, bool&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    [[nodiscard]] virtual qv::ECode onUnmergeableSingle(const ObjectSPtr&, bool&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    [[nodiscard]] virtual qv::ECode onPackage(const ObjectSPtr&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
};

typedef boost::shared_ptr<IMergePolicyObserver> IMergePolicyObserverSPtr;

} // namespace orvek

#endif
