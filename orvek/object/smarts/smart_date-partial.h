#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_DATE_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_DATE_PARTIAL_H

// Field layer of smart dates: the rule and the date.

#include "orvek/object/object.h"

#include <boost/date_time/posix_time/ptime.hpp>

namespace orvek {

class SmartDate;
typedef boost::shared_ptr<SmartDate> SmartDateSPtr;

#define ORVEK_SMART_DATE_FIELDS(X)             \
    X(FIELD, EType, type, )                    \
    /* Not-a-date-time until set. */          \
    X(FIELD, boost::posix_time::ptime, value, )

class SmartDatePartial : public Object {
    ORVEK_PARTIAL_DECLARATIONS(SmartDate, SmartDateSPtr)

public:
    // The merge rule; 0 names none and fails every merge.
    class EType {
        ORVEK_ENUM_VALUE(EType)
    public:
        // The later of the legs' dates.
        static constexpr EType last() { return EType(1); }
        // The date of the merge run.
        static constexpr EType creditLast() { return EType(2); }
        // The earliest of the dates.
        static constexpr EType earliest() { return EType(3); }
    };

    class Builder;

protected:
    SmartDatePartial() = default;
    SmartDatePartial(const SmartDatePartial&) = default;

    ORVEK_FIELDS(ORVEK_SMART_DATE_FIELDS)
};

class SmartDatePartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(SmartDate, SmartDateSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(SmartDatePartial, ORVEK_SMART_DATE_FIELDS)
};

} // namespace orvek

#endif
