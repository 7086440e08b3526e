/*
 * Carries VML shape templates out of a part's XML tree and back into it. On the way out, one walk
 * detaches the templates into blobs and another strips leftover templates and shape ids. On the
 * way back, a table from id to template is built from this document's set and the fallback sets,
 * and a walk clones a template in front of the first shape that refers to it. The removing walks
 * fetch the next node before they unlink the current one.
 */
#include "docx/content/shapetype.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "orvek/object/set.h"

#include <libxml/tree.h>

#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace docx {

namespace {

bool named(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Pointer equality fails when an inner element declares the same prefix again, so equal prefixes
// count too; the URI is not compared.
bool inV(const xmlNode* node, const xmlNs* v) {
    return node && node->type == XML_ELEMENT_NODE && node->ns && v &&
           (node->ns == v || xmlStrEqual(node->ns->prefix, v->prefix));
}

xmlNs* vAt(xmlNode* root) {
    return root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(Shapetype::xns::v)) : nullptr;
}

// The shapes whose ids the scrub removes.
bool isShapeKind(const xmlNode* node) {
    static const char* const kinds[] = {Shapetype::xelem::shape,    Shapetype::xelem::group, Shapetype::xelem::arc,
                                        Shapetype::xelem::curve,    Shapetype::xelem::line,  Shapetype::xelem::oval,
                                        Shapetype::xelem::polyline, Shapetype::xelem::rect,  Shapetype::xelem::roundrect};
    for (const char* kind : kinds)
        if (named(node, kind))
            return true;
    return false;
}

// Attributes with a namespace are passed over. Null means absent, while an attribute without text
// gives an empty string; the pointer belongs to the tree.
const xmlChar* plainAttribute(const xmlNode* node, const char* name) {
    for (xmlAttr* attr = node->properties; attr; attr = attr->next)
        if (!attr->ns && xmlStrEqual(attr->name, reinterpret_cast<const xmlChar*>(name)))
            return attr->children && attr->children->content ? attr->children->content
                                                              : reinterpret_cast<const xmlChar*>("");
    return nullptr;
}

} // namespace

qv::ECode Shapetype::extractShapetypes(const xml::XmlDocSPtr& doc, xmlNode* const& root,
                                       orvek::XmlBlob::Builder& builder, std::vector<orvek::BlobSPtr>& shapetypes) {
    xmlNs* const v = vAt(root);
    if (!v)
        return qv::ok;
    xmlNode* node = root;
    while (node) {
        if (node == root || !inV(node, v) || !named(node, xelem::shapetype)) {
            node = xml::XmlElement::nextDocElement(node, root);
            continue;
        }
        // Unlinking clears the node's parent and sibling links, so the successor is taken first;
        // the children leave with the node and are skipped.
        xmlNode* const next = xml::XmlElement::nextNotChildElement(node, root);
        xmlUnlinkNode(node);
        builder.set_xmlElement(xml::XmlElementFactory::create(node, doc, xml::XmlObject::owned));
        // A copy is finalized so that the caller's builder keeps its descriptor and source for the
        // next template.
        orvek::XmlBlobPartial::Builder copy(static_cast<orvek::XmlBlobPartial::Builder&>(builder).build());
        shapetypes.push_back(copy.finalize());
        node = next;
    }
    return qv::ok;
}

qv::ECode Shapetype::scrubShapetypeIds(xmlNode* root) {
    xmlNs* const v = vAt(root);
    if (!v)
        return qv::ok;
    xmlNode* node = root;
    while (node) {
        // The scrub is called before the root test because it also removes ids: a root that is a
        // shape loses its id, while a root template stays.
        if (scrubShapetypeId(node, v) && node != root) {
            xmlNode* const next = xml::XmlElement::nextNotChildElement(node, root);
            xmlUnlinkNode(node);
            xmlFreeNode(node);
            node = next;
            continue;
        }
        node = xml::XmlElement::nextDocElement(node, root);
    }
    return qv::ok;
}

bool Shapetype::scrubShapetypeId(xmlNode* node, const xmlNs* v) {
    if (!inV(node, v))
        return false;
    if (named(node, xelem::shapetype))
        return true;
    // Only an id without a namespace on a shape goes; an imagedata inside the shape keeps its id.
    if (isShapeKind(node))
        if (xmlAttr* id = xmlHasNsProp(node, reinterpret_cast<const xmlChar*>(xattr::id), nullptr))
            xmlRemoveProp(id);
    return false;
}

