#ifndef DOVETEL_CORE_XML_XML_NAMESPACE_H
#define DOVETEL_CORE_XML_XML_NAMESPACE_H

#include "core/xml/primitive/namespace_name.h"
#include "core/xml/xml_fwd.h"

namespace xml {

class XmlNamespace {
public:
    // True when the declaration exists, has a prefix and that prefix is the
    // given one; a missing declaration, or one without prefix, matches nil only.
    static bool isNamespace(const xmlNs* ns, const NamespaceName& prefix);
};

} // namespace xml

#endif
