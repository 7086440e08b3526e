/*
 * Converts two presentation parts between XML and mergeable objects. The presentation properties
 * class only hands a table of names, descriptors and child order to its base class. Table styles
 * are handled here in both directions: explain splits a style list into a group of two values, the
 * def attribute first and the dictionary of styles second, and pack rebuilds the list from a group
 * of that same shape. The constructor makes the four descriptors that tag these objects, and the
 * two handlers use them to recognise what explain produced.
 */
#include "pptx/part/presentation_properties_part.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/sort.h"
#include "core/xml/xml_attribute.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "orvek/agency/time_merge_agency.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/xml_blob.h"
#include "orvek/xml/xml_element_transformer.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace pptx {

// These pointers are filled by dynamic initialisation, in the order written here. A part
// constructed by a static initialiser in another source file could run first and find them empty.
const ooxml::ContentTypeSPtr PresentationPropertiesPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.presProps+xml");
const ooxml::PartPathSPtr PresentationPropertiesPart::thePath = ooxml::PartPathFactory::create("/ppt/presProps.xml");
const orvek::DescriptorPrefixSPtr PresentationPropertiesPart::desc::prefix =
    boost::make_shared<orvek::DescriptorPrefix>("pptx presProps");
const orvek::DescriptorTypeSPtr PresentationPropertiesPart::desc::singleElements =
    boost::make_shared<orvek::DescriptorType>("single elements dictionary");
const orvek::DescriptorTypeSPtr PresentationPropertiesPart::desc::presentationPr =
    boost::make_shared<orvek::DescriptorType>("presentationPr");
const xml::NamespaceName PresentationPropertiesPart::xns::p{"p"};
const xml::ElementName PresentationPropertiesPart::xelem::presentationPr{"presentationPr"};

const ooxml::ContentTypeSPtr TableStylesPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.tableStyles+xml");
const ooxml::PartPathSPtr TableStylesPart::thePath = ooxml::PartPathFactory::create("/ppt/tableStyles.xml");
const orvek::DescriptorPrefixSPtr TableStylesPart::desc::prefix =
    boost::make_shared<orvek::DescriptorPrefix>("pptx tableStyles");
const orvek::DescriptorTypeSPtr TableStylesPart::desc::group = boost::make_shared<orvek::DescriptorType>("group");
const orvek::DescriptorTypeSPtr TableStylesPart::desc::attributeDefault =
    boost::make_shared<orvek::DescriptorType>("default");
const orvek::DescriptorTypeSPtr TableStylesPart::desc::dictionary =
    boost::make_shared<orvek::DescriptorType>("dictionary");
const orvek::DescriptorTypeSPtr TableStylesPart::desc::tblStyle = boost::make_shared<orvek::DescriptorType>("tblStyle");
const xml::NamespaceName TableStylesPart::xns::a{"a"};
const xml::ElementName TableStylesPart::xelem::tblStyle{"tblStyle"};
const xml::ElementName TableStylesPart::xelem::tblStyleLst{"tblStyleLst"};
const xml::AttributeName TableStylesPart::xattr::def{"def"};
const xml::AttributeName TableStylesPart::xattr::styleId{"styleId"};

namespace {

// The schema order of the children of p:presentationPr.
const xml::Sort::IndexMap& presentationProperties() {
    // Built on the first call rather than at load time, so it is ready whenever a constructor asks
    // for it. Lower numbers go first: a showPr (3) read before a prnPr (0) is written after it.
    static const xml::Sort::IndexMap order = {{"prnPr", 0}, {"htmlPubPr", 1}, {"webPr", 2},
                                              {"showPr", 3}, {"clrMru", 4},    {"extLst", 5}};
    return order;
}

} // namespace

// The fields of the layout are matched by position, so their order here has to follow its
// declaration. The order map is a function static and outlives each part, whether the layout
// copies it or refers to it.
PresentationPropertiesPart::PresentationPropertiesPart(const orvek::DocumentSPtr& document,
                                                       const ooxml::RelationshipPartSPtr& relationships)
    : ElementDictionaryPart(document, relationships, thePath,
                            Layout{desc::prefix, desc::singleElements, desc::presentationPr, xns::p,
                                   xelem::presentationPr, presentationProperties(), true}) {}

PresentationPropertiesPart::~PresentationPropertiesPart() = default;

TableStylesPart::TableStylesPart(const orvek::DocumentSPtr& document, const orvek::TimeMergeAgencySPtr& agency,
                                 const ooxml::RelationshipPartSPtr& relationships)
    : PartBase(document), agency_(agency), relationships_(relationships) {
    // The namespace address is left nil here; only the prefix and the element name are given.
    setRootElement(xns::a, xml::NamespaceHref::nil, xelem::tblStyleLst);
    const std::string& name = thePath->value();
    // The four descriptors share the prefix and the part name and differ only in their type. Both
    // directions depend on them: explain stamps them on its objects, and the handlers compare
    // against them.
    group_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::group, name);
    default_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::attributeDefault, name);
    dictionary_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::dictionary, name);
    tblStyle_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::tblStyle, name);
}

