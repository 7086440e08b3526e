#ifndef DOVETEL_ORVEK_OBJECT_SET_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SET_PARTIAL_H

// Generated layer of sets: the kind, the uniqueness, the properties and the
// items.

#include "orvek/object/blob.h"

#include <vector>

namespace orvek {

class Set;
typedef boost::shared_ptr<Set> SetSPtr;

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

    static const std::uint32_t bitmask_type = 0x1u;
    static const std::uint32_t bitmask_uniqueness = 0x2u;
    static const std::uint32_t bitmask_properties = 0x4u;
    static const std::uint32_t bitmask_values = 0x8u;

    const EType& type() const { return type_; }
    bool exist_type() const { return (hasBits_ & bitmask_type) != 0; }

    const EUniqueness& uniqueness() const { return uniqueness_; }
    bool exist_uniqueness() const { return (hasBits_ & bitmask_uniqueness) != 0; }
    static EUniqueness default_uniqueness() { return EUniqueness::single(); }

    const EProperties& properties() const { return properties_; }
    bool exist_properties() const { return (hasBits_ & bitmask_properties) != 0; }

    // The items; their order only matters to a classification.
    const std::vector<BlobSPtr>& values() const { return values_; }
    bool exist_values() const { return (hasBits_ & bitmask_values) != 0; }

protected:
    SetPartial() = default;
    SetPartial(const SetPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    EType type_;
    EUniqueness uniqueness_ = EUniqueness::single();
    EProperties properties_;
    std::vector<BlobSPtr> values_;
};

class SetPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(Set, SetSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_type(const EType& value);
    Builder& clear_type();
    Builder& set_uniqueness(const EUniqueness& value);
    Builder& reset_uniqueness();
    Builder& set_properties(const EProperties& value);
    Builder& clear_properties();
    Builder& set_values(const std::vector<BlobSPtr>& value);
    std::vector<BlobSPtr>* mutable_values();
    Builder& erase_values();
};

} // namespace orvek

#endif
