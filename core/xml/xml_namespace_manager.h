#ifndef DOVETEL_CORE_XML_XML_NAMESPACE_MANAGER_H
#define DOVETEL_CORE_XML_XML_NAMESPACE_MANAGER_H

// The canonical prefix of each namespace URI of one vocabulary, and the
// alternative URIs that stand for a canonical namespace. Filled by its
// owner at start-up, only read afterwards (no lock needed then).

#include "core/error/object/error.h"
#include "core/xml/primitive/namespace_href.h"
#include "core/xml/primitive/namespace_name.h"
#include "core/xml/xml_fwd.h"

#include <unordered_map>

namespace xml {

class XmlNamespaceManager {
public:
    typedef std::unordered_map<NamespaceName, NamespaceHref> NsPrefixMap;
    typedef std::unordered_map<NamespaceHref, NamespaceName> NsAliasMap;

    NsPrefixMap& getMutableNsPrefixMap() { return prefixes; }
    NsAliasMap& getMutableNsAliasMap() { return aliases; }

    // The URI of the canonical prefix, or nil.
    NamespaceHref getNamespaceHref(const NamespaceName& prefix) const;
    // The canonical prefix of the URI, or nil.
    NamespaceName getNamespaceName(const NamespaceHref& href) const;
    // For an alternative URI, the URI of its canonical prefix; else nil.
    NamespaceHref namespaceAliasOrigin(const NamespaceHref& href) const;

    // Rewrites the namespace declarations made on the element itself (not
    // on its descendants) to the table: an alternative URI is replaced by
    // its canonical URI, a known URI gets its canonical prefix, and each
    // prefix changed is recorded in renames (old to canonical). A rename that
    // would declare one prefix twice on the element is skipped with a
    // Warning record, as is a table prefix bound to a URI the table does not
    // hold. Always qv::ok.
    [[nodiscard]] qv::ECode normalizeNodePrefixes(xmlNode* element, NamespaceNameRemap& renames) const;

private:
    NsPrefixMap prefixes;
    NsAliasMap aliases;
};

} // namespace xml

#endif
