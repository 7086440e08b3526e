#ifndef DOVETEL_ORVEK_DESCRIPTOR_DESCRIPTOR_TYPE_H
#define DOVETEL_ORVEK_DESCRIPTOR_DESCRIPTOR_TYPE_H

#include <boost/shared_ptr.hpp>

#include <string>

namespace orvek {

// The role within a document part that a managed descriptor names (for
// example "group" or "latentStyle"); part of the descriptor's key.
class DescriptorType {
public:
    explicit DescriptorType(const std::string& value) : value_(value) {}
    const std::string& value() const { return value_; }

private:
    std::string value_;
};

typedef boost::shared_ptr<DescriptorType> DescriptorTypeSPtr;

} // namespace orvek

#endif
