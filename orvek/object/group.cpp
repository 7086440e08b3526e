#include "orvek/object/group.h"

#include "core/error/qverror.h"
#include "orvek/object/merge_algorithms.h"
#include "orvek/system/global_memory_manager.h"

#include <boost/bind/bind.hpp>

#include <cassert>

namespace orvek {

namespace {

void releaseGroup(Group* group, const mem::MemoryManagerSPtr&) {
    deleteGroup(group);
}

} // namespace

void deleteGroup(Group* group) {
    delete group;
}

void queueForDeletion(Group* group) {
    if (!group)
        return;
    // The local shared pointer keeps the manager alive from the check to the queue call, even if
    // the global one is reset meanwhile.
    const GlobalMemoryManagerSPtr manager = gMemoryManager;
    // Before start-up level 11 or after shut-down there is no queue.
    if (!manager || manager->isCanceled()) {
        deleteGroup(group);
        return;
    }
    manager->queue(boost::bind(&releaseGroup, group, boost::placeholders::_1));
}

GroupSPtr Group::Builder::finalize() {
    assert(object_ && "a builder builds one group");
    // Release empties the builder, so ownership passes on once and a second finalize meets the
    // assert.
    Group* group = static_cast<Group*>(object_.release());
    // Should the shared count fail to allocate, the deleter still runs.
    return GroupSPtr(group, &queueForDeletion);
}

qv::ECode Group::findObject(const DescriptorSPtr& descriptor, ObjectSPtr& out) const {
    const std::vector<ObjectSPtr>::const_iterator found = findDesc(values(), descriptor);
    if (found == values().end())
        return QV_FAIL(qv::notFound, nullptr);
    out = *found;
    return qv::ok;
}

ObjectSPtr Group::emptyCounterpart() const {
    // Only null members: nothing worth a deferred release.
    GroupPartial::Builder builder;
    builder.set_descriptor(descriptor());
    // The count has to match because members are merged by position: a group of three gets three
    // nulls, so each member still has a counterpart.
    builder.mutable_values()->resize(values().size());
    return builder.finalize();
}

qv::ECode Group::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                           ObjectSPtr& result) {
    QV_TRY(runMerge3way(EMergeKind::group, subject, shared_from_this(), leg1, leg2, result));
    return qv::ok;
}

qv::ECode Group::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg, ObjectSPtr& result) {
    QV_TRY(runMerge3way(EMergeKind::group, subject, shared_from_this(), leg, emptyCounterpart(), result));
    return qv::ok;
}

qv::ECode Group::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other, ObjectSPtr& result) {
    QV_TRY(runMerge3way(EMergeKind::group, subject, emptyCounterpart(), shared_from_this(), other, result));
    return qv::ok;
}

qv::ECode Group::mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) {
    // A group of another source (made by a merge, or never given one) fills no place.
    const ObjectSPtr self = shared_from_this();
    // A leg 2 group of three members runs as three nulls, three nulls and itself; at most one
    // place gets the group.
    const ObjectSPtr base = source() == ESourceId::base() ? self : emptyCounterpart();
    const ObjectSPtr leg1 = source() == ESourceId::leg1() ? self : emptyCounterpart();
    const ObjectSPtr leg2 = source() == ESourceId::leg2() ? self : emptyCounterpart();
    QV_TRY(runMerge3way(EMergeKind::group, subject, base, leg1, leg2, result));
    return qv::ok;
}

} // namespace orvek
