/*
 * Turns a properties part into a dictionary with one entry per child element, and a merged
 * dictionary back into a part. Explaining only reads the input's document, while packing fills the
 * handler's output document in place under its lock. On the way back the root may first take over
 * the inputs' namespace, then the entries are attached, their declarations moved up and the
 * children sorted.
 */
#include "open_xml/part/common/property_dictionary.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/sort.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/dictionary_pair.h"
#include "orvek/object/xml_blob.h"

#include <libxml/tree.h>

namespace ooxml {

namespace {

// The output root takes the namespace of the inputs' root when it has the
// same prefix and another URI: a Strict package names its properties in
// namespaces of its own, and its children must not land under a root of
// the other vocabulary.
void followInputRoot(const orvek::Dictionary& dictionary, xmlNode* root) {
    if (dictionary.pairs().empty() || !root->ns || root->ns->href == nullptr)
        return;
    // One entry is enough to find the vocabulary: its element still points to the document it was
    // read from, whose root is the input root.
    const orvek::XmlBlobSPtr blob = viewAs<orvek::XmlBlobPartial>(dictionary.pairs().front()->value());
    xmlNode* entry = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
    xmlNode* input = entry && entry->doc ? xmlDocGetRootElement(entry->doc) : nullptr;
    if (!input || !input->ns || !input->ns->href || xmlStrEqual(input->ns->href, root->ns->href) ||
        !xmlStrEqual(input->ns->prefix, root->ns->prefix))
        return;
    // The URI is replaced inside the declaration, so whatever refers to it follows. The
    // declaration owns its string: the old one is freed, and the new one is a copy, independent of
    // the input document.
    xmlFree(const_cast<xmlChar*>(root->ns->href));
    root->ns->href = xmlStrdup(input->ns->href);
}

} // namespace

qv::ECode explainPropertyDictionary(const PartBase& handler, const orvek::ObjectSPtr& object,
                                    const orvek::DescriptorSPtr& dictionary, const orvek::DescriptorSPtr& property,
                                    const std::vector<xml::ElementId>& notCanonical, orvek::ObjectSPtr& out) {
    const PartSPtr part = viewAs<PartPartial>(object);
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlDocSPtr doc;
    QV_TRY(part->getXmlDoc(doc));
    QV_TRY(explainChildrenByName(handler.source(), doc, xmlDocGetRootElement(doc.get()), dictionary, property, {},
                                 notCanonical, out));
    return qv::ok;
}

qv::ECode packPropertyDictionary(PartBase& handler, const orvek::ObjectSPtr& object,
                                 orvek::XmlDocKeepAlive& keepAlive, orvek::ObjectSPtr& out) {
    const orvek::DictionarySPtr dictionary = viewAs<orvek::DictionaryPartial>(object);
    if (!dictionary)
        return QV_FAIL(qv::null, nullptr);
    // Held until the return, because the steps below edit the handler's one output document.
    const PartBase::PackLock lock = handler.lockPackXmlDoc();
    xml::XmlDocSPtr doc = handler.getPackXmlDoc();
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return QV_FAIL(qv::null, "the properties part has no output root");
    // Only while the root is childless: children already bound to its declaration would change
    // namespace with it.
    if (!root->children)
        followInputRoot(*dictionary, root);
    QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(dictionary, root, keepAlive));
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    QV_TRY(xml::Sort::elementChildren(root, xml::Compare::byContent));
    PartSPtr part;
    QV_TRY(handler.packAsPart(doc, part));
    out = part;
    return qv::ok;
}

} // namespace ooxml
