#ifndef DOVETEL_ORVEK_DESCRIPTOR_DESCRIPTOR_H
#define DOVETEL_ORVEK_DESCRIPTOR_DESCRIPTOR_H

// A tag naming the role of a merge object. Descriptors are compared by the
// identity of the descriptor object; the text serves messages and logs only.

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace orvek {

class Descriptor;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;

class Descriptor {
public:
    class Builder;

    static const std::uint32_t bitmask_value = 0x1u;

    const std::string& value() const { return value_; }
    bool exist_value() const { return (hasBits_ & bitmask_value) != 0; }

private:
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    std::uint32_t hasBits_ = 0;
    std::string value_;
};

class Descriptor::Builder {
public:
    Builder();
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Builder& set_value(std::string value);
    std::string* mutable_value();
    Builder& clear_value();

    // Hands the descriptor out; the builder is empty afterwards.
    DescriptorSPtr finalize();

private:
    std::unique_ptr<Descriptor> object_;
};

class DescriptorFactory {
public:
    // A new descriptor, distinct from every other, also from one of the same text.
    static DescriptorSPtr create(const std::string& text);
};

// The text of a descriptor for messages: "unknown" when there is none.
const std::string& descriptorText(const DescriptorSPtr& descriptor);

} // namespace orvek

#endif
