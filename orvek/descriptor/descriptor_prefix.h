#ifndef DOVETEL_ORVEK_DESCRIPTOR_DESCRIPTOR_PREFIX_H
#define DOVETEL_ORVEK_DESCRIPTOR_DESCRIPTOR_PREFIX_H

#include <boost/shared_ptr.hpp>

#include <string>

namespace orvek {

// The first part of a managed descriptor's text: the kind of document part
// that asks (for example "docx word styles").
class DescriptorPrefix {
public:
    explicit DescriptorPrefix(const std::string& value) : value_(value) {}
    const std::string& value() const { return value_; }

private:
    std::string value_;
};

typedef boost::shared_ptr<DescriptorPrefix> DescriptorPrefixSPtr;

} // namespace orvek

#endif
