#include "core/xml/xml_namespace_manager.h"

#include "core/logger/logger.h"

#include <libxml/tree.h>

#include <sstream>
#include <string>
#include <vector>

namespace xml {

namespace {

// Declarations own their strings (they are never in a dictionary).
void setText(const xmlChar*& field, const std::string& text) {
    const xmlChar* copy = text.empty() ? nullptr : xmlStrdup(BAD_CAST text.c_str());
    if (field)
        xmlFree(const_cast<xmlChar*>(field));
    field = copy;
}

bool declaresPrefix(const xmlNode* element, const NamespaceName& prefix, const xmlNs* except) {
    for (const xmlNs* ns = element->nsDef; ns; ns = ns->next) {
        if (ns != except && NamespaceName(ns) == prefix)
            return true;
    }
    return false;
}

} // namespace

NamespaceHref XmlNamespaceManager::getNamespaceHref(const NamespaceName& prefix) const {
    const auto found = prefixes.find(prefix);
    return found == prefixes.end() ? NamespaceHref::nil : found->second;
}

NamespaceName XmlNamespaceManager::getNamespaceName(const NamespaceHref& href) const {
    for (const auto& entry : prefixes) {
        if (entry.second == href)
            return entry.first;
    }
    return NamespaceName::nil;
}

NamespaceHref XmlNamespaceManager::namespaceAliasOrigin(const NamespaceHref& href) const {
    const auto found = aliases.find(href);
    return found == aliases.end() ? NamespaceHref::nil : getNamespaceHref(found->second);
}

qv::ECode XmlNamespaceManager::normalizeNodePrefixes(xmlNode* element, NamespaceNameRemap& renames) const {
    if (!element || element->type != XML_ELEMENT_NODE)
        return qv::ok;
    // A rename can free the prefix that an earlier declaration was refused,
    // so the declarations are gone over again until nothing changes; only
    // the last round's warnings stand. Each round renames at least one
    // declaration to its canonical prefix for good, so the rounds end.
    std::vector<std::string> warnings;
    bool renamed = true;
    while (renamed) {
        renamed = false;
        warnings.clear();
        for (xmlNs* ns = element->nsDef; ns; ns = ns->next) {
            NamespaceHref href(ns->href);
            const NamespaceName prefix(ns);

            // An alternative URI: the canonical URI replaces it, and the
            // declaration then gets that URI's prefix as any other would, so
            // one namespace reads under one prefix however its URI was spelt.
            const NamespaceHref origin = namespaceAliasOrigin(href);
            if (!origin.isNil()) {
                setText(ns->href, origin.text());
                href = origin;
            }

            const NamespaceName canonical = getNamespaceName(href);
            const auto known = prefixes.find(prefix);
            if (known != prefixes.end()) {
                if (known->second == href)
                    continue; // already canonical
                if (canonical.isNil()) {
                    std::ostringstream text;
                    text << "Namespace with prefix '" << prefix << "' that is in the table has a different href"
                         << " XmlNamespaceManager::normalizePrefixes can not resolve the problem"
                         << " because the href '" << href << "' is not in the table";
                    warnings.push_back(text.str());
                    continue;
                }
            } else if (canonical.isNil()) {
                continue; // an unknown namespace keeps its prefix
            }

            // Renaming must not declare one prefix twice on the element.
            if (declaresPrefix(element, canonical, ns)) {
                std::ostringstream text;
                text << "Namespace with prefix '" << prefix << "' is not renamed to '" << canonical
                     << "' because the element already declares that prefix";
                warnings.push_back(text.str());
                continue;
            }
            renames[prefix] = canonical;
            setText(ns->prefix, canonical.text());
            renamed = true;
        }
    }
    for (const std::string& warning : warnings)
        LGR_LOG(lgr::Warning) << warning;
    return qv::ok;
}

} // namespace xml
