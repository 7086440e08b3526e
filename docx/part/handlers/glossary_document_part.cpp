/*
 * Turns a glossary document into a group of objects that can be merged, and turns the merged group
 * back into XML. Reading runs through explain, which normalises the part's tree, rewrites its
 * relationship and numbering ids in place and then wraps the background and the blocks in blobs
 * that borrow nodes from that tree. Writing starts in onPackObject, which recognises the group by
 * its descriptor and lets pack clone the nodes into a new document. The ids are rewritten inside
 * explain, so the relationship handler and the numbering handler given to setNumberingPart need
 * their remap indexes filled before it is called.
 */
#include "docx/part/handlers/glossary_document_part.h"

#include "core/error/qverror.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/handlers/numbering_part.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/dictionary_pair.h"
#include "orvek/object/group.h"

#include <libxml/tree.h>

namespace docx {

const ooxml::ContentTypeSPtr GlossaryDocumentPart::theContentType = ooxml::ContentTypeFactory::create(
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml");
const ooxml::PartPathSPtr GlossaryDocumentPart::thePath = ooxml::PartPathFactory::create("/word/glossary/document.xml");
const orvek::DescriptorSPtr GlossaryDocumentPart::desc::group =
    orvek::DescriptorFactory::create("docx word glossary - group");
const orvek::DescriptorSPtr GlossaryDocumentPart::desc::background =
    orvek::DescriptorFactory::create("docx word glossary - background");
const orvek::DescriptorSPtr GlossaryDocumentPart::desc::docParts =
    orvek::DescriptorFactory::create("docx word glossary - docPart dict");
const orvek::DescriptorSPtr GlossaryDocumentPart::desc::docPart =
    orvek::DescriptorFactory::create("docx word glossary - docPart item");
const xml::NamespaceName GlossaryDocumentPart::xns::w{"w"};
const xml::ElementName GlossaryDocumentPart::xelem::background{"background"};
const xml::ElementName GlossaryDocumentPart::xelem::docParts{"docParts"};
const xml::ElementName GlossaryDocumentPart::xelem::docPart{"docPart"};
const xml::ElementName GlossaryDocumentPart::xelem::docPartPr{"docPartPr"};
const xml::ElementName GlossaryDocumentPart::xelem::glossaryDocument{"glossaryDocument"};
const xml::ElementName GlossaryDocumentPart::xelem::name{"name"};
const xml::AttributeName GlossaryDocumentPart::xattr::val{"val"};

namespace {

// Compares the local name alone. Callers that walk a child list test the node type themselves.
bool isGlossaryElement(const xmlNode* node, const xml::ElementName& name) {
    return xmlStrEqual(node->name, static_cast<const xmlChar*>(name));
}

// A std::string cannot be built from a null pointer, so a node without a name shows up as an empty
// string in the error messages.
std::string nameOf(const xmlNode* node) { return node->name ? reinterpret_cast<const char*>(node->name) : ""; }

} // namespace

// The context is stored unchecked: a null one is reported by explain and not here. numbering_
// stays empty until setNumberingPart is called.
GlossaryDocumentPart::GlossaryDocumentPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                                           const ooxml::RelationshipPartSPtr& relationships)
    : PartBase(document), context_(context), relationships_(relationships) {
    setRootElement(xns::w, xml::NamespaceHref::nil, xelem::glossaryDocument);
}

GlossaryDocumentPart::~GlossaryDocumentPart() = default;

// The nodes are wrapped last, after every in-place change, so the blobs show the normalised tree
// with its new ids. out is assigned only when all steps succeed.
qv::ECode GlossaryDocumentPart::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const ooxml::PartSPtr part = ooxml::viewAs<ooxml::PartPartial>(object);
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlDocSPtr doc;
    QV_TRY(part->getXmlDoc(doc));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // An empty document has no root, so null is tested before the name is read.
    if (!root || !isGlossaryElement(root, xelem::glossaryDocument)) {
        const std::string message = qv::withDetails("expected glossaryDocument, saw",
                                                    {{"glossaryDocument->name", root ? nameOf(root) : std::string()}});
        return QV_FAIL(qv::unexpected, message.c_str());
    }
    if (!context_)
        return QV_FAIL(qv::null, "the glossary is read with its document's context");
    QV_TRY(preprocessContent(context_->options(),
                             relationships_ ? relationships_->relationshipManager() : ooxml::RelationshipManagerSPtr(),
                             doc, root, nullptr, part));
    // Building blocks keep their images and links, and their lists follow
    // the glossary's renumbered numbering.
    if (relationships_ && !relationships_->remapIndex().empty())
        QV_TRY(updateRelationshipIds(relationships_->remapIndex(), root));
    // Without a numbering handler, or with an empty index, the list ids stay as they were read.
    // NumberingPart::onPrepared fills the index, so the merge of the numbering has to reach that
    // step before this method runs.
    if (numbering_ && !numbering_->remapIndex().empty())
        QV_TRY(NumberingPartMixin::updateNumberingIds(numbering_->remapIndex(), root));

