/*
 * Blanks, renumbers and surveys the ids that tie embedded OLE objects and controls to their
 * shapes, walking a part in document order. Scrubbing empties id attributes that exist and adds
 * none. Regeneration draws numbers from the context's shape and object counters and writes one
 * shape number both to a shape and to the object or control after it, which is what links the two.
 * The per-element functions take namespaces already looked up, so a caller can run them inside a
 * walk of its own. Making control names unique is a separate pass that does not touch the ids.
 */
#include "docx/content/activex_object.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"

#include <libxml/tree.h>

#include <cerrno>
#include <cstdlib>
#include <unordered_set>

namespace docx {

namespace {

typedef ActiveXObject A;

// Only the pointer type changes; nothing is copied, so the result is valid just as long as text
// is.
const xmlChar* bad(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

xmlNs* lookUp(xmlNode* root, const char* prefix) {
    return root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(prefix)) : nullptr;
}

// Comparing prefixes as well as pointers admits elements whose subtree declares the namespace
// again as a separate xmlNs. A null ns matches nothing, so callers may pass on a failed lookup.
bool is(const xmlNode* node, const xmlNs* ns, const char* name) {
    return ns && node && node->type == XML_ELEMENT_NODE && node->ns &&
           (node->ns == ns || xmlStrEqual(node->ns->prefix, ns->prefix)) && xmlStrEqual(node->name, bad(name));
}

// The attribute in that namespace (null: none) with that name, or null.
xmlAttr* attributeOf(xmlNode* node, const xmlNs* ns, const char* name) {
    for (xmlAttr* attr = node->properties; attr; attr = attr->next) {
        if (!xmlStrEqual(attr->name, bad(name)))
            continue;
        // A name match in the wrong namespace does not end the search, because one element may
        // carry both name and w:name.
        if (ns ? (attr->ns && (attr->ns == ns || xmlStrEqual(attr->ns->prefix, ns->prefix))) : !attr->ns)
            return attr;
    }
    return nullptr;
}

// An attribute without content can come back from libxml2 as null, which is read as empty text.
// The buffer belongs to the caller, so it is copied and then freed.
std::string valueOf(xmlAttr* attr) {
    xmlChar* const value = xmlNodeListGetString(attr->doc, attr->children, 1);
    const std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// A missing attribute does not count as empty. Regeneration relies on this to leave objects alone
// that never had the attribute.
bool isEmpty(xmlAttr* attr) { return attr && valueOf(attr).empty(); }

void setValue(xmlNode* node, xmlNs* ns, const char* name, const std::string& value) {
    xmlSetNsProp(node, ns, bad(name), bad(value.c_str()));
}

// The object a shape and an OLE object or control share.
bool sameObject(xmlNode* a, xmlNode* b, xmlNs* w) {
    xmlNode* const object = xml::XmlNode::getNamedAncestor(a, w, bad(A::xelem::object));
    // Without the first test, two elements outside any object would compare null with null and
    // count as sharing one.
    return object && object == xml::XmlNode::getNamedAncestor(b, w, bad(A::xelem::object));
}

// Text counts only if strtoll consumes all of it: "12" can raise highest, while "12a" and numbers
// too large for the type leave it unchanged.
void raise(std::int64_t& highest, const std::string& text) {
    if (text.empty())
        return;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would make
    // a good number look bad.
    errno = 0;
    const long long number = std::strtoll(text.c_str(), &end, 10);
    if (*end == 0 && errno == 0 && number > highest)
        highest = number;
}

} // namespace

qv::ECode ActiveXObject::scrubOLEObjectObjectIDs(xmlNode* root) {
    xmlNs* const o = lookUp(root, xns::o);
    if (!o)
        return qv::ok;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        scrubOLEObjectObjectID(node, o);
    return qv::ok;
}

void ActiveXObject::scrubOLEObjectObjectID(xmlNode* node, const xmlNs* o) {
    if (!is(node, o, xelem::OLEObject))
        return;
    // An object without one of these attributes keeps lacking it, and so gets no number for it
    // later.
    for (const char* name : {xattr::ShapeID, xattr::ObjectID})
        if (attributeOf(node, nullptr, name))
            setValue(node, nullptr, name, "");
}

qv::ECode ActiveXObject::scrubActiveXObjectShapes(xmlNode* root) {
    xmlNs* const w = lookUp(root, xns::w);
    xmlNs* const v = lookUp(root, xns::v);
    // Both namespaces are required, so in a part without v the controls keep their shapeid too.
    if (!w || !v)
        return qv::ok;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        scrubActiveXObjectShape(node, w, v);
    return qv::ok;
}

void ActiveXObject::scrubActiveXObjectShape(xmlNode* node, xmlNs* w, const xmlNs* v) {
    // Only direct children of the object qualify, which is narrower than the ancestor search used
    // for pairing in sameObject.
    if (!w || !v || !is(node->parent, w, xelem::object))
        return;
    if (is(node, v, xelem::shape) && attributeOf(node, nullptr, xattr::id))
        setValue(node, nullptr, xattr::id, "");
    else if (is(node, w, xelem::control) && attributeOf(node, w, xattr::shapeid))
        setValue(node, w, xattr::shapeid, "");
}

// Remembers the latest shape lacking an id and pairs it with the next fitting OLE object. If the
// shape counter gives 5, both the shape's id and the object's ShapeID become "5", while ObjectID
// takes its number from the other counter.
qv::ECode ActiveXObject::regenerateOLEObjectObjectIDs(xmlNode* root, const DocxDocumentContextSPtr& context) {
    if (!context)
        return QV_FAIL(qv::null, "no document context for the object ids");
    // A missing namespace does not end the call: without v no shape is ever pending, but empty
    // ObjectIDs are still filled.
    xmlNs* const o = lookUp(root, xns::o);
    xmlNs* const w = lookUp(root, xns::w);
    xmlNs* const v = lookUp(root, xns::v);
    xmlNode* pending = nullptr;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (is(node, v, xelem::shape) && !attributeOf(node, nullptr, xattr::id)) {
            pending = node;
            continue;
        }
        if (!is(node, o, xelem::OLEObject))
            continue;
        // All conditions are tested before a number is drawn, so an unpaired object uses up no
        // shape number and keeps its empty ShapeID.
        if (pending && isEmpty(attributeOf(node, nullptr, xattr::ShapeID)) && sameObject(node, pending, w)) {
            const std::string number = std::to_string(context->nextShapeId());
            setValue(node, nullptr, xattr::ShapeID, number);
            setValue(pending, nullptr, xattr::id, number);
            // Forgetting the shape keeps a second OLE object in the same w:object from receiving
            // the same number.
            pending = nullptr;
        }
        if (isEmpty(attributeOf(node, nullptr, xattr::ObjectID)))
            setValue(node, nullptr, xattr::ObjectID, "_" + std::to_string(context->nextObjectId()));
    }
    return qv::ok;
}

qv::ECode ActiveXObject::regenerateActiveXObjectShapes(xmlNode* root, const DocxDocumentContextSPtr& context) {
    if (!context)
        return QV_FAIL(qv::null, "no document context for the control shape ids");
    xmlNs* const w = lookUp(root, xns::w);
    xmlNs* const v = lookUp(root, xns::v);
    if (!w || !v)
        return qv::ok;
    xmlNode* pending = nullptr;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (is(node, v, xelem::shape) && !attributeOf(node, nullptr, xattr::id)) {
            // A shape may stay pending past the end of its own object; the sameObject test below
            // then stops a control in a later object from taking it.
            pending = node;
        } else if (pending && is(node, w, xelem::control) && isEmpty(attributeOf(node, w, xattr::shapeid)) &&
                   sameObject(node, pending, w)) {
            const std::string number = std::to_string(context->nextShapeId());
            setValue(node, w, xattr::shapeid, number);
            setValue(pending, nullptr, xattr::id, number);
            pending = nullptr;
        }
    }
    return qv::ok;
}

