#ifndef DOVETEL_ORVEK_OBJECT_SMARTS_SMART_OBJECT_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_SMARTS_SMART_OBJECT_PARTIAL_H

// Generated layer of smart objects: the rule, an optional time stamp and the
// wrapped object.

#include "orvek/object/object.h"

#include <boost/date_time/posix_time/ptime.hpp>

namespace orvek {

class SmartObject;
typedef boost::shared_ptr<SmartObject> SmartObjectSPtr;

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

    static const std::uint32_t bitmask_type = 0x1u;
    static const std::uint32_t bitmask_timestamp = 0x2u;
    static const std::uint32_t bitmask_object = 0x4u;

    const EType& type() const { return type_; }
    bool exist_type() const { return (hasBits_ & bitmask_type) != 0; }
    // Optional; not-a-date-time until set.
    const boost::posix_time::ptime& timestamp() const { return timestamp_; }
    bool exist_timestamp() const { return (hasBits_ & bitmask_timestamp) != 0; }
    // May be null; shared, never copied.
    const ObjectSPtr& object() const { return object_; }
    bool exist_object() const { return (hasBits_ & bitmask_object) != 0; }

protected:
    SmartObjectPartial() = default;
    SmartObjectPartial(const SmartObjectPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    EType type_;
    boost::posix_time::ptime timestamp_;
    ObjectSPtr object_;
};

class SmartObjectPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(SmartObject, SmartObjectSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_type(const EType& value);
    Builder& clear_type();
    Builder& set_timestamp(const boost::posix_time::ptime& value);
    Builder& clear_timestamp();
    Builder& set_object(const ObjectSPtr& value);
    Builder& clear_object();
};

} // namespace orvek

#endif
