/*
 * Builds descriptors through a builder that owns the object until finalize hands it over; the
 * factory does this in one expression, with a new object for each call.
 */
#include "orvek/descriptor/descriptor.h"

#include <cassert>

namespace orvek {

Descriptor::Builder::Builder() : object_(new Descriptor()) {}

Descriptor::Builder::~Builder() = default;

Descriptor::Builder& Descriptor::Builder::set_value(std::string value) {
    object_->value_ = std::move(value);
    object_->hasBits_ |= bitmask_value;
    return *this;
}

// Marks the value as present at once, even if the caller never writes through the pointer.
std::string* Descriptor::Builder::mutable_value() {
    object_->hasBits_ |= bitmask_value;
    return &object_->value_;
}

Descriptor::Builder& Descriptor::Builder::clear_value() {
    object_->value_.clear();
    object_->hasBits_ &= ~bitmask_value;
    return *this;
}

DescriptorSPtr Descriptor::Builder::finalize() {
    assert(object_ && "a builder builds one descriptor");
    return DescriptorSPtr(object_.release());
}

DescriptorSPtr DescriptorFactory::create(const std::string& text) {
    return Descriptor::Builder().set_value(text).finalize();
}

const std::string& descriptorText(const DescriptorSPtr& descriptor) {
    // Static, because the function returns a reference that has to outlive the call.
    static const std::string unknown = "unknown";
    return descriptor ? descriptor->value() : unknown;
}

} // namespace orvek
