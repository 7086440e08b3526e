#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_NUMBER_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_NUMBER_PARTIAL_H

// Generated layer of smart numbers: the rule and the value.

#include "orvek/object/object.h"

namespace orvek {

class SmartNumber;
typedef boost::shared_ptr<SmartNumber> SmartNumberSPtr;

class SmartNumberPartial : public Object {
    ORVEK_PARTIAL_DECLARATIONS(SmartNumber, SmartNumberSPtr)

public:
    // The merge rule; 0 names none and fails every merge.
    class EType {
        ORVEK_ENUM_VALUE(EType)
    public:
        // A revision count: counted on past the base and both legs.
        static constexpr EType creditRevision() { return EType(2); }
        // The larger of the legs' values.
        static constexpr EType maximal() { return EType(4); }
    };

    class Builder;

    static const std::uint32_t bitmask_type = 0x1u;
    static const std::uint32_t bitmask_value = 0x2u;

    const EType& type() const { return type_; }
    bool exist_type() const { return (hasBits_ & bitmask_type) != 0; }
    // Always set by builders.
    long long value() const { return value_; }
    bool exist_value() const { return (hasBits_ & bitmask_value) != 0; }

protected:
    SmartNumberPartial() = default;
    SmartNumberPartial(const SmartNumberPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    EType type_;
    long long value_ = 0;
};

class SmartNumberPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(SmartNumber, SmartNumberSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_type(const EType& value);
    Builder& clear_type();
    Builder& set_value(long long value);
    Builder& clear_value();
};

} // namespace orvek

#endif
