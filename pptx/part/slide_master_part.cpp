/*
 * Empties the layout list of a slide master and later fills it again from a given set of layout
 * paths. preprocessContent clears the old entries but leaves the list element in place;
 * insertLayoutReferences expects it empty and writes one entry per layout. Each entry ties
 * together a number from the shared document context and a relationship that is added to the
 * caller's vector at the same time, so list and relationships must be used together.
 */
#include "pptx/part/slide_master_part.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/object/relationship.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/descriptor/descriptor.h"
#include "pptx/configuration/pptx_document_context.h"
#include "pptx/part/slide_layout_part.h"

#include <libxml/tree.h>

namespace pptx {

const orvek::DescriptorSPtr SlideMasterPart::desc::slideMaster = orvek::DescriptorFactory::create("slideMaster");
const ooxml::ContentTypeSPtr SlideMasterPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.slideMaster+xml");
const ooxml::RelationshipTypeSPtr SlideMasterPart::theRelationshipType = ooxml::RelationshipTypeFactory::create(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slideMaster");
const xml::NamespaceName SlideMasterPart::xns::p{"p"};
const xml::ElementName SlideMasterPart::xelem::sldLayoutIdLst{"sldLayoutIdLst"};
const xml::ElementName SlideMasterPart::xelem::sldLayoutId{"sldLayoutId"};
const xml::AttributeName SlideMasterPart::xattr::id{"id"};

namespace {

const xml::NamespaceHref theRelationshipsUri{"http://schemas.openxmlformats.org/officeDocument/2006/relationships"};

// The children of a master that come after its layout list.
const xml::ElementName theAfterLayoutList[] = {xml::ElementName("transition"), xml::ElementName("timing"),
                                               xml::ElementName("hf"), xml::ElementName("txStyles"),
                                               xml::ElementName("extLst")};

// A new empty layout list in its place among the root's children.
qv::ECode addLayoutList(xmlNode* root, xmlNs* p, xmlNode*& list) {
    // Created with the document but without a parent, so that its position can be chosen before it
    // is linked in.
    list = xmlNewDocNode(root->doc, p, SlideMasterPart::xelem::sldLayoutIdLst, nullptr);
    if (!list)
        return QV_FAIL(qv::null, nullptr);
    // The list goes before the first child that must follow it. The children cSld, clrMap,
    // txStyles become cSld, clrMap, sldLayoutIdLst, txStyles; with none of the followers present
    // it is appended at the end.
    for (xmlNode* child = root->children; child; child = child->next) {
        for (const xml::ElementName& name : theAfterLayoutList) {
            if (xml::XmlElement::isElement(child, SlideMasterPart::xns::p, name)) {
                xmlAddPrevSibling(child, list);
                return qv::ok;
            }
        }
    }
    xmlAddChild(root, list);
    return qv::ok;
}

} // namespace

// The list is emptied first, and an error there returns before the slide tree cleaning has touched
// the node.
qv::ECode SlideMasterPart::preprocessContent(xmlNode* node) {
    QV_TRY(removeLayoutReferences(node));
    QV_TRY(SlideTreeMixin::preprocessContent(node));
    return qv::ok;
}

qv::ECode SlideMasterPart::removeLayoutReferences(xmlNode* node) {
    if (!node)
        return QV_FAIL(qv::null, "no node to remove the layout references from");
    // A master without a list is valid and is left unchanged.
    xmlNode* list = xml::XmlNode::getNamedChild(node, xns::p, xelem::sldLayoutIdLst);
    if (!list)
        return qv::ok;
    // Takes the first child anew on each pass, since the one just handled has been freed and its
    // next pointer can no longer be read. Text or a comment between the entries also counts as an
    // unexpected child.
    while (xmlNode* child = list->children) {
        if (!xml::XmlElement::isElement(child, xns::p, xelem::sldLayoutId))
            return QV_FAIL(qv::unexpected, "sldLayoutIdLst had an unexpected child");
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    return qv::ok;
}

qv::ECode SlideMasterPart::insertLayoutReferences(const std::vector<ooxml::PartPathSPtr>& layoutPaths,
                                                  PptxDocumentContext& context, xmlNode* root,
                                                  std::vector<ooxml::RelationshipSPtr>& relationships) {
    if (!root || !root->doc)
        return QV_FAIL(qv::null, "no master root in a document");
    // Only logged; the call goes on and leaves an existing list empty.
    if (layoutPaths.empty()) {
        LGR_LOG(lgr::Info) << "slide master with empty slide layout list. This is valid but very rare case - make "
                              "sure it is not an error.";
    }
    xmlNode* const docRoot = xmlDocGetRootElement(root->doc);
    // Looked up on the document's root, not on the root passed in. If p is not declared there, the
    // list step and the loop are both skipped, and the call returns ok with no relationship added.
    xmlNs* const p = xml::XmlNode::searchNamespace(docRoot, xns::p);
    // A master read without a list gets one for its layouts, so that they
    // stay reachable from it.
    if (p && !layoutPaths.empty() && !xml::XmlNode::getNamedChild(root, xns::p, xelem::sldLayoutIdLst)) {
        xmlNode* added = nullptr;
        QV_TRY(addLayoutList(root, p, added));
    }
    // Does not stop at the first match: a second list would get its own entries, with further ids
    // and relationships for the same layouts.
    for (xmlNode* list = root->children; p && list; list = list->next) {
        if (!xml::XmlElement::isElement(list, xns::p, xelem::sldLayoutIdLst))
            continue;
        // Any child node counts, even blank text. removeLayoutReferences must therefore have run
        // on a master that came with entries, or old and new ones would mix.
        if (list->children)
            return QV_FAIL(qv::unexpected, "master's list of layouts was not empty");
        xmlNs* r = nullptr;
        QV_TRY(xml::XmlNode::getOrAddNamespace(docRoot, ooxml::RelationshipPartMixin::xns::r, theRelationshipsUri, r));
        for (const ooxml::PartPathSPtr& layout : layoutPaths) {
            // Has to come before the entry is filled, because the r:id below is taken from the
            // last relationship in the vector.
            QV_TRY(ooxml::RelationshipPartMixin::addImplicitRelationship(layout, SlideLayoutPart::theRelationshipType,
                                                                         relationships));
            xmlNode* entry = xmlNewChild(list, p, xelem::sldLayoutId, nullptr);
            // The entry gets two attributes with the local name id: a plain one from the counter
            // and one in the r namespace. With the counter at 2147483650 and the relationship
            // rId3, they read id 2147483650 and r:id rId3. The number is drawn only once the entry
            // exists. The temporary string lives until the whole condition is evaluated, and
            // libxml2 copies it.
            if (!entry || !xmlSetProp(entry, xattr::id, BAD_CAST std::to_string(context.nextMasterLayoutId()).c_str()) ||
                !xmlSetNsProp(entry, r, SlideLayoutPart::xattr::id, BAD_CAST relationships.back()->id().value().c_str()))
                return QV_FAIL(qv::null, nullptr);
        }
    }
    return qv::ok;
}

} // namespace pptx
