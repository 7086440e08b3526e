/*
 * Hands out one shared descriptor for each pair of name and type text. Both public methods take
 * the lock, pick the list of the name and leave the search or creation to find, which relies on
 * its caller holding the lock.
 */
#include "orvek/descriptor/descriptor_manager.h"

#include <boost/thread/lock_guard.hpp>

#include <cassert>

namespace orvek {

const DescriptorSPtr& DescriptorManager::find(ByType& byType, const DescriptorPrefixSPtr& prefix,
                                              const DescriptorTypeSPtr& type, const std::string& name) {
    assert(prefix && type && "a managed descriptor needs a prefix and a type");
    for (const Typed& typed : byType) {
        // Equal pointers spare the text comparison; two type objects with the same text still
        // share a descriptor.
        if (typed.type == type || typed.type->value() == type->value())
            return typed.descriptor;
    }
    // Growing the vector can move its elements, so callers copy the returned reference before the
    // next find.
    byType.push_back({type, DescriptorFactory::create(prefix->value() + " - " + type->value() + "@" + name)});
    return byType.back().descriptor;
}

DescriptorSPtr DescriptorManager::getDescriptor(const DescriptorPrefixSPtr& prefix, const DescriptorTypeSPtr& type,
                                                const std::string& name) {
    boost::lock_guard<boost::mutex> lock(mutex_);
    return find(descriptors_[name], prefix, type, name);
}

void DescriptorManager::getDescriptors(const DescriptorPrefixSPtr& prefix, const DescriptorTypeSPtr* const* types,
                                       std::size_t count, const std::string& name, DescriptorSPtr* const* out) {
    boost::lock_guard<boost::mutex> lock(mutex_);
    ByType& byType = descriptors_[name];
    for (std::size_t i = 0; i < count; ++i)
        *out[i] = find(byType, prefix, *types[i], name);
}

} // namespace orvek