// Looks at direct children only and leaves name unchanged on failure. The two error codes must
// stay distinct, since unifyControlNames skips an object on one and treats the control as nameless
// on the other.
qv::ECode ActiveXObject::getObjectControlName(xmlNs* wNamespace, xmlNode* object, std::string& name) {
    for (xmlNode* child = object ? object->children : nullptr; child; child = child->next) {
        if (!is(child, wNamespace, xelem::control))
            continue;
        xmlAttr* const attr = attributeOf(child, wNamespace, xattr::name);
        if (!attr)
            return QV_FAIL(qv::null, nullptr);
        name = valueOf(attr);
        return qv::ok;
    }
    return QV_FAIL(qv::unexpected, nullptr);
}

qv::ECode ActiveXObject::setObjectControlName(xmlNs* wNamespace, const std::string& name, xmlNode* object) {
    for (xmlNode* child = object ? object->children : nullptr; child; child = child->next) {
        if (!is(child, wNamespace, xelem::control))
            continue;
        if (!xmlSetNsProp(child, wNamespace, bad(xattr::name), bad(name.c_str())))
            return QV_FAIL(qv::null, nullptr);
        return qv::ok;
    }
    return QV_FAIL(qv::unexpected, nullptr);
}

// The first holder of a name keeps it. With Box, Box and Box_1 in that order, the second becomes
// Box_1, so the third finds its own name taken and becomes Box_1_1.
qv::ECode ActiveXObject::unifyControlNames(xmlNode* root) {
    xmlNs* const w = lookUp(root, xns::w);
    if (!w)
        return qv::ok;
    std::unordered_set<std::string> used;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (!is(node, w, xelem::object))
            continue;
        std::string name;
        const qv::ECode code = getObjectControlName(w, node, name);
        if (code == qv::unexpected) {
            qv::ignoreError(); // an object without a control
            continue;
        }
        if (code != qv::ok) {
            qv::ignoreError(); // a control without a name counts as named ""
            name.clear();
        }
        if (used.insert(name).second)
            continue;
        std::string chosen;
        // Numbering starts at 1 for each repeat and takes the first free suffix. A nameless
        // control gets "_1", so a candidate is never empty and the empty string can mean that none
        // was found.
        for (int i = 1; i <= theMaxControlNameSuffix && chosen.empty(); ++i) {
            const std::string candidate = name + "_" + std::to_string(i);
            if (!used.count(candidate))
                chosen = candidate;
        }
        // Controls renamed before this point keep their new names when the call fails.
        if (chosen.empty())
            return QV_FAIL(qv::unexpected, "Failed to generate a new unique name for the control");
        QV_TRY(setObjectControlName(w, chosen, node));
        used.insert(chosen);
    }
    return qv::ok;
}

