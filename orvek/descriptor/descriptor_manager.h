#ifndef DOVETEL_ORVEK_DESCRIPTOR_DESCRIPTOR_MANAGER_H
#define DOVETEL_ORVEK_DESCRIPTOR_DESCRIPTOR_MANAGER_H

// Descriptors for roles that belong to one part of a document: the three
// documents of a merge share one manager, so the same role in the same part
// gets the same descriptor object in every input.

#include "orvek/descriptor/descriptor.h"
#include "orvek/descriptor/descriptor_prefix.h"
#include "orvek/descriptor/descriptor_type.h"

#include <boost/thread/mutex.hpp>

#include <string>
#include <unordered_map>

namespace orvek {

class DescriptorManager {
public:
    DescriptorManager() = default;
    DescriptorManager(const DescriptorManager&) = delete;
    DescriptorManager& operator=(const DescriptorManager&) = delete;

    // The descriptor keyed by the type's text, "@" and the name, made on
    // first use with the text "<prefix> - <key>". The prefix is not part of
    // the key: a later call with another prefix gets the first descriptor.
    DescriptorSPtr getDescriptor(const DescriptorPrefixSPtr& prefix, const DescriptorTypeSPtr& type,
                                 const std::string& name);

private:
    boost::mutex mutex_;
    std::unordered_map<std::string, DescriptorSPtr> descriptors_;
};

typedef boost::shared_ptr<DescriptorManager> DescriptorManagerSPtr;

} // namespace orvek

#endif
