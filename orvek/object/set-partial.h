#ifndef DOVETEL_ORVEK_OBJECT_SET_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SET_PARTIAL_H

// Field layer of sets: the kind, the uniqueness, the properties and the
// items.

#include "orvek/object/blob.h"

namespace orvek {

class Set;
typedef boost::shared_ptr<Set> SetSPtr;

#define ORVEK_SET_FIELDS(X)                                              \
    X(FIELD, EType, type, )                                              \
    X(DEFAULTED, EUniqueness, uniqueness, EUniqueness::single())         \
    X(FIELD, EProperties, properties, )                                  \
    /* The items; their order only matters to a classification. */      \
    X(LIST, BlobSPtr, values, )

class SetPartial : public Object {
    ORVEK_PARTIAL_DECLARATIONS(Set, SetSPtr)

public:
    // How the set merge joins the versions; 0 is no kind and fails every merge.
    class EType {
        ORVEK_ENUM_VALUE(EType)
    public:
        // The union of the legs.
        static constexpr EType consolidation() { return EType(1); }
        // The union of the base and the legs.
        static constexpr EType completeConsolidation() { return EType(2); }
        // A weighted vote of the versions, ordered by weighted positions.
        static constexpr EType classification() { return EType(4); }
    };

    class EUniqueness {
        ORVEK_ENUM_VALUE(EUniqueness)
    public:
        // A union keeps one of every group of equal items.
        static constexpr EUniqueness single() { return EUniqueness(1); }
        // A union keeps repeated equal items.
        static constexpr EUniqueness multiple() { return EUniqueness(2); }
    };

    // Bit set of set properties.
    class EProperties {
        ORVEK_ENUM_VALUE(EProperties)
    public:
        // Each merged item records the equal items it stands for.
        static constexpr EProperties trackable() { return EProperties(1); }

        bool has(const EProperties& flag) const { return (value() & flag.value()) != 0; }
    };

    class Builder;

protected:
    SetPartial() = default;
    SetPartial(const SetPartial&) = default;

    ORVEK_FIELDS(ORVEK_SET_FIELDS)
};

class SetPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(Set, SetSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(SetPartial, ORVEK_SET_FIELDS)
};

} // namespace orvek

#endif
