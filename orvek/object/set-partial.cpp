#include "orvek/object/set-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/set.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SetPartial, Set, "orvek.object.Set")
ORVEK_BUILDER_DEFINITIONS(SetPartial, Set, ObjectPartial)

SetPartial::Builder::Builder() : ObjectPartial::Builder(new Set()) {}

SetPartial::Builder& SetPartial::Builder::set_type(const EType& value) {
    SetPartial* fields = static_cast<Set*>(object_.get());
    fields->type_ = value;
    fields->hasBits_ |= bitmask_type;
    return *this;
}

SetPartial::Builder& SetPartial::Builder::clear_type() {
    SetPartial* fields = static_cast<Set*>(object_.get());
    fields->type_ = EType();
    fields->hasBits_ &= ~bitmask_type;
    return *this;
}

SetPartial::Builder& SetPartial::Builder::set_uniqueness(const EUniqueness& value) {
    SetPartial* fields = static_cast<Set*>(object_.get());
    fields->uniqueness_ = value;
    fields->hasBits_ |= bitmask_uniqueness;
    return *this;
}

SetPartial::Builder& SetPartial::Builder::reset_uniqueness() {
    SetPartial* fields = static_cast<Set*>(object_.get());
    fields->uniqueness_ = default_uniqueness();
    fields->hasBits_ &= ~bitmask_uniqueness;
    return *this;
}

SetPartial::Builder& SetPartial::Builder::set_properties(const EProperties& value) {
    SetPartial* fields = static_cast<Set*>(object_.get());
    fields->properties_ = value;
    fields->hasBits_ |= bitmask_properties;
    return *this;
}

SetPartial::Builder& SetPartial::Builder::clear_properties() {
    SetPartial* fields = static_cast<Set*>(object_.get());
    fields->properties_ = EProperties();
    fields->hasBits_ &= ~bitmask_properties;
    return *this;
}

SetPartial::Builder& SetPartial::Builder::set_values(const std::vector<BlobSPtr>& value) {
    SetPartial* fields = static_cast<Set*>(object_.get());
    fields->values_ = value;
    fields->hasBits_ |= bitmask_values;
    return *this;
}

std::vector<BlobSPtr>* SetPartial::Builder::mutable_values() {
    SetPartial* fields = static_cast<Set*>(object_.get());
    fields->hasBits_ |= bitmask_values;
    return &fields->values_;
}

SetPartial::Builder& SetPartial::Builder::erase_values() {
    SetPartial* fields = static_cast<Set*>(object_.get());
    fields->values_.clear();
    fields->hasBits_ &= ~bitmask_values;
    return *this;
}

[[maybe_unused]] bool g_init_Set =
    ObjectFactory::registerCloneFunction(SetPartial::staticInprocId(), &SetPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SetPartial::staticInprocId());

} // namespace orvek
