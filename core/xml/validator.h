#ifndef DOVETEL_CORE_XML_VALIDATOR_H
#define DOVETEL_CORE_XML_VALIDATOR_H

// Checks that a node is what the caller expects; what was found instead is
// logged at severity Warning.

#include "core/error/object/error.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "core/xml/xml_fwd.h"

namespace xml {

class Validator {
public:
    // qv::ok when the node exists and has no sibling; qv::null for null, qv::tooMany for siblings.
    [[nodiscard]] static qv::ECode expectAlone(xmlNode* node);
    // qv::ok when the node is an element with that prefix and local name (nil:
    // no prefix). qv::null for null, or a prefix expected and the node has none; qv::unexpected
    // another kind, prefix or name.
    [[nodiscard]] static qv::ECode expectElement(xmlNode* node, const NamespaceName& prefix,
                                                 const ElementName& name);
};

} // namespace xml

#endif
