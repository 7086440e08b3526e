#ifndef DOVETEL_CORE_XML_PRIMITIVE_ELEMENT_NAME_H
#define DOVETEL_CORE_XML_PRIMITIVE_ELEMENT_NAME_H

// An element's local name.

#include "core/xml/xml_fwd.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace xml {

// Never defined: a pointer to it is a library string that only the
// functions creating elements take, so a name cannot stand in for a value.
struct ElementNameChar;

class ElementName {
public:
    ElementName() = default;
    explicit ElementName(std::string text) : text_(std::move(text)) {}
    // A null string gives the empty name.
    explicit ElementName(const char* text) : text_(text ? text : "") {}
    explicit ElementName(const xmlChar* text) : ElementName(reinterpret_cast<const char*>(text)) {}

    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }

    operator const std::string&() const { return text_; }
    operator const xmlChar*() const { return reinterpret_cast<const xmlChar*>(text_.c_str()); }
    operator const ElementNameChar*() const { return reinterpret_cast<const ElementNameChar*>(text_.c_str()); }

    friend bool operator==(const ElementName& a, const ElementName& b) { return a.text_ == b.text_; }
    friend bool operator!=(const ElementName& a, const ElementName& b) { return a.text_ != b.text_; }
    friend bool operator<(const ElementName& a, const ElementName& b) { return a.text_ < b.text_; }

private:
    std::string text_;
};

std::ostream& operator<<(std::ostream& out, const ElementName& name);
inline std::size_t hash_value(const ElementName& name) { return std::hash<std::string>()(name.text()); }

} // namespace xml

namespace std {
template <>
struct hash<xml::ElementName> {
    size_t operator()(const xml::ElementName& name) const { return xml::hash_value(name); }
};
} // namespace std

#endif
