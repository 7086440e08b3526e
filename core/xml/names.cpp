/*
 * Holds the parts of the name and value types that need the complete libxml2 tree types or the
 * full stream header, so their own headers can do with forward declarations. The stream operators
 * write the stored text unquoted, so a nil or empty name prints nothing.
 */
#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/attribute_value.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_href.h"
#include "core/xml/primitive/namespace_name.h"

#include <libxml/tree.h>

#include <ostream>

namespace xml {

// Delegates to the const xmlChar* constructor, which turns the null prefix of a default
// declaration into nil.
NamespaceName::NamespaceName(const xmlNs* ns) : NamespaceName(ns ? ns->prefix : nullptr) {}

std::ostream& operator<<(std::ostream& out, const NamespaceName& name) { return out << name.text(); }
std::ostream& operator<<(std::ostream& out, const NamespaceHref& href) { return out << href.text(); }
std::ostream& operator<<(std::ostream& out, const ElementName& name) { return out << name.text(); }
std::ostream& operator<<(std::ostream& out, const AttributeName& name) { return out << name.text(); }
std::ostream& operator<<(std::ostream& out, const AttributeValue& value) { return out << value.text(); }

} // namespace xml
