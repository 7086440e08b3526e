/*
 * Names an attribute by prefix and local name, with the order that an ordered set needs and a hash
 * for unordered containers. It has the same shape as AttributeId but converts neither to nor from
 * it, so the two cannot be mixed by accident. Equality, order and hash rest on the same two
 * strings and have to change together.
 */
#ifndef DOVETEL_CORE_XML_PRIMITIVE_NAMESPACED_ATTRIBUTE_H
#define DOVETEL_CORE_XML_PRIMITIVE_NAMESPACED_ATTRIBUTE_H

// An attribute named by prefix and local name, kept in ordered sets.

#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/hash_combine.h"
#include "core/xml/primitive/namespace_name.h"

namespace xml {

class NamespacedAttribute {
public:
    NamespacedAttribute() = default;
    NamespacedAttribute(NamespaceName prefix, AttributeName name)
        : prefix_(std::move(prefix)), name_(std::move(name)) {}
    // Null strings give nil and the empty name.
    NamespacedAttribute(const xmlChar* prefix, const xmlChar* name) : prefix_(prefix), name_(name) {}

    const NamespaceName& namespaceName() const { return prefix_; }
    const AttributeName& attributeName() const { return name_; }

    friend bool operator==(const NamespacedAttribute& a, const NamespacedAttribute& b) {
        return a.prefix_ == b.prefix_ && a.name_ == b.name_;
    }
    friend bool operator!=(const NamespacedAttribute& a, const NamespacedAttribute& b) { return !(a == b); }
    friend bool operator<(const NamespacedAttribute& a, const NamespacedAttribute& b) {
        // Two attributes of which neither is less than the other are equal under operator== too,
        // so an ordered set drops exactly the true duplicates. Iteration gives the attributes
        // without a prefix first, then each prefix's names together.
        return a.prefix_ < b.prefix_ || (a.prefix_ == b.prefix_ && a.name_ < b.name_);
    }

private:
    NamespaceName prefix_;
    AttributeName name_;
};

inline std::size_t hash_value(const NamespacedAttribute& attribute) {
    return detail::hashCombine(hash_value(attribute.namespaceName()), hash_value(attribute.attributeName()));
}

} // namespace xml

namespace std {
template <>
struct hash<xml::NamespacedAttribute> {
    size_t operator()(const xml::NamespacedAttribute& attribute) const { return xml::hash_value(attribute); }
};
} // namespace std

#endif
