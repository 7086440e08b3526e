#include "orvek/object/smarts/smart_plain_text-partial.h"

#include "orvek/object/object_factory.h"
#include "orvek/object/smarts/smart_plain_text.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(SmartPlainTextPartial, SmartPlainText, "orvek.object.smarts.SmartPlainText")
ORVEK_BUILDER_DEFINITIONS(SmartPlainTextPartial, SmartPlainText, ObjectPartial)

SmartPlainTextPartial::Builder::Builder() : ObjectPartial::Builder(new SmartPlainText()) {}

SmartPlainTextPartial::Builder& SmartPlainTextPartial::Builder::set_type(const EType& value) {
    SmartPlainTextPartial* fields = static_cast<SmartPlainText*>(object_.get());
    fields->type_ = value;
    fields->hasBits_ |= bitmask_type;
    return *this;
}

SmartPlainTextPartial::Builder& SmartPlainTextPartial::Builder::clear_type() {
    SmartPlainTextPartial* fields = static_cast<SmartPlainText*>(object_.get());
    fields->type_ = EType();
    fields->hasBits_ &= ~bitmask_type;
    return *this;
}

SmartPlainTextPartial::Builder& SmartPlainTextPartial::Builder::set_text(const std::string& value) {
    SmartPlainTextPartial* fields = static_cast<SmartPlainText*>(object_.get());
    fields->text_ = value;
    fields->hasBits_ |= bitmask_text;
    return *this;
}

SmartPlainTextPartial::Builder& SmartPlainTextPartial::Builder::clear_text() {
    SmartPlainTextPartial* fields = static_cast<SmartPlainText*>(object_.get());
    fields->text_ = std::string();
    fields->hasBits_ &= ~bitmask_text;
    return *this;
}

SmartPlainTextPartial::Builder& SmartPlainTextPartial::Builder::set_delimiter(const std::string& value) {
    SmartPlainTextPartial* fields = static_cast<SmartPlainText*>(object_.get());
    fields->delimiter_ = value;
    fields->hasBits_ |= bitmask_delimiter;
    return *this;
}

SmartPlainTextPartial::Builder& SmartPlainTextPartial::Builder::reset_delimiter() {
    SmartPlainTextPartial* fields = static_cast<SmartPlainText*>(object_.get());
    fields->delimiter_ = default_delimiter();
    fields->hasBits_ &= ~bitmask_delimiter;
    return *this;
}

SmartPlainTextPartial::Builder& SmartPlainTextPartial::Builder::set_parameter(const std::string& value) {
    SmartPlainTextPartial* fields = static_cast<SmartPlainText*>(object_.get());
    fields->parameter_ = value;
    fields->hasBits_ |= bitmask_parameter;
    return *this;
}

SmartPlainTextPartial::Builder& SmartPlainTextPartial::Builder::clear_parameter() {
    SmartPlainTextPartial* fields = static_cast<SmartPlainText*>(object_.get());
    fields->parameter_ = std::string();
    fields->hasBits_ &= ~bitmask_parameter;
    return *this;
}

[[maybe_unused]] bool g_init_SmartPlainText =
    ObjectFactory::registerCloneFunction(SmartPlainTextPartial::staticInprocId(), &SmartPlainTextPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), SmartPlainTextPartial::staticInprocId());

} // namespace orvek
