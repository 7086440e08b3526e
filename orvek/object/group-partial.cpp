#include "orvek/object/group-partial.h"

#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(GroupPartial, Group, "orvek.object.Group")
ORVEK_BUILDER_DEFINITIONS(GroupPartial, Group, ObjectPartial)

GroupPartial::Builder::Builder() : ObjectPartial::Builder(new Group()) {}

GroupPartial::Builder& GroupPartial::Builder::set_contract(const EContract& value) {
    GroupPartial* fields = static_cast<Group*>(object_.get());
    fields->contract_ = value;
    fields->hasBits_ |= bitmask_contract;
    return *this;
}

GroupPartial::Builder& GroupPartial::Builder::reset_contract() {
    GroupPartial* fields = static_cast<Group*>(object_.get());
    fields->contract_ = default_contract();
    fields->hasBits_ &= ~bitmask_contract;
    return *this;
}

GroupPartial::Builder& GroupPartial::Builder::set_values(const std::vector<ObjectSPtr>& value) {
    GroupPartial* fields = static_cast<Group*>(object_.get());
    fields->values_ = value;
    fields->hasBits_ |= bitmask_values;
    return *this;
}

std::vector<ObjectSPtr>* GroupPartial::Builder::mutable_values() {
    GroupPartial* fields = static_cast<Group*>(object_.get());
    fields->hasBits_ |= bitmask_values;
    return &fields->values_;
}

GroupPartial::Builder& GroupPartial::Builder::erase_values() {
    GroupPartial* fields = static_cast<Group*>(object_.get());
    fields->values_.clear();
    fields->hasBits_ &= ~bitmask_values;
    return *this;
}

[[maybe_unused]] bool g_init_Group =
    ObjectFactory::registerCloneFunction(GroupPartial::staticInprocId(), &GroupPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), GroupPartial::staticInprocId());

} // namespace orvek
