#ifndef DOVETEL_PPTX_PART_COMMENT_XML_H
#define DOVETEL_PPTX_PART_COMMENT_XML_H

// What the comment and comment author parts share: reading and writing
// their number attributes, making a part from its empty text, and keeping
// the children a record does not hold.

#include "core/error/object/error.h"
#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <string>

namespace xml {
class XmlElement;
typedef boost::shared_ptr<XmlElement> XmlElementSPtr;
} // namespace xml

namespace pptx {
namespace commentxml {

// The attribute (no namespace) as a decimal of its type, optionally signed
// ('-' only for the signed one) and surrounded by XML white space; value is
// left alone when the attribute is absent. qv::invalidDataFormat for any
// other text or a value that does not fit.
[[nodiscard]] qv::ECode readNumber(xmlNode* node, const xml::AttributeName& name, std::uint64_t& value);
[[nodiscard]] qv::ECode readNumber(xmlNode* node, const xml::AttributeName& name, std::int64_t& value);
// The attribute's text; left alone when absent.
void readText(xmlNode* node, const xml::AttributeName& name, std::string& value);

// Sets an attribute without namespace; qv::null when the library fails.
[[nodiscard]] qv::ECode setAttribute(xmlNode* node, const xml::AttributeName& name, const std::string& value);

// Calls read for each child of a root named rootName whose children are
// all elements named childName in the "p" namespace; qv::unexpected when
// they are not, the first failure of read otherwise.
[[nodiscard]] qv::ECode forEachChild(const xml::XmlElementSPtr& root, const xml::ElementName& rootName,
                                     const xml::ElementName& childName,
                                     const std::function<qv::ECode(xmlNode*)>& read);

// The root of a new document parsed from text (its "p" namespace declared).
[[nodiscard]] qv::ECode newPart(const char* text, xml::XmlElementSPtr& root);
// Appends to the list node a new element in the "p" namespace in scope.
[[nodiscard]] qv::ECode appendChild(xmlNode* list, const xml::ElementName& name, xmlNode*& child);

// Appends to target copies of the element children of parsed (when set)
// that are neither "p" element named in skip.
[[nodiscard]] qv::ECode copyOtherChildren(const xml::XmlElementSPtr& parsed, xmlNode* target,
                                          const xml::ElementName& skip1, const xml::ElementName& skip2);

} // namespace commentxml
} // namespace pptx

#endif
