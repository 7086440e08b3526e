#ifndef DOVETEL_ORVEK_ALGORITHM_I_MERGE_OBJECTS_OBSERVER_H
#define DOVETEL_ORVEK_ALGORITHM_I_MERGE_OBJECTS_OBSERVER_H

// What the merge algorithms cannot settle themselves, asked of the merge
// project through the merge subject. Every operation answers qv::discontinue by
// default: an observer that does not implement an event is asked once.

#include "core/error/qverror.h"
#include "orvek/object/object-partial.h"

namespace boost {
namespace posix_time {
class ptime;
} // namespace posix_time
} // namespace boost

namespace orvek {

// Event ids of the merge-objects notifier, in the slot order of the interface.
struct EMergeObjectsEvent {
    enum Value : int {
        preprocess = 0,
        collision = 1,
        missingChange = 2,
        evilTwins = 3,
        unmergeableSingle = 4,
        newMergeThread = 5,
        package = 6,
        needCurrentDate = 7,
        drop = 8,
    };
};

class IMergeObjectsObserver {
public:
    virtual ~IMergeObjectsObserver() = default;

    // The preprocessed form of an object.
    [[nodiscard]] virtual qv::ECode onPreprocess(const ObjectSPtr&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    // All three versions exist and their merge failed.
    [[nodiscard]] virtual qv::ECode onCollision(const ObjectSPtr&, const ObjectSPtr&, const ObjectSPtr&,
                                                ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    // The base and one leg exist, the other leg lacks the object.
    [[nodiscard]] virtual qv::ECode onMissingChange(const ObjectSPtr&, const ObjectSPtr&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    // Both legs added the object differently.
    [[nodiscard]] virtual qv::ECode onEvilTwins(const ObjectSPtr&, const ObjectSPtr&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    // The only version could not be merged by itself.
    [[nodiscard]] virtual qv::ECode onUnmergeableSingle(const ObjectSPtr&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    // Merge this triple (any member may be empty) and give its packed result.
    [[nodiscard]] virtual qv::ECode onNewMergeThread(const ObjectSPtr&, const ObjectSPtr&, const ObjectSPtr&,
                                                     ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    // Pack a merged object into the stored form of the object it came from.
    [[nodiscard]] virtual qv::ECode onPackage(const ObjectSPtr&, ObjectSPtr&) {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    // The date of the merge run.
    [[nodiscard]] virtual qv::ECode onNeedCurrentDate(boost::posix_time::ptime&) const {
        return QV_FAIL(qv::discontinue, nullptr);
    }
    // An object was dropped from the result.
    [[nodiscard]] virtual qv::ECode onDrop(const ObjectSPtr&) { return QV_FAIL(qv::discontinue, nullptr); }
};

typedef boost::shared_ptr<IMergeObjectsObserver> IMergeObjectsObserverSPtr;

} // namespace orvek

#endif
