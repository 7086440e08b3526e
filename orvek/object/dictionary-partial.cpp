#include "orvek/object/dictionary-partial.h"

#include "orvek/object/dictionary.h"
#include "orvek/object/object_factory.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(DictionaryPartial, Dictionary, "orvek.object.Dictionary")
ORVEK_BUILDER_DEFINITIONS(DictionaryPartial, Dictionary, ObjectPartial)

DictionaryPartial::Builder::Builder() : ObjectPartial::Builder(new Dictionary()) {}

DictionaryPartial::Builder& DictionaryPartial::Builder::set_type(const EType& value) {
    DictionaryPartial* fields = static_cast<Dictionary*>(object_.get());
    fields->type_ = value;
    fields->hasBits_ |= bitmask_type;
    return *this;
}

DictionaryPartial::Builder& DictionaryPartial::Builder::reset_type() {
    DictionaryPartial* fields = static_cast<Dictionary*>(object_.get());
    fields->type_ = default_type();
    fields->hasBits_ &= ~bitmask_type;
    return *this;
}

DictionaryPartial::Builder& DictionaryPartial::Builder::set_pairs(const std::vector<DictionaryPairSPtr>& value) {
    DictionaryPartial* fields = static_cast<Dictionary*>(object_.get());
    fields->pairs_ = value;
    fields->hasBits_ |= bitmask_pairs;
    return *this;
}

std::vector<DictionaryPairSPtr>* DictionaryPartial::Builder::mutable_pairs() {
    DictionaryPartial* fields = static_cast<Dictionary*>(object_.get());
    fields->hasBits_ |= bitmask_pairs;
    return &fields->pairs_;
}

DictionaryPartial::Builder& DictionaryPartial::Builder::erase_pairs() {
    DictionaryPartial* fields = static_cast<Dictionary*>(object_.get());
    fields->pairs_.clear();
    fields->hasBits_ &= ~bitmask_pairs;
    return *this;
}

DictionaryPartial::Builder& DictionaryPartial::Builder::set_dependencyManager(const DependencyManagerSPtr& value) {
    DictionaryPartial* fields = static_cast<Dictionary*>(object_.get());
    fields->dependencyManager_ = value;
    fields->hasBits_ |= bitmask_dependencyManager;
    return *this;
}

DictionaryPartial::Builder& DictionaryPartial::Builder::clear_dependencyManager() {
    DictionaryPartial* fields = static_cast<Dictionary*>(object_.get());
    fields->dependencyManager_.reset();
    fields->hasBits_ &= ~bitmask_dependencyManager;
    return *this;
}

[[maybe_unused]] bool g_init_Dictionary =
    ObjectFactory::registerCloneFunction(DictionaryPartial::staticInprocId(), &DictionaryPartial::clone) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), DictionaryPartial::staticInprocId());

} // namespace orvek
