/*
 * Keeps a prefix and its URI together as one comparable, hashable value. Both parts count for
 * identity, so one prefix bound to two URIs gives two distinct values, and a set of them does not
 * prevent a prefix from being bound twice.
 */
#ifndef DOVETEL_CORE_XML_PRIMITIVE_NAMESPACE_H
#define DOVETEL_CORE_XML_PRIMITIVE_NAMESPACE_H

// A prefix bound to a URI, as given to an XPath evaluation.

#include "core/xml/primitive/hash_combine.h"
#include "core/xml/primitive/namespace_href.h"
#include "core/xml/primitive/namespace_name.h"

namespace xml {

class Namespace {
public:
    Namespace() = default;
    Namespace(NamespaceName name, NamespaceHref href) : name_(std::move(name)), href_(std::move(href)) {}

    const NamespaceName& namespaceName() const { return name_; }
    const NamespaceHref& namespaceHref() const { return href_; }

    friend bool operator==(const Namespace& a, const Namespace& b) {
        return a.name_ == b.name_ && a.href_ == b.href_;
    }
    friend bool operator!=(const Namespace& a, const Namespace& b) { return !(a == b); }
    friend bool operator<(const Namespace& a, const Namespace& b) {
        // Groups bindings by prefix and orders them by URI within it: p bound to "a", p bound to
        // "b", then q bound to "a".
        return a.name_ < b.name_ || (a.name_ == b.name_ && a.href_ < b.href_);
    }

private:
    NamespaceName name_;
    NamespaceHref href_;
};

inline std::size_t hash_value(const Namespace& ns) {
    return detail::hashCombine(hash_value(ns.namespaceName()), hash_value(ns.namespaceHref()));
}

} // namespace xml

namespace std {
template <>
struct hash<xml::Namespace> {
    size_t operator()(const xml::Namespace& ns) const { return xml::hash_value(ns); }
};
} // namespace std

#endif
