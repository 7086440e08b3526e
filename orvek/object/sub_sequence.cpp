/*
 * Implements the builder of a stretch of a sequence and registers the type with the object
 * factory. The setters write straight into the object under construction and mark the field as
 * present. They do not check the indexes against each other or against the sequence.
 */
#include "orvek/object/sub_sequence.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SubSequence, SubSequence, "orvek.object.SubSequence")
ORVEK_BUILDER_DEFINITIONS(SubSequence, SubSequence, ObjectPartial)

SubSequence::Builder::Builder() : ObjectPartial::Builder(new SubSequence()) {}

SubSequence::Builder& SubSequence::Builder::set_sequence(const SequenceSPtr& value) {
    // The cast holds because the builder's constructor starts from a new SubSequence.
    SubSequence* fields = static_cast<SubSequence*>(object_.get());
    fields->sequence_ = value;
    fields->hasBits_ |= bitmask_sequence;
    return *this;
}

SubSequence::Builder& SubSequence::Builder::set_fromIndex(std::size_t value) {
    SubSequence* fields = static_cast<SubSequence*>(object_.get());
    fields->fromIndex_ = value;
    // The bit tells an index set to 0 from one never set; with all three fields set, hasBits_ is
    // 0x1 | 0x2 | 0x4 = 0x7.
    fields->hasBits_ |= bitmask_fromIndex;
    return *this;
}

SubSequence::Builder& SubSequence::Builder::set_toIndex(std::size_t value) {
    SubSequence* fields = static_cast<SubSequence*>(object_.get());
    fields->toIndex_ = value;
    fields->hasBits_ |= bitmask_toIndex;
    return *this;
}

[[maybe_unused]] bool g_init_SubSequence =
    ObjectFactory::registerCloneFunction(SubSequence::staticInprocId(), &SubSequence::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SubSequence::staticInprocId());

} // namespace orvek
