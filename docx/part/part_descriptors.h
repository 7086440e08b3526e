#ifndef DOVETEL_DOCX_PART_PART_DESCRIPTORS_H
#define DOVETEL_DOCX_PART_PART_DESCRIPTORS_H

// Descriptors of a handler that serves more than one part path: one per
// type and path from the merge's descriptor manager, so the three inputs'
// handlers of one part share them while parts of one kind at other paths
// never answer for each other.

#include "orvek/descriptor/descriptor.h"
#include "orvek/descriptor/descriptor_manager.h"

#include <string>

namespace docx {

// Without a manager (a document outside a merge) the descriptor is the
// handler's own.
inline orvek::DescriptorSPtr partDescriptor(const orvek::DescriptorManagerSPtr& manager,
                                            const orvek::DescriptorPrefixSPtr& prefix,
                                            const orvek::DescriptorTypeSPtr& type, const std::string& path) {
    if (manager)
        return manager->getDescriptor(prefix, type, path);
    return orvek::DescriptorFactory::create(prefix->value() + " - " + type->value() + "@" + path);
}

} // namespace docx

#endif
