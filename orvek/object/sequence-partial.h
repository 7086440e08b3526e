#ifndef DOVETEL_ORVEK_OBJECT_SEQUENCE_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SEQUENCE_PARTIAL_H

// Generated layer of sequences: the items in order, the properties, the
// ranges of items merged as one and the descriptor of sub-sequences.

#include "orvek/object/object.h"

#include <vector>

namespace orvek {

class Blob;
class Sequence;
class RangeManager;
typedef boost::shared_ptr<Blob> BlobSPtr;
typedef boost::shared_ptr<Sequence> SequenceSPtr;
typedef boost::shared_ptr<RangeManager> RangeManagerSPtr;

class SequencePartial : public Object {
    ORVEK_PARTIAL_DECLARATIONS(Sequence, SequenceSPtr)

public:
    // Bit set of sequence properties.
    class EProperties {
        ORVEK_ENUM_VALUE(EProperties)
    public:
        // Every merged item keeps the items of the versions it stands for.
        static constexpr EProperties trackable() { return EProperties(1); }

        bool has(const EProperties& flag) const { return (value() & flag.value()) != 0; }
    };

    class Builder;

    static const std::uint32_t bitmask_values = 0x1u;
    static const std::uint32_t bitmask_properties = 0x2u;
    static const std::uint32_t bitmask_rangeManager = 0x4u;
    static const std::uint32_t bitmask_subsequenceDescriptor = 0x8u;

    const std::vector<BlobSPtr>& values() const { return values_; }
    bool exist_values() const { return (hasBits_ & bitmask_values) != 0; }
    const EProperties& properties() const { return properties_; }
    bool exist_properties() const { return (hasBits_ & bitmask_properties) != 0; }
    // Runs of items the merge treats as one item; may be null.
    const RangeManagerSPtr& rangeManager() const { return rangeManager_; }
    bool exist_rangeManager() const { return (hasBits_ & bitmask_rangeManager) != 0; }
    // Given to the sub-sequences made from this sequence; null: no detailed merge.
    const DescriptorSPtr& subsequenceDescriptor() const { return subsequenceDescriptor_; }
    bool exist_subsequenceDescriptor() const { return (hasBits_ & bitmask_subsequenceDescriptor) != 0; }

protected:
    SequencePartial() = default;
    SequencePartial(const SequencePartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    std::vector<BlobSPtr> values_;
    EProperties properties_;
    RangeManagerSPtr rangeManager_;
    DescriptorSPtr subsequenceDescriptor_;
};

class SequencePartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    // Starts on a clone that shares the items, the range manager and the descriptors.
    ORVEK_BUILDER_DECLARATIONS(Sequence, SequenceSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_values(const std::vector<BlobSPtr>& value);
    std::vector<BlobSPtr>* mutable_values();
    Builder& erase_values();
    Builder& set_properties(const EProperties& value);
    Builder& reset_properties();
    Builder& set_rangeManager(const RangeManagerSPtr& value);
    Builder& clear_rangeManager();
    Builder& set_subsequenceDescriptor(const DescriptorSPtr& value);
    Builder& clear_subsequenceDescriptor();
};

} // namespace orvek

#endif
