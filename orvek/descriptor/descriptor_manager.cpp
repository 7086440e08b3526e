#include "orvek/descriptor/descriptor_manager.h"

#include <boost/thread/lock_guard.hpp>

#include <cassert>

namespace orvek {

DescriptorSPtr DescriptorManager::getDescriptor(const DescriptorPrefixSPtr& prefix, const DescriptorTypeSPtr& type,
                                                const std::string& name) {
    assert(prefix && type && "a managed descriptor needs a prefix and a type");
    const std::string key = type->value() + "@" + name;
    boost::lock_guard<boost::mutex> lock(mutex_);
    DescriptorSPtr& slot = descriptors_[key];
    if (!slot)
        slot = DescriptorFactory::create(prefix->value() + " - " + key);
    return slot;
}

} // namespace orvek
