#ifndef DOVETEL_ORVEK_OBJECT_GROUP_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_GROUP_PARTIAL_H

// Field layer of groups: the merge contract and the members in order.

#include "orvek/object/object.h"

namespace orvek {

class Group;
typedef boost::shared_ptr<Group> GroupSPtr;

#define ORVEK_GROUP_FIELDS(X)                                   \
    X(DEFAULTED, EContract, contract, EContract::parallel())    \
    /* The members in order; a null member is one this version lacks. */ \
    X(LIST, ObjectSPtr, values, )

class GroupPartial : public Object {
    ORVEK_PARTIAL_DECLARATIONS(Group, GroupSPtr)

public:
    // How the group merge runs the members' merges.
    class EContract {
        ORVEK_ENUM_VALUE(EContract)
    public:
        // All at once on the engine pool (the default).
        static constexpr EContract parallel() { return EContract(1); }
        // One after the other, in member order.
        static constexpr EContract serial() { return EContract(2); }
    };

    class Builder;

protected:
    GroupPartial() = default;
    GroupPartial(const GroupPartial&) = default;

    ORVEK_FIELDS(ORVEK_GROUP_FIELDS)
};

// Hands out groups destroyed at once; Group::Builder defers the destruction.
class GroupPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(Group, GroupSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(GroupPartial, ORVEK_GROUP_FIELDS)
};

} // namespace orvek

#define ORVEK_GROUP_FORWARDER_(kind, T, name, d) ORVEK_FIELD_FORWARDER(::orvek::GroupPartial, kind, T, name, d)
#define ORVEK_GROUP_BUILDER_SETTERS ORVEK_OBJECT_BUILDER_SETTERS ORVEK_GROUP_FIELDS(ORVEK_GROUP_FORWARDER_)

#endif
