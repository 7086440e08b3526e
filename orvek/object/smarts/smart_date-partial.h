#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_DATE_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_DATE_PARTIAL_H

// Generated layer of smart dates: the rule and the date.

#include "orvek/object/object.h"

#include <boost/date_time/posix_time/ptime.hpp>

namespace orvek {

class SmartDate;
typedef boost::shared_ptr<SmartDate> SmartDateSPtr;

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

    static const std::uint32_t bitmask_type = 0x1u;
    static const std::uint32_t bitmask_value = 0x2u;

    const EType& type() const { return type_; }
    bool exist_type() const { return (hasBits_ & bitmask_type) != 0; }
    // Not-a-date-time until set.
    const boost::posix_time::ptime& value() const { return value_; }
    bool exist_value() const { return (hasBits_ & bitmask_value) != 0; }

protected:
    SmartDatePartial() = default;
    SmartDatePartial(const SmartDatePartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    EType type_;
    boost::posix_time::ptime value_;
};

class SmartDatePartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(SmartDate, SmartDateSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_type(const EType& value);
    Builder& clear_type();
    Builder& set_value(const boost::posix_time::ptime& value);
    Builder& clear_value();
};

} // namespace orvek

#endif