// Both numbers are only ever raised, never reset, so one pair can be carried through several
// parts.
void ActiveXObject::highestIds(xmlNode* root, std::int64_t& object, std::int64_t& shape) {
    const IdNamespaces namespaces = idNamespaces(root);
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        raiseToHighestIds(node, namespaces, object, shape);
}

ActiveXObject::IdNamespaces ActiveXObject::idNamespaces(xmlNode* root) {
    return {lookUp(root, xns::o), lookUp(root, xns::w), lookUp(root, xns::v)};
}

void ActiveXObject::raiseToHighestIds(xmlNode* node, const IdNamespaces& namespaces, std::int64_t& object,
                                      std::int64_t& shape) {
    if (is(node, namespaces.o, xelem::OLEObject)) {
        if (xmlAttr* id = attributeOf(node, nullptr, xattr::ObjectID)) {
            const std::string text = valueOf(id);
            // The underscore is the prefix that regeneration writes: "_12" counts as 12, while a
            // lone "_" or an ObjectID without the prefix is ignored.
            if (text.size() > 1 && text[0] == '_')
                raise(object, text.substr(1));
        }
        if (xmlAttr* id = attributeOf(node, nullptr, xattr::ShapeID))
            raise(shape, valueOf(id));
    } else if (is(node, namespaces.w, xelem::control)) {
        if (xmlAttr* id = attributeOf(node, namespaces.w, xattr::shapeid))
            raise(shape, valueOf(id));
    } else if (is(node, namespaces.v, xelem::shape) &&
               xml::XmlNode::getNamedAncestor(node, namespaces.w, bad(xelem::object))) {
        if (xmlAttr* id = attributeOf(node, nullptr, xattr::id))
            raise(shape, valueOf(id));
    }
}

} // namespace docx