TableStylesPart::~TableStylesPart() = default;

// Writes out only in its last step, so a failure at any earlier point leaves the caller's object
// as it was.
qv::ECode TableStylesPart::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(ooxml::readPart(object, relationships_, doc, root));
    orvek::XmlBlob::Builder style;
    // Source and descriptor are set before the builders go to the transformer, because the style
    // blobs and the dictionary are produced from them there.
    style.set_source(source()).set_descriptor(tblStyle_);
    orvek::DictionaryPartial::Builder styles;
    styles.set_source(source()).set_descriptor(dictionary_);
    // Styles are keyed by a styleId without a namespace, and only a:tblStyle elements are asked
    // for. A list with the ids A and B becomes a dictionary with the keys A and B, so two inputs
    // that both hold A meet on that key in a merge.
    QV_TRY(orvek::XmlElementTransformer::transformIntoElementDictionaryByAttributeValue(
        doc, root, xml::AttributeId(xml::NamespaceName::nil, xattr::styleId),
        {xml::ElementId(xns::a, xelem::tblStyle)}, style, styles));
    // xmlHasProp compares the local name alone and would also return a prefixed attribute such as
    // x:def. The namespace test turns that down, and it then counts as a missing def.
    xmlAttr* def = xmlHasProp(root, xattr::def);
    if (!def || def->ns)
        return QV_FAIL(qv::null, nullptr);
    orvek::XmlBlob::Builder defaultStyle;
    // The attribute is borrowed: it stays in the parsed tree instead of being copied out. That is
    // why doc is passed along with it, since the pointer is only good while that tree exists.
    defaultStyle.set_source(source())
        .set_descriptor(default_)
        .set_xmlAttribute(xml::XmlAttributeFactory::create(def, doc, xml::XmlObject::borrowed));
    orvek::ObjectSPtr defaultBlob;
    QV_TRY(defaultStyle.finalize(defaultBlob));
    // The input saved last decides the default style.
    if (agency_)
        QV_TRY(agency_->registerObject(default_, orvek::ObjectMergeAgency::Predicate()));
    orvek::Group::Builder group;
    group.set_source(source()).set_descriptor(group_);
    // The order is a contract with pack, which reads the default style at index 0 and the
    // dictionary at index 1.
    group.mutable_values()->push_back(defaultBlob);
    group.mutable_values()->push_back(styles.finalize());
    out = group.finalize();
    return qv::ok;
}

// Refuses objects that already carry one of this part's descriptors, since they are results of
// explain and cannot be split further here. Other objects are declined with qv::notInterested. It
// does not call explain, which has to be called directly.
qv::ECode TableStylesPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr&) {
    if (ooxml::hasDescriptor(object, {&group_, &default_, &dictionary_, &tblStyle_}))
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

// Accepts only the whole group. The default style, the dictionary and the single styles are
// declined on their own, because pack writes them together under one root.
qv::ECode TableStylesPart::onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    if (!ooxml::hasDescriptor(object, {&group_}))
        return qv::notInterested;
    QV_TRY(pack(object, out));
    return qv::ok;
}

qv::ECode TableStylesPart::pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::GroupSPtr group = ooxml::viewAs<orvek::GroupPartial>(object);
    // Checked before the lock is taken and before values are read by index, so the accesses to 0
    // and 1 below stay in range.
    if (!group || group->values().size() != 2)
        return QV_FAIL(qv::impossible, nullptr);
    // Kept in a named local so that it lasts until the function returns and covers each step on
    // the new tree, including finishPack. An unnamed result would be released at the end of this
    // statement.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(packRoot(doc, root));
    const orvek::XmlBlobSPtr def = ooxml::viewAs<orvek::XmlBlobPartial>(group->values()[0]);
    xmlAttr* attribute = def && def->xmlAttribute() ? def->xmlAttribute()->attribute() : nullptr;
    // The string is a fresh allocation with entity references expanded, and this function owns it.
    // A missing blob or attribute gives null, which ends in the qv::null below.
    xmlChar* value = attribute ? xmlNodeListGetString(attribute->doc, attribute->children, 1) : nullptr;
    // xmlSetProp copies the value, so it can be freed straight afterwards. The outcome is kept in
    // a flag so that the free happens on success and failure alike, before the early return. With
    // def set to A in the merged blob, the new root gets def set to A.
    const bool set = value && xmlSetProp(root, xattr::def, value);
    xmlFree(value);
    if (!set)
        return QV_FAIL(qv::null, nullptr);
    const orvek::DictionarySPtr styles = ooxml::viewAs<orvek::DictionaryPartial>(group->values()[1]);
    if (!styles)
        return QV_FAIL(qv::null, nullptr);
    QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(styles, root, documents_));
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    // Runs once all styles hang under the root, so the written order comes from the elements
    // themselves and not from the order in which the dictionary yields them.
    QV_TRY(xml::Sort::elementChildren(root, xml::Compare::byContent));
    QV_TRY(ooxml::finishPack(*this, doc, root, nullptr, out));
    return qv::ok;
}

} // namespace pptx
