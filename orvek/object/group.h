#ifndef DOVETEL_ORVEK_OBJECT_GROUP_H
#define DOVETEL_ORVEK_OBJECT_GROUP_H

// The positional container: the member at a position plays the same role in
// every version, and the group merge merges members position by position.
// Groups hold large trees, so those handed out by Group::Builder are
// destroyed later on the engine pool, not by the thread that drops them.

#include "orvek/object/group-partial.h"

namespace orvek {

class Group : public GroupPartial {
public:
    // Like the generated builder, but the group it hands out is destroyed
    // through the engine memory manager.
    class Builder : public GroupPartial::Builder {
    public:
        Builder() = default;
        explicit Builder(const Group& from) : GroupPartial::Builder(from) {}
        explicit Builder(Group* adopt) : GroupPartial::Builder(adopt) {}
        ORVEK_GROUP_BUILDER_SETTERS

        GroupSPtr finalize();
    };

    // The first member carrying this very descriptor object (null members
    // skipped); qv::notFound when there is none, and `out` stays as it was.
    [[nodiscard]] qv::ECode findObject(const DescriptorSPtr& descriptor, ObjectSPtr& out) const;

    [[nodiscard]] qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& result) override;
    // The leg always takes leg 1's place, a group of empty members leg 2's.
    [[nodiscard]] qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                      ObjectSPtr& result) override;
    // A group of empty members takes the base's place, so the members merge
    // in parallel whatever the contract.
    [[nodiscard]] qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                       ObjectSPtr& result) override;
    // This group takes the place of its own source; groups of empty members
    // the others.
    [[nodiscard]] qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) override;

protected:
    friend class GroupPartial;
    friend class GroupPartial::Builder;

    Group() = default;
    Group(const Group&) = default;

private:
    // As many null members as this group, with its descriptor.
    ObjectSPtr emptyCounterpart() const;
};

// The deleter of groups handed out by Group::Builder: queues deleteGroup on
// the engine memory manager, or deletes at once when there is none.
void queueForDeletion(Group* group);
// Destroys the group; null does nothing.
void deleteGroup(Group* group);

} // namespace orvek

#endif
