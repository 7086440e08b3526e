#ifndef DOVETEL_ORVEK_OBJECT_SUB_SEQUENCE_H
#define DOVETEL_ORVEK_OBJECT_SUB_SEQUENCE_H

// A stretch of a sequence: the items fromIndex to toIndex of its values,
// both included, so never empty. The sequence merge makes one per version
// for a detailed merge of a run of changes and resolves them through the
// merge subject; the format code recognises them by their descriptor (the
// sequence's subsequence descriptor). Never merged by its own operations,
// which answer qv::notImplemented.

#include "orvek/object/object.h"

#include <cstddef>

namespace orvek {

class Sequence;
class SubSequence;
typedef boost::shared_ptr<Sequence> SequenceSPtr;
typedef boost::shared_ptr<SubSequence> SubSequenceSPtr;

class SubSequence : public Object {
    ORVEK_PARTIAL_DECLARATIONS(SubSequence, SubSequenceSPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_sequence = 0x1u;
    static const std::uint32_t bitmask_fromIndex = 0x2u;
    static const std::uint32_t bitmask_toIndex = 0x4u;

    const SequenceSPtr& sequence() const { return sequence_; }
    bool exist_sequence() const { return (hasBits_ & bitmask_sequence) != 0; }
    // Indexes into sequence()->values(); read them only when set.
    std::size_t fromIndex() const { return fromIndex_; }
    bool exist_fromIndex() const { return (hasBits_ & bitmask_fromIndex) != 0; }
    std::size_t toIndex() const { return toIndex_; }
    bool exist_toIndex() const { return (hasBits_ & bitmask_toIndex) != 0; }

protected:
    SubSequence() = default;
    SubSequence(const SubSequence&) = default;

private:
    std::uint32_t hasBits_ = 0;
    SequenceSPtr sequence_;
    std::size_t fromIndex_ = 0;
    std::size_t toIndex_ = 0;
};

class SubSequence::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(SubSequence, SubSequenceSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_sequence(const SequenceSPtr& value);
    Builder& set_fromIndex(std::size_t value);
    Builder& set_toIndex(std::size_t value);
};

} // namespace orvek

#endif
