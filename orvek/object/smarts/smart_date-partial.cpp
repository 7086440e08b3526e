#include "orvek/object/smarts/smart_date-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/smarts/smart_date.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SmartDatePartial, SmartDate, "orvek.object.smarts.SmartDate")
ORVEK_BUILDER_DEFINITIONS(SmartDatePartial, SmartDate, ObjectPartial)

SmartDatePartial::Builder::Builder() : ObjectPartial::Builder(new SmartDate()) {}

SmartDatePartial::Builder& SmartDatePartial::Builder::set_type(const EType& value) {
    SmartDatePartial* fields = static_cast<SmartDate*>(object_.get());
    fields->type_ = value;
    fields->hasBits_ |= bitmask_type;
    return *this;
}

SmartDatePartial::Builder& SmartDatePartial::Builder::clear_type() {
    SmartDatePartial* fields = static_cast<SmartDate*>(object_.get());
    fields->type_ = EType();
    fields->hasBits_ &= ~bitmask_type;
    return *this;
}

SmartDatePartial::Builder& SmartDatePartial::Builder::set_value(const boost::posix_time::ptime& value) {
    SmartDatePartial* fields = static_cast<SmartDate*>(object_.get());
    fields->value_ = value;
    fields->hasBits_ |= bitmask_value;
    return *this;
}

SmartDatePartial::Builder& SmartDatePartial::Builder::clear_value() {
    SmartDatePartial* fields = static_cast<SmartDate*>(object_.get());
    fields->value_ = boost::posix_time::ptime();
    fields->hasBits_ &= ~bitmask_value;
    return *this;
}

[[maybe_unused]] bool g_init_SmartDate =
    ObjectFactory::registerCloneFunction(SmartDatePartial::staticInprocId(), &SmartDatePartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SmartDatePartial::staticInprocId());

} // namespace orvek
