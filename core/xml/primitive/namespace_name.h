#ifndef DOVETEL_CORE_XML_PRIMITIVE_NAMESPACE_NAME_H
#define DOVETEL_CORE_XML_PRIMITIVE_NAMESPACE_NAME_H

// A namespace prefix. The system names a namespace by its prefix once the
// prefixes of a tree have been made canonical; empty is nil (no prefix).

#include "core/xml/xml_fwd.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <unordered_map>

namespace xml {

class NamespaceName {
public:
    static const NamespaceName nil;
    static const NamespaceName xml; // "xml"

    NamespaceName() = default;
    explicit NamespaceName(std::string text) : text_(std::move(text)) {}
    // A null string gives nil.
    explicit NamespaceName(const char* text) : text_(text ? text : "") {}
    explicit NamespaceName(const xmlChar* text) : NamespaceName(reinterpret_cast<const char*>(text)) {}
    // The declaration's prefix; a null declaration or a default one gives nil.
    explicit NamespaceName(const xmlNs* ns);

    bool isNil() const { return text_.empty(); }
    const std::string& text() const { return text_; }

    operator const std::string&() const { return text_; }
    // Null when nil: the library's "no prefix".
    operator const xmlChar*() const {
        return text_.empty() ? nullptr : reinterpret_cast<const xmlChar*>(text_.c_str());
    }

    friend bool operator==(const NamespaceName& a, const NamespaceName& b) { return a.text_ == b.text_; }
    friend bool operator!=(const NamespaceName& a, const NamespaceName& b) { return a.text_ != b.text_; }
    friend bool operator<(const NamespaceName& a, const NamespaceName& b) { return a.text_ < b.text_; }

private:
    std::string text_;
};

inline const NamespaceName NamespaceName::nil{};
inline const NamespaceName NamespaceName::xml{"xml"};

std::ostream& operator<<(std::ostream& out, const NamespaceName& name);
inline std::size_t hash_value(const NamespaceName& name) { return std::hash<std::string>()(name.text()); }

} // namespace xml

namespace std {
template <>
struct hash<xml::NamespaceName> {
    size_t operator()(const xml::NamespaceName& name) const { return xml::hash_value(name); }
};
} // namespace std

namespace xml {
// Old prefix to new prefix, as reported by prefix normalisation.
typedef std::unordered_map<NamespaceName, NamespaceName> NamespaceNameRemap;
} // namespace xml

#endif
