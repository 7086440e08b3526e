#ifndef DOVETEL_ORVEK_OBJECT_SEQUENCE_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SEQUENCE_PARTIAL_H

// Field layer of sequences: the items in order, the properties, the
// ranges of items merged as one and the descriptor of sub-sequences.

#include "orvek/object/object.h"

namespace orvek {

class Blob;
class Sequence;
class RangeManager;
typedef boost::shared_ptr<Blob> BlobSPtr;
typedef boost::shared_ptr<Sequence> SequenceSPtr;
typedef boost::shared_ptr<RangeManager> RangeManagerSPtr;

#define ORVEK_SEQUENCE_FIELDS(X)                                                  \
    X(LIST, BlobSPtr, values, )                                                   \
    X(DEFAULTED, EProperties, properties, EProperties())                          \
    /* Runs of items the merge treats as one item; may be null. */               \
    X(FIELD, RangeManagerSPtr, rangeManager, )                                    \
    /* Given to the sub-sequences made from this sequence; null: no detailed merge. */ \
    X(FIELD, DescriptorSPtr, subsequenceDescriptor, )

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

protected:
    SequencePartial() = default;
    SequencePartial(const SequencePartial&) = default;

    ORVEK_FIELDS(ORVEK_SEQUENCE_FIELDS)
};

class SequencePartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    // Starts on a clone that shares the items, the range manager and the descriptors.
    ORVEK_BUILDER_DECLARATIONS(Sequence, SequenceSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(SequencePartial, ORVEK_SEQUENCE_FIELDS)
};

} // namespace orvek

#endif
