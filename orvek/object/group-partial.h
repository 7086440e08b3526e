#ifndef DOVETEL_ORVEK_OBJECT_GROUP_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_GROUP_PARTIAL_H

// Generated layer of groups: the merge contract and the members in order.

#include "orvek/object/object.h"

#include <vector>

namespace orvek {

class Group;
typedef boost::shared_ptr<Group> GroupSPtr;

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

    static const std::uint32_t bitmask_contract = 0x1u;
    static const std::uint32_t bitmask_values = 0x2u;

    const EContract& contract() const { return contract_; }
    bool exist_contract() const { return (hasBits_ & bitmask_contract) != 0; }
    static EContract default_contract() { return EContract::parallel(); }

    // The members in order; a null member is one this version lacks.
    const std::vector<ObjectSPtr>& values() const { return values_; }
    bool exist_values() const { return (hasBits_ & bitmask_values) != 0; }

protected:
    GroupPartial() = default;
    GroupPartial(const GroupPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    EContract contract_ = EContract::parallel();
    std::vector<ObjectSPtr> values_;
};

// Hands out groups destroyed at once; Group::Builder defers the destruction.
class GroupPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(Group, GroupSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_contract(const EContract& value);
    Builder& reset_contract();
    Builder& set_values(const std::vector<ObjectSPtr>& value);
    std::vector<ObjectSPtr>* mutable_values();
    Builder& erase_values();
};

} // namespace orvek

#define ORVEK_GROUP_BUILDER_SETTERS                                                          \
    ORVEK_OBJECT_BUILDER_SETTERS                                                             \
    Builder& set_contract(const ::orvek::GroupPartial::EContract& value) {                   \
        ::orvek::GroupPartial::Builder::set_contract(value);                                 \
        return *this;                                                                        \
    }                                                                                        \
    Builder& set_values(const std::vector<::orvek::ObjectSPtr>& value) {                     \
        ::orvek::GroupPartial::Builder::set_values(value);                                   \
        return *this;                                                                        \
    }

#endif