    xmlNode* background = nullptr;
    orvek::DictionaryPartial::Builder dictionary;
    dictionary.set_source(part->source())
        .set_descriptor(desc::docParts)
        .set_type(orvek::DictionaryPartial::EType::mixture());
    // The walk is strict: a text node or comment still present at this level ends the read with
    // qv::unexpected, just as an unknown element does. If the background occurs more than once,
    // the last one is kept.
    for (xmlNode* child = root->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && isGlossaryElement(child, xelem::background)) {
            background = child;
            continue;
        }
        if (child->type != XML_ELEMENT_NODE || !isGlossaryElement(child, xelem::docParts)) {
            const std::string message =
                qv::withDetails("unknown child of glossaryDocument", {{"child->name", nameOf(child)}});
            return QV_FAIL(qv::unexpected, message.c_str());
        }
        // Several docParts elements feed the same dictionary in document order, and an empty one
        // adds nothing.
        for (xmlNode* block = child->children; block; block = block->next) {
            if (block->type != XML_ELEMENT_NODE || !isGlossaryElement(block, xelem::docPart)) {
                const std::string message =
                    qv::withDetails("expected docPart, saw", {{"docPartNode->name", nameOf(block)}});
                return QV_FAIL(qv::unexpected, message.c_str());
            }
            // The block's key is found along docPart, docPartPr, name and its w:val. A gap
            // anywhere on that path fails the whole part, since a block without a name cannot be
            // matched with its counterparts.
            xmlNode* properties = xml::XmlNode::getNamedChild(block, xns::w, xelem::docPartPr);
            if (!properties)
                return QV_FAIL(qv::unexpected, "could not find docPartPr");
            xmlNode* name = xml::XmlNode::getNamedChild(properties, xns::w, xelem::name);
            if (!name)
                return QV_FAIL(qv::unexpected, "could not find name child of docPartPr");
            const xmlChar* value = xml::XmlElement::getAttributeValue(name, xns::w, xattr::val);
            if (!value)
                return QV_FAIL(qv::unexpected, "could not find val attr of name child of docPartPr");
            orvek::XmlBlob::Builder builder;
            // Borrowed means the blob does not own the element: it stays linked in the tree held
            // by doc, and pack later clones it from there.
            builder.set_source(part->source())
                .set_descriptor(desc::docPart)
                .set_xmlElement(xml::XmlElementFactory::create(block, doc, xml::XmlObject::borrowed));
            orvek::XmlBlobSPtr blob;
            QV_TRY(builder.finalize(blob));
            // The key is the attribute text as it stands. Duplicates are not looked for here: two
            // blocks named Header push two pairs with that key.
            dictionary.mutable_pairs()->push_back(orvek::DictionaryPair::Builder()
                                                      .set_key(reinterpret_cast<const char*>(value))
                                                      .set_value(blob)
                                                      .finalize());
        }
    }

    orvek::ObjectSPtr backgroundBlob;
    if (background) {
        orvek::XmlBlob::Builder builder;
        builder.set_source(part->source())
            .set_descriptor(desc::background)
            .set_xmlElement(xml::XmlElementFactory::create(background, doc, xml::XmlObject::borrowed));
        QV_TRY(builder.finalize(backgroundBlob));
    }
    orvek::Group::Builder group;
    group.set_source(part->source()).set_descriptor(desc::group);
    // Pushed even when it is null, so that the dictionary stays at index 1 and the group has the
    // two values that pack insists on.
    group.mutable_values()->push_back(backgroundBlob);
    group.mutable_values()->push_back(dictionary.finalize());
    out = group.finalize();
    return qv::ok;
}

// The descriptors of the group and of the background are not in this list, so those objects get
// qv::notInterested like foreign ones.
qv::ECode GlossaryDocumentPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr&) {
    if (ooxml::hasDescriptor(object, {&desc::docParts, &desc::docPart}))
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

qv::ECode GlossaryDocumentPart::onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    if (!object || object->descriptor() != desc::group)
        return qv::notInterested;
    QV_TRY(pack(object, out));
    return qv::ok;
}

qv::ECode GlossaryDocumentPart::pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::GroupSPtr group = ooxml::viewAs<orvek::GroupPartial>(object);
    if (!group || group->values().size() != 2)
        return QV_FAIL(qv::impossible, nullptr);
    // Declared before doc and held until the method returns, so the lock covers the output
    // document from its creation to its release.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(packRoot(doc, root));
    const std::vector<orvek::ObjectSPtr>& values = group->values();
    // Cloned before docParts is created, which is what puts the background first under the root.
    // When there is none, the view is empty and the step is skipped.
    if (const orvek::XmlBlobSPtr background = ooxml::viewAs<orvek::XmlBlobPartial>(values[0]))
        QV_TRY(xml::XmlElement::cloneElement(background->xmlElement(), root));
    xmlNode* blocks = nullptr;
    QV_TRY(xml::XmlDoc::createElement(doc.get(), root->ns, xelem::docParts, blocks));
    // When xmlAddChild fails, the new element still belongs to the caller and has to be freed
    // here.
    if (!xmlAddChild(root, blocks)) {
        xmlFreeNode(blocks);
        return QV_FAIL(qv::null, nullptr);
    }
    // Only the values are written. The keys are not needed, because each cloned block still
    // carries its name in docPartPr. A dictionary without pairs leaves an empty docParts element.
    if (const orvek::DictionarySPtr dictionary = ooxml::viewAs<orvek::DictionaryPartial>(values[1])) {
        for (const orvek::DictionaryPairSPtr& pair : dictionary->pairs()) {
            const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(pair->value());
            if (!blob || !blob->xmlElement())
                return QV_FAIL(qv::unexpected, nullptr);
            QV_TRY(xml::XmlElement::cloneElement(blob->xmlElement(), blocks));
        }
    }
    if (!getNamespace(xns::w))
        return QV_FAIL(qv::null, nullptr);
    // This and the postprocessing work on the tree below root, so they come after the last clone
    // has been added.
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    QV_TRY(postprocessContent(relationships_, root, context_));
    ooxml::PartSPtr part;
    QV_TRY(packAsPart(doc, part));
    out = part;
    return qv::ok;
}

} // namespace docx
