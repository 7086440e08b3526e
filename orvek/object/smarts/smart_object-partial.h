#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_OBJECT_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_OBJECT_PARTIAL_H

// Field layer of smart objects: the rule, an optional time stamp and the
// wrapped object.

#include "orvek/object/object.h"

#include <boost/date_time/posix_time/ptime.hpp>

namespace orvek {

class SmartObject;
typedef boost::shared_ptr<SmartObject> SmartObjectSPtr;

#define ORVEK_SMART_OBJECT_FIELDS(X)                  \
    X(FIELD, EType, type, )                           \
    /* Optional; not-a-date-time until set. */       \
    X(FIELD, boost::posix_time::ptime, timestamp, )   \
    /* May be null; shared, never copied. */         \
    X(FIELD, ObjectSPtr, object, )

class SmartObjectPartial : public Object {
    ORVEK_PARTIAL_DECLARATIONS(SmartObject, SmartObjectSPtr)

public:
    // The merge rule; 0 names none and fails every merge.
    class EType {
        ORVEK_ENUM_VALUE(EType)
    public:
        // The base version's object; none when no base version takes part.
        static constexpr EType base() { return EType(1); }
    };

    class Builder;

protected:
    SmartObjectPartial() = default;
    SmartObjectPartial(const SmartObjectPartial&) = default;

    ORVEK_FIELDS(ORVEK_SMART_OBJECT_FIELDS)
};

class SmartObjectPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(SmartObject, SmartObjectSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(SmartObjectPartial, ORVEK_SMART_OBJECT_FIELDS)
};

} // namespace orvek

#endif
