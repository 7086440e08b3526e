#ifndef DOVETEL_CORE_XML_PRIMITIVE_NAMESPACE_HREF_H
#define DOVETEL_CORE_XML_PRIMITIVE_NAMESPACE_HREF_H

// A namespace URI; empty is nil.

#include "core/xml/xml_fwd.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace xml {

class NamespaceHref {
public:
    static const NamespaceHref nil;
    // The URI bound to the prefix xml by the Namespaces in XML recommendation.
    static const NamespaceHref xml;

    NamespaceHref() = default;
    explicit NamespaceHref(std::string text) : text_(std::move(text)) {}
    // A null string gives nil.
    explicit NamespaceHref(const char* text) : text_(text ? text : "") {}
    explicit NamespaceHref(const xmlChar* text) : NamespaceHref(reinterpret_cast<const char*>(text)) {}

    bool isNil() const { return text_.empty(); }
    const std::string& text() const { return text_; }

    operator const std::string&() const { return text_; }
    // Never null: nil gives the empty string.
    operator const xmlChar*() const { return reinterpret_cast<const xmlChar*>(text_.c_str()); }

    friend bool operator==(const NamespaceHref& a, const NamespaceHref& b) { return a.text_ == b.text_; }
    friend bool operator!=(const NamespaceHref& a, const NamespaceHref& b) { return a.text_ != b.text_; }
    friend bool operator<(const NamespaceHref& a, const NamespaceHref& b) { return a.text_ < b.text_; }

private:
    std::string text_;
};

inline const NamespaceHref NamespaceHref::nil{};
inline const NamespaceHref NamespaceHref::xml{"http://www.w3.org/XML/1998/namespace"};

std::ostream& operator<<(std::ostream& out, const NamespaceHref& href);
inline std::size_t hash_value(const NamespaceHref& href) { return std::hash<std::string>()(href.text()); }

} // namespace xml

namespace std {
template <>
struct hash<xml::NamespaceHref> {
    size_t operator()(const xml::NamespaceHref& href) const { return xml::hash_value(href); }
};
} // namespace std

#endif
