#include "orvek/object/smarts/smart_object-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/smarts/smart_object.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SmartObjectPartial, SmartObject, "orvek.object.smarts.SmartObject")
ORVEK_BUILDER_DEFINITIONS(SmartObjectPartial, SmartObject, ObjectPartial)

SmartObjectPartial::Builder::Builder() : ObjectPartial::Builder(new SmartObject()) {}

SmartObjectPartial::Builder& SmartObjectPartial::Builder::set_type(const EType& value) {
    SmartObjectPartial* fields = static_cast<SmartObject*>(object_.get());
    fields->type_ = value;
    fields->hasBits_ |= bitmask_type;
    return *this;
}

SmartObjectPartial::Builder& SmartObjectPartial::Builder::clear_type() {
    SmartObjectPartial* fields = static_cast<SmartObject*>(object_.get());
    fields->type_ = EType();
    fields->hasBits_ &= ~bitmask_type;
    return *this;
}

SmartObjectPartial::Builder& SmartObjectPartial::Builder::set_timestamp(const boost::posix_time::ptime& value) {
    SmartObjectPartial* fields = static_cast<SmartObject*>(object_.get());
    fields->timestamp_ = value;
    fields->hasBits_ |= bitmask_timestamp;
    return *this;
}

SmartObjectPartial::Builder& SmartObjectPartial::Builder::clear_timestamp() {
    SmartObjectPartial* fields = static_cast<SmartObject*>(object_.get());
    fields->timestamp_ = boost::posix_time::ptime();
    fields->hasBits_ &= ~bitmask_timestamp;
    return *this;
}

SmartObjectPartial::Builder& SmartObjectPartial::Builder::set_object(const ObjectSPtr& value) {
    SmartObjectPartial* fields = static_cast<SmartObject*>(object_.get());
    fields->object_ = value;
    fields->hasBits_ |= bitmask_object;
    return *this;
}

SmartObjectPartial::Builder& SmartObjectPartial::Builder::clear_object() {
    SmartObjectPartial* fields = static_cast<SmartObject*>(object_.get());
    fields->object_ = ObjectSPtr();
    fields->hasBits_ &= ~bitmask_object;
    return *this;
}

[[maybe_unused]] bool g_init_SmartObject =
    ObjectFactory::registerCloneFunction(SmartObjectPartial::staticInprocId(), &SmartObjectPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SmartObjectPartial::staticInprocId());

} // namespace orvek
