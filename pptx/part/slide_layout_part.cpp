/*
 * Attaches a temporary element to a slide layout's root that carries a relationship id, reads the
 * id back and takes the element out again. Reading and removing both locate it as the last element
 * child, so no element may be appended after it in between. The id has to be read before removal,
 * which frees the element.
 */
#include "pptx/part/slide_layout_part.h"

#include "core/error/qverror.h"
#include "core/xml/xml_node.h"
#include "open_xml/object/relationship-partial.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/descriptor/descriptor.h"

#include <libxml/tree.h>

namespace pptx {

const orvek::DescriptorSPtr SlideLayoutPart::desc::slideLayout = orvek::DescriptorFactory::create("slideLayout");
const ooxml::ContentTypeSPtr SlideLayoutPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.slideLayout+xml");
const ooxml::RelationshipTypeSPtr SlideLayoutPart::theRelationshipType = ooxml::RelationshipTypeFactory::create(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideLayout");
const xml::NamespaceName SlideLayoutPart::xns::r{"r"};
const xml::ElementName SlideLayoutPart::xelem::_masterRef{"_masterRef"};
const xml::AttributeName SlideLayoutPart::xattr::id{"id"};

namespace {

const xml::NamespaceHref theRelUri{"http://schemas.openxmlformats.org/officeDocument/2006/relationships"};

// The root's last element child when it is the marker, else null.
xmlNode* marker(xmlNode* root) {
    // Trailing text and comments are stepped over. With the children cSld, _masterRef and a line
    // break, the marker is found; with extLst after _masterRef the result is null. Only the local
    // name is compared, not the namespace.
    xmlNode* last = root ? root->last : nullptr;
    while (last && last->type != XML_ELEMENT_NODE)
        last = last->prev;
    return last && xmlStrEqual(last->name, SlideLayoutPart::xelem::_masterRef) ? last : nullptr;
}

} // namespace

qv::ECode SlideLayoutPart::insertMasterReference(const ooxml::RelationshipSPtr& relationship, xmlNode* root) {
    if (!root || !root->doc || !relationship)
        return QV_FAIL(qv::null, "no layout root in a document or no master relationship");
    // xmlNewChild appends at the end, which is what makes the new element the last one that marker
    // looks for. It takes the root's own namespace.
    xmlNode* const added = xmlNewChild(root, root->ns, xelem::_masterRef, nullptr);
    if (!added)
        return QV_FAIL(qv::null, nullptr);
    xmlNs* r = nullptr;
    QV_TRY(xml::XmlNode::getOrAddNamespace(xmlDocGetRootElement(root->doc), xns::r, theRelUri, r));
    // The attribute needs the namespace obtained above: with a null one, libxml2 would write a
    // plain id instead of r:id.
    if (!xmlSetNsProp(added, r, xattr::id, BAD_CAST relationship->id().value().c_str()))
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

qv::ECode SlideLayoutPart::getMasterReference(xmlNode* root, ooxml::RelationshipId& id) {
    xmlNode* const found = marker(root);
    if (!found)
        return QV_FAIL(qv::unexpected, nullptr);
    QV_TRY(ooxml::RelationshipPartMixin::getReferenceRelationshipId(found, xattr::id, id));
    return qv::ok;
}

qv::ECode SlideLayoutPart::removeMasterReference(xmlNode* root) {
    xmlNode* const found = marker(root);
    if (!found)
        return QV_FAIL(qv::unexpected, nullptr);
    // xmlFreeNode does not detach the node, so without the unlink the root and the previous
    // sibling would keep pointers to freed memory.
    xmlUnlinkNode(found);
    xmlFreeNode(found);
    return qv::ok;
}

} // namespace pptx
