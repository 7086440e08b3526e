#include "orvek/object/sequence-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SequencePartial, Sequence, "orvek.object.Sequence")
ORVEK_BUILDER_DEFINITIONS(SequencePartial, Sequence, ObjectPartial)

SequencePartial::Builder::Builder() : ObjectPartial::Builder(new Sequence()) {}

SequencePartial::Builder& SequencePartial::Builder::set_values(const std::vector<BlobSPtr>& value) {
    SequencePartial* fields = static_cast<Sequence*>(object_.get());
    fields->values_ = value;
    fields->hasBits_ |= bitmask_values;
    return *this;
}

std::vector<BlobSPtr>* SequencePartial::Builder::mutable_values() {
    SequencePartial* fields = static_cast<Sequence*>(object_.get());
    fields->hasBits_ |= bitmask_values;
    return &fields->values_;
}

SequencePartial::Builder& SequencePartial::Builder::erase_values() {
    SequencePartial* fields = static_cast<Sequence*>(object_.get());
    fields->values_.clear();
    fields->hasBits_ &= ~bitmask_values;
    return *this;
}

SequencePartial::Builder& SequencePartial::Builder::set_properties(const EProperties& value) {
    SequencePartial* fields = static_cast<Sequence*>(object_.get());
    fields->properties_ = value;
    fields->hasBits_ |= bitmask_properties;
    return *this;
}

SequencePartial::Builder& SequencePartial::Builder::reset_properties() {
    SequencePartial* fields = static_cast<Sequence*>(object_.get());
    fields->properties_ = EProperties();
    fields->hasBits_ &= ~bitmask_properties;
    return *this;
}

SequencePartial::Builder& SequencePartial::Builder::set_rangeManager(const RangeManagerSPtr& value) {
    SequencePartial* fields = static_cast<Sequence*>(object_.get());
    fields->rangeManager_ = value;
    fields->hasBits_ |= bitmask_rangeManager;
    return *this;
}

SequencePartial::Builder& SequencePartial::Builder::clear_rangeManager() {
    SequencePartial* fields = static_cast<Sequence*>(object_.get());
    fields->rangeManager_.reset();
    fields->hasBits_ &= ~bitmask_rangeManager;
    return *this;
}

SequencePartial::Builder& SequencePartial::Builder::set_subsequenceDescriptor(const DescriptorSPtr& value) {
    SequencePartial* fields = static_cast<Sequence*>(object_.get());
    fields->subsequenceDescriptor_ = value;
    fields->hasBits_ |= bitmask_subsequenceDescriptor;
    return *this;
}

SequencePartial::Builder& SequencePartial::Builder::clear_subsequenceDescriptor() {
    SequencePartial* fields = static_cast<Sequence*>(object_.get());
    fields->subsequenceDescriptor_.reset();
    fields->hasBits_ &= ~bitmask_subsequenceDescriptor;
    return *this;
}

[[maybe_unused]] bool g_init_Sequence =
    ObjectFactory::registerCloneFunction(SequencePartial::staticInprocId(), &SequencePartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SequencePartial::staticInprocId());

} // namespace orvek
