#include "orvek/object/smarts/smart_number-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/smarts/smart_number.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SmartNumberPartial, SmartNumber, "orvek.object.smarts.SmartNumber")
ORVEK_BUILDER_DEFINITIONS(SmartNumberPartial, SmartNumber, ObjectPartial)

SmartNumberPartial::Builder::Builder() : ObjectPartial::Builder(new SmartNumber()) {}

SmartNumberPartial::Builder& SmartNumberPartial::Builder::set_type(const EType& value) {
    SmartNumberPartial* fields = static_cast<SmartNumber*>(object_.get());
    fields->type_ = value;
    fields->hasBits_ |= bitmask_type;
    return *this;
}

SmartNumberPartial::Builder& SmartNumberPartial::Builder::clear_type() {
    SmartNumberPartial* fields = static_cast<SmartNumber*>(object_.get());
    fields->type_ = EType();
    fields->hasBits_ &= ~bitmask_type;
    return *this;
}

SmartNumberPartial::Builder& SmartNumberPartial::Builder::set_value(long long value) {
    SmartNumberPartial* fields = static_cast<SmartNumber*>(object_.get());
    fields->value_ = value;
    fields->hasBits_ |= bitmask_value;
    return *this;
}

SmartNumberPartial::Builder& SmartNumberPartial::Builder::clear_value() {
    SmartNumberPartial* fields = static_cast<SmartNumber*>(object_.get());
    fields->value_ = 0;
    fields->hasBits_ &= ~bitmask_value;
    return *this;
}

[[maybe_unused]] bool g_init_SmartNumber =
    ObjectFactory::registerCloneFunction(SmartNumberPartial::staticInprocId(), &SmartNumberPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SmartNumberPartial::staticInprocId());

} // namespace orvek
