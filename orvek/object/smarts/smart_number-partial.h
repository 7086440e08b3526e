#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_NUMBER_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_NUMBER_PARTIAL_H

// Field layer of smart numbers: the rule and the value.

#include "orvek/object/object.h"

namespace orvek {

class SmartNumber;
typedef boost::shared_ptr<SmartNumber> SmartNumberSPtr;

#define ORVEK_SMART_NUMBER_FIELDS(X) \
    X(FIELD, EType, type, )          \
    /* Always set by builders. */   \
    X(FIELD, long long, value, )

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

protected:
    SmartNumberPartial() = default;
    SmartNumberPartial(const SmartNumberPartial&) = default;

    ORVEK_FIELDS(ORVEK_SMART_NUMBER_FIELDS)
};

class SmartNumberPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(SmartNumber, SmartNumberSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(SmartNumberPartial, ORVEK_SMART_NUMBER_FIELDS)
};

} // namespace orvek

#endif
