#ifndef DOVETEL_ORVEK_DESCRIPTOR_DESCRIPTOR_MANAGER_H
#define DOVETEL_ORVEK_DESCRIPTOR_DESCRIPTOR_MANAGER_H

// Descriptors for roles that belong to one part of a document: the three
// documents of a merge share one manager, so the same role in the same part
// gets the same descriptor object in every input.

#include "orvek/descriptor/descriptor.h"
#include "orvek/descriptor/descriptor_prefix.h"
#include "orvek/descriptor/descriptor_type.h"

#include <boost/thread/mutex.hpp>

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvek {

class DescriptorManager {
public:
    DescriptorManager() = default;
    DescriptorManager(const DescriptorManager&) = delete;
    DescriptorManager& operator=(const DescriptorManager&) = delete;

    // The descriptor keyed by the type's text and the name, made on first
    // use with the text "<prefix> - <type>@<name>". The prefix is not part
    // of the key: a later call with another prefix gets the first descriptor.
    DescriptorSPtr getDescriptor(const DescriptorPrefixSPtr& prefix, const DescriptorTypeSPtr& type,
                                 const std::string& name);
    // The descriptors of `count` types for one name, as getDescriptor gives
    // them, under one lock.
    void getDescriptors(const DescriptorPrefixSPtr& prefix, const DescriptorTypeSPtr* const* types, std::size_t count,
                        const std::string& name, DescriptorSPtr* const* out);

private:
    // The descriptors of one name, by type; a part's handler has a few.
    struct Typed {
        DescriptorTypeSPtr type;
        DescriptorSPtr descriptor;
    };
    typedef std::vector<Typed> ByType;

    static const DescriptorSPtr& find(ByType& byType, const DescriptorPrefixSPtr& prefix,
                                      const DescriptorTypeSPtr& type, const std::string& name);

    boost::mutex mutex_;
    std::unordered_map<std::string, ByType> descriptors_;
};

typedef boost::shared_ptr<DescriptorManager> DescriptorManagerSPtr;

} // namespace orvek

#endif
