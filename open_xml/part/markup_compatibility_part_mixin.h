#ifndef DOVETEL_OPEN_XML_PART_MARKUP_COMPATIBILITY_PART_MIXIN_H
#define DOVETEL_OPEN_XML_PART_MARKUP_COMPATIBILITY_PART_MIXIN_H

// The markup-compatibility attributes of a part's root element (mc:Ignorable
// and friends), whose values name namespaces by prefix: rewritten when the
// prefixes of a part are made canonical, and joined when the content of
// several inputs goes into one output part. Only the root is read and
// written.

#include "core/error/object/error.h"
#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/namespace_href.h"
#include "core/xml/primitive/namespace_name.h"
#include "core/xml/primitive/namespaced_attribute.h"

#include <boost/shared_ptr.hpp>

#include <set>
#include <string>
#include <vector>

namespace xml {
typedef boost::shared_ptr<xmlDoc> XmlDocSPtr;
} // namespace xml

namespace ooxml {

// Words of an attribute value are separated by single blanks (U+0020 only).
inline bool is_space(char c) { return c == ' '; }
inline bool is_colon(char c) { return c == ':'; }

// The root's mc: attribute split at every blank, empty words included; no
// attribute gives no words. qv::null for a document without root.
[[nodiscard]] qv::ECode getAttrWords(const xml::XmlDocSPtr& doc, const xml::AttributeName& attr,
                                     std::vector<std::string>& words);
// Writes the words, in set order and joined by one blank, as the mc:
// attribute of the node, declaring "mc" there when no declaration of the
// namespace is in scope; no words removes the attribute. qv::null when the
// declaration or the attribute cannot be made.
[[nodiscard]] qv::ECode putAttrWords(const xml::AttributeName& attr, const std::set<std::string>& words,
                                     xmlNode* node);

class MarkupCompatibilityPartMixin {
public:
    typedef std::set<xml::XmlDocSPtr> DocSet;

    struct xuri {
        static const xml::NamespaceHref mc;
    };
    struct xns {
        static const xml::NamespaceName mc;
    };
    struct xattr {
        static const xml::AttributeName Ignorable;
        static const xml::AttributeName MustUnderstand;
        static const xml::AttributeName PreserveAttributes;
        static const xml::AttributeName PreserveElements;
        static const xml::AttributeName ProcessContent;
    };

    // Attributes whose words are prefixes.
    static const std::set<xml::AttributeName> namespaceListAttrs;
    // Attributes whose words are qualified attribute names.
    static const std::set<xml::AttributeName> namespaceAttributeListAttrs;
    // Attributes whose words are qualified element names.
    static const std::set<xml::AttributeName> namespaceElementListAttrs;

    // The non-empty words as prefixes (the set is replaced).
    [[nodiscard]] static qv::ECode getNamespaces(const xml::XmlDocSPtr& doc, const xml::AttributeName& attr,
                                                 std::set<xml::NamespaceName>& prefixes);
    // Adds the URI of every listed prefix declared in scope on the root.
    [[nodiscard]] static qv::ECode getNamespaces(const xml::XmlDocSPtr& doc, const xml::AttributeName& attr,
                                                 std::set<xml::NamespaceHref>& hrefs);
    // The non-empty words split into prefix and local name (the set is
    // replaced); qv::unexpected for a word that is not exactly two pieces.
    [[nodiscard]] static qv::ECode getNamespaceAttributes(const xml::XmlDocSPtr& doc, const xml::AttributeName& attr,
                                                          std::set<xml::NamespacedAttribute>& names);

    // Writes the prefixes declared in scope on the root; the others are
    // dropped. qv::unexpected for the default namespace.
    [[nodiscard]] static qv::ECode setNamespaces(const std::set<xml::NamespaceName>& prefixes,
                                                 const xml::AttributeName& attr, const xml::XmlDocSPtr& doc);
    // Writes the prefixes under which the root declares the URIs; a URI the
    // root declares only as its default namespace is qv::unexpected.
    [[nodiscard]] static qv::ECode setNamespaces(const std::set<xml::NamespaceHref>& hrefs,
                                                 const xml::AttributeName& attr, const xml::XmlDocSPtr& doc);
    // Writes "prefix:name" for the pairs whose prefix is declared in scope on the root.
    [[nodiscard]] static qv::ECode setNamespaceAttributes(const std::set<xml::NamespacedAttribute>& names,
                                                          const xml::AttributeName& attr,
                                                          const xml::XmlDocSPtr& doc);
    // The union of the namespaces the inputs (outDoc itself aside) name in
    // the attribute, written on the output root; a namespace the output root
    // does not declare under a prefix is declared there first, under the
    // input's prefix when that prefix is free (else it is left out).
    [[nodiscard]] static qv::ECode setNamespaces(const DocSet& docs, const xml::AttributeName& attr,
                                                 const xml::XmlDocSPtr& outDoc);
    // The union of the inputs' mc:Ignorable on the output.
    [[nodiscard]] static qv::ECode setMarkupCompatibilityAttrs(const DocSet& docs, const xml::XmlDocSPtr& outDoc);

    // After the prefixes of the document were renamed (old to new), the
    // prefix lists and qualified-name lists of the root follow; attributes
    // without words are left alone.
    [[nodiscard]] static qv::ECode copyNamespaces(const xml::NamespaceNameRemap& remap, const xml::XmlDocSPtr& doc);
};

} // namespace ooxml

#endif
