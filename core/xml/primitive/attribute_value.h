#ifndef DOVETEL_CORE_XML_PRIMITIVE_ATTRIBUTE_VALUE_H
#define DOVETEL_CORE_XML_PRIMITIVE_ATTRIBUTE_VALUE_H

// An attribute value.

#include "core/xml/xml_fwd.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace xml {

// Never defined: a pointer to it is a library string that only the
// functions creating attributes take as the value.
struct AttributeValueChar;

class AttributeValue {
public:
    AttributeValue() = default;
    explicit AttributeValue(std::string text) : text_(std::move(text)) {}
    // A null string gives the empty value.
    explicit AttributeValue(const char* text) : text_(text ? text : "") {}
    explicit AttributeValue(const xmlChar* text) : AttributeValue(reinterpret_cast<const char*>(text)) {}

    bool empty() const { return text_.empty(); }
    const std::string& text() const { return text_; }

    operator const std::string&() const { return text_; }
    operator const xmlChar*() const { return reinterpret_cast<const xmlChar*>(text_.c_str()); }
    operator const AttributeValueChar*() const {
        return reinterpret_cast<const AttributeValueChar*>(text_.c_str());
    }

    friend bool operator==(const AttributeValue& a, const AttributeValue& b) { return a.text_ == b.text_; }
    friend bool operator!=(const AttributeValue& a, const AttributeValue& b) { return a.text_ != b.text_; }
    friend bool operator<(const AttributeValue& a, const AttributeValue& b) { return a.text_ < b.text_; }

private:
    std::string text_;
};

std::ostream& operator<<(std::ostream& out, const AttributeValue& value);
inline std::size_t hash_value(const AttributeValue& value) { return std::hash<std::string>()(value.text()); }

} // namespace xml

namespace std {
template <>
struct hash<xml::AttributeValue> {
    size_t operator()(const xml::AttributeValue& value) const { return xml::hash_value(value); }
};
} // namespace std

#endif
