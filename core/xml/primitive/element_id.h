/*
 * Joins an element's prefix and local name into one comparable, hashable value. It is a type apart
 * from AttributeId, with no conversion between them, so an attribute's identity cannot be used to
 * look up an element. Matching goes by prefix alone, so it is meaningful only where prefixes are
 * used consistently.
 */
#ifndef DOVETEL_CORE_XML_PRIMITIVE_ELEMENT_ID_H
#define DOVETEL_CORE_XML_PRIMITIVE_ELEMENT_ID_H

// The identity of an element: its namespace prefix and local name.

#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/hash_combine.h"
#include "core/xml/primitive/namespace_name.h"

namespace xml {

class ElementId {
public:
    ElementId() = default;
    ElementId(NamespaceName prefix, ElementName name) : prefix_(std::move(prefix)), name_(std::move(name)) {}
    // Null strings give nil and the empty name.
    ElementId(const xmlChar* prefix, const xmlChar* name) : prefix_(prefix), name_(name) {}

    const NamespaceName& namespaceName() const { return prefix_; }
    const ElementName& elementName() const { return name_; }

    friend bool operator==(const ElementId& a, const ElementId& b) {
        return a.prefix_ == b.prefix_ && a.name_ == b.name_;
    }
    friend bool operator!=(const ElementId& a, const ElementId& b) { return !(a == b); }
    friend bool operator<(const ElementId& a, const ElementId& b) {
        // Compares as a pair, prefix first: a:z comes before b:a because the name is read only
        // when the prefixes are equal.
        return a.prefix_ < b.prefix_ || (a.prefix_ == b.prefix_ && a.name_ < b.name_);
    }

private:
    NamespaceName prefix_;
    ElementName name_;
};

inline std::size_t hash_value(const ElementId& id) {
    // Must go on using just the fields operator== compares, or equal ids could land in different
    // buckets.
    return detail::hashCombine(hash_value(id.namespaceName()), hash_value(id.elementName()));
}

} // namespace xml

namespace std {
template <>
struct hash<xml::ElementId> {
    size_t operator()(const xml::ElementId& id) const { return xml::hash_value(id); }
};
} // namespace std

#endif
