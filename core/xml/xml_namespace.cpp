/*
 * Compares a declaration with a wanted prefix by prefix text alone; the URI plays no part.
 */
#include "core/xml/xml_namespace.h"

#include <libxml/tree.h>

namespace xml {

bool XmlNamespace::isNamespace(const xmlNs* ns, const NamespaceName& prefix) {
    if (!ns || !ns->prefix)
        return prefix.isNil();
    return !prefix.isNil() && prefix.text() == reinterpret_cast<const char*>(ns->prefix);
}

} // namespace xml
