/*
 * Collects element names either from a whole-tree walk or one record call at a time, then answers
 * whether given names occur.
 */
#include "docx/part/element_names.h"

#include "core/xml/xml_element.h"

#include <cstdint>

namespace docx {

ElementNames::ElementNames(xmlNode* root) {
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        record(node);
}

void ElementNames::record(const xmlNode* node) {
    if (node->type != XML_ELEMENT_NODE || !node->name)
        return;
    // A slot collision costs only a lookup in seen_; equal text at another address is caught by
    // names_.
    const xmlChar*& slot = recent_[(reinterpret_cast<std::uintptr_t>(node->name) >> 3) % 64];
    if (slot == node->name)
        return;
    slot = node->name;
    if (seen_.insert(node->name).second)
        names_.insert(reinterpret_cast<const char*>(node->name));
}

bool ElementNames::holdsAny(std::initializer_list<const char*> names) const {
    for (const char* name : names)
        if (names_.count(name))
            return true;
    return false;
}

bool ElementNames::holdsAny(const std::unordered_set<std::string>& names) const {
    // Walks the smaller set and probes the larger: 3 names against 200 take at most 3 lookups.
    const std::unordered_set<std::string>& smaller = names.size() < names_.size() ? names : names_;
    const std::unordered_set<std::string>& larger = &smaller == &names ? names_ : names;
    for (const std::string& name : smaller)
        if (larger.count(name))
            return true;
    return false;
}

void ElementNames::add(std::initializer_list<const char*> names) {
    for (const char* name : names)
        names_.insert(name);
}

} // namespace docx
