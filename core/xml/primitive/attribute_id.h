/*
 * Joins a prefix and a local name into one value that can be a key in ordered or hashed
 * containers. Equality, order and hash read the same two strings, so equal ids hash alike. The URI
 * plays no part: two prefixes bound to one URI give different ids.
 */
#ifndef DOVETEL_CORE_XML_PRIMITIVE_ATTRIBUTE_ID_H
#define DOVETEL_CORE_XML_PRIMITIVE_ATTRIBUTE_ID_H

// The identity of an attribute: its namespace prefix and local name.

#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/hash_combine.h"
#include "core/xml/primitive/namespace_name.h"

namespace xml {

class AttributeId {
public:
    AttributeId() = default;
    AttributeId(NamespaceName prefix, AttributeName name) : prefix_(std::move(prefix)), name_(std::move(name)) {}
    // Null strings give nil and the empty name.
    AttributeId(const xmlChar* prefix, const xmlChar* name) : prefix_(prefix), name_(name) {}

    const NamespaceName& namespaceName() const { return prefix_; }
    const AttributeName& attributeName() const { return name_; }

    friend bool operator==(const AttributeId& a, const AttributeId& b) {
        return a.prefix_ == b.prefix_ && a.name_ == b.name_;
    }
    friend bool operator!=(const AttributeId& a, const AttributeId& b) { return !(a == b); }
    friend bool operator<(const AttributeId& a, const AttributeId& b) {
        // The name decides only between equal prefixes: a:z sorts before b:a, and an id with a nil
        // prefix before both.
        return a.prefix_ < b.prefix_ || (a.prefix_ == b.prefix_ && a.name_ < b.name_);
    }

private:
    NamespaceName prefix_;
    AttributeName name_;
};

inline std::size_t hash_value(const AttributeId& id) {
    // The prefix hash is the seed; hashCombine treats its arguments differently, so their order
    // matters.
    return detail::hashCombine(hash_value(id.namespaceName()), hash_value(id.attributeName()));
}

} // namespace xml

namespace std {
template <>
struct hash<xml::AttributeId> {
    size_t operator()(const xml::AttributeId& id) const { return xml::hash_value(id); }
};
} // namespace std

#endif
