/*
 * Turns a part whose root holds a list of elements into a dictionary with one entry per child, and
 * builds the part again from the merged dictionary. A Layout supplies the names, the child order
 * and the namespace handling, so one class serves different parts. The two descriptors made in the
 * constructor link the directions: explain tags its output with them, and the handlers recognise
 * objects by them.
 */
#include "open_xml/part/common/element_dictionary_part.h"

#include "core/error/qverror.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "orvek/object/dictionary.h"
#include "orvek/xml/xml_element_transformer.h"

#include <libxml/tree.h>

namespace ooxml {

ElementDictionaryPart::ElementDictionaryPart(const orvek::DocumentSPtr& document,
                                             const RelationshipPartSPtr& relationships, const PartPathSPtr& path,
                                             const Layout& layout)
    : PartBase(document), layout_(layout), relationships_(relationships) {
    setRootElement(layout.rootNamespace, xml::NamespaceHref::nil, layout.rootElement);
    // The path goes into both descriptors along with the layout's names.
    dictionary_ = partDescriptor(descriptorManager(), layout.prefix, layout.dictionary, path->value());
    entry_ = partDescriptor(descriptorManager(), layout.prefix, layout.entry, path->value());
}

ElementDictionaryPart::~ElementDictionaryPart() = default;

qv::ECode ElementDictionaryPart::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(readPart(object, relationships_, doc, root));
    QV_TRY(explainChildrenByName(source(), doc, root, dictionary_, entry_, {}, {}, out));
    return qv::ok;
}

qv::ECode ElementDictionaryPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr&) {
    // The dictionary and its entries belong to this part but cannot be broken down further here,
    // so they fail as unable; other objects are declined.
    if (hasDescriptor(object, {&dictionary_, &entry_}))
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

qv::ECode ElementDictionaryPart::onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    if (!hasDescriptor(object, {&dictionary_}))
        return qv::notInterested;
    QV_TRY(pack(object, out));
    return qv::ok;
}

qv::ECode ElementDictionaryPart::pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    // Taken before the document is fetched and held until return. Being declared first, it is
    // released after the local doc pointer.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc = getPackXmlDoc();
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    const orvek::DictionarySPtr dictionary = viewAs<orvek::DictionaryPartial>(object);
    if (!root || !dictionary)
        return QV_FAIL(qv::null, nullptr);
    // The root must be filled before namespaces are promoted and children sorted, since both work
    // on the elements placed here.
    QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(dictionary, root, documents_));
    if (!getNamespace(layout_.rootNamespace))
        return QV_FAIL(qv::null, nullptr);
    if (layout_.promoteNamespaces)
        QV_TRY(xml::XmlNode::promoteNamespaces(root));
    QV_TRY(xml::Sort::elementChildren(root, layout_.order, xml::Compare::keepOrder));
    QV_TRY(finishPack(*this, doc, root, &documents_, out));
    return qv::ok;
}

} // namespace ooxml