qv::ECode Shapetype::getShapetypeId(xmlNode* const& node, std::string& id) {
    const xmlChar* const value = node ? plainAttribute(node, xattr::id) : nullptr;
    if (!value)
        return QV_FAIL(qv::null, "a shapetype without id");
    id = reinterpret_cast<const char*>(value);
    return qv::ok;
}

void Shapetype::addFallbackShapetypes(const Shapetype& other) {
    if (other.shapetypes_)
        fallbacks_.push_back(other.shapetypes_);
}

namespace {

// Puts a copy of the template a shape uses before it, when it is the
// template's first use; copy is the one placed, or null.
qv::ECode placeShapetype(xmlNode* node, xmlNs* v, const std::unordered_map<std::string, xmlNode*>& templates,
                         std::unordered_set<std::string>& placed, xmlNode*& copy) {
    copy = nullptr;
    if (!inV(node, v) || !named(node, Shapetype::xelem::shape))
        return qv::ok;
    const xmlChar* const type = plainAttribute(node, Shapetype::xattr::type);
    if (!type)
        return qv::ok;
    // An empty type fails here as well, since its first character is the terminator.
    if (type[0] != '#')
        return QV_FAIL(qv::unexpected, "bad shape.type field");
    const std::string id = reinterpret_cast<const char*>(type + 1);
    const auto found = templates.find(id);
    // An unknown id is tolerated and not recorded. With two shapes of type #a, the first insert
    // succeeds and the copy is placed; the second insert fails and ends here.
    if (found == templates.end() || !placed.insert(id).second)
        return qv::ok;
    xmlNode* placedCopy = nullptr;
    QV_TRY(xml::XmlNode::cloneNode(found->second, node->parent, placedCopy));
    // Once detached, the clone hangs in no tree, so it can be freed if the placement fails.
    xmlUnlinkNode(placedCopy);
    if (!xmlAddPrevSibling(node, placedCopy)) {
        xmlFreeNode(placedCopy);
        return QV_FAIL(qv::null, "the XML library did not place the shapetype copy");
    }
    copy = placedCopy;
    return qv::ok;
}

} // namespace

qv::ECode Shapetype::updateShapetypes(xmlNode* root) const {
    QV_TRY(updateShapetypes(root, Visit()));
    return qv::ok;
}

qv::ECode Shapetype::updateShapetypes(xmlNode* root, const Visit& visit) const {
    // Visits the subtree of the node.
    const auto visitAll = [&visit](xmlNode* top) {
        if (visit)
            for (xmlNode* node = top; node; node = xml::XmlElement::nextDocElement(node, top))
                visit(node);
    };
    std::unordered_map<std::string, xmlNode*> templates;
    const auto collect = [&templates](const orvek::SetSPtr& set) -> qv::ECode {
        if (!set)
            return qv::ok;
        for (const orvek::BlobSPtr& value : set->values()) {
            const orvek::XmlBlobSPtr blob = orvek::XmlBlob::downcast(value);
            xmlNode* const element = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
            std::string id;
            QV_TRY(getShapetypeId(element, id));
            // emplace does not overwrite: with id t in this document's set and in a fallback, the
            // fallback's template is dropped.
            templates.emplace(id, element);
        }
        return qv::ok;
    };
    // Collecting comes before the namespace test, so a template without an id fails the update
    // even for a tree without VML.
    QV_TRY(collect(shapetypes_));
    for (const orvek::SetSPtr& set : fallbacks_)
        QV_TRY(collect(set));

    xmlNs* const v = vAt(root);
    if (!v) {
        visitAll(root);
        return qv::ok;
    }
    std::unordered_set<std::string> placed;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        // Compares the local name alone, so a shapetype under another prefix is refused too.
        if (named(node, xelem::shapetype))
            return QV_FAIL(qv::impossible, "the packed content still holds a shapetype");
        xmlNode* copy = nullptr;
        QV_TRY(placeShapetype(node, v, templates, placed, copy));
        // The copy stands before the shape and is not walked again.
        if (copy)
            visitAll(copy);
        // The shape follows its copy here, as it does in the tree, so the visits keep document
        // order.
        if (visit)
            visit(node);
    }
    return qv::ok;
}

} // namespace docx
