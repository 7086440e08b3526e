/*
 * Wraps a local name in its own type, so that it cannot be passed where another kind of name is
 * expected without an explicit construction. Construction from text is explicit, while reading
 * back as a string or library pointer is implicit. Comparison and hash use the exact text, case
 * included.
 */
#ifndef DOVETEL_CORE_XML_PRIMITIVE_ATTRIBUTE_NAME_H
#define DOVETEL_CORE_XML_PRIMITIVE_ATTRIBUTE_NAME_H

// An attribute's local name.

#include "core/xml/xml_fwd.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace xml {

class AttributeName {
public:
    static const AttributeName space; // "space"

    AttributeName() = default;
    explicit AttributeName(std::string text) : text_(std::move(text)) {}
    // A null string gives the empty name.
    explicit AttributeName(const char* text) : text_(text ? text : "") {}
    // Delegates so that the null check stays in one place.
    explicit AttributeName(const xmlChar* text) : AttributeName(reinterpret_cast<const char*>(text)) {}

    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }

    operator const std::string&() const { return text_; }
    // The pointer belongs to this object's string and is valid only while that string lives
    // unchanged. An empty name gives "", not null as a nil NamespaceName does.
    operator const xmlChar*() const { return reinterpret_cast<const xmlChar*>(text_.c_str()); }

    friend bool operator==(const AttributeName& a, const AttributeName& b) { return a.text_ == b.text_; }
    friend bool operator!=(const AttributeName& a, const AttributeName& b) { return a.text_ != b.text_; }
    friend bool operator<(const AttributeName& a, const AttributeName& b) { return a.text_ < b.text_; }

private:
    std::string text_;
};

// Defined after the class because its type must be complete; inline lets many sources include this
// header.
inline const AttributeName AttributeName::space{"space"};

std::ostream& operator<<(std::ostream& out, const AttributeName& name);
inline std::size_t hash_value(const AttributeName& name) { return std::hash<std::string>()(name.text()); }

} // namespace xml

namespace std {
template <>
struct hash<xml::AttributeName> {
    size_t operator()(const xml::AttributeName& name) const { return xml::hash_value(name); }
};
} // namespace std

#endif
