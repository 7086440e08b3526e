#ifndef DOVETEL_CORE_XML_XML_OBJECT_H
#define DOVETEL_CORE_XML_XML_OBJECT_H

// Base of the element and attribute wrappers: the document (kept alive by
// the wrapper) and whether the wrapper owns its node.

#include "core/xml/xml_doc.h"

namespace xml {

class XmlObject {
public:
    enum Ownership {
        // The node is linked into no tree; the wrapper frees it when destroyed.
        owned = 0,
        // The wrapper never frees the node. A borrowed node that is linked
        // nowhere and belongs to the target document may be moved instead
        // of copied by XmlElement::cloneElement.
        borrowed = 1,
    };

    XmlObject(const XmlDocSPtr& doc, Ownership ownership) : doc_(doc), ownership_(ownership) {}
    virtual ~XmlObject();

    XmlObject(const XmlObject&) = delete;
    XmlObject& operator=(const XmlObject&) = delete;

    XmlDocSPtr doc() const { return doc_; }
    Ownership ownership() const { return ownership_; }

private:
    XmlDocSPtr doc_;
    Ownership ownership_;
};

} // namespace xml

#endif
