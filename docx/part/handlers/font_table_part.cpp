/*
 * Splits a font table into pieces that can be merged and rebuilds the part from the merged pieces.
 * explain turns the document into a dictionary of fonts; onExplainObject breaks a font into its
 * child elements, and a panose1 child into smart text. onPackObject runs the other way: text
 * becomes a one-attribute element, a font's dictionary a font element, and the top dictionary the
 * finished part. Descriptors made in the constructor choose the route in both directions, so an
 * object must keep the one it was built with. The pack methods build in one shared output
 * document, under its lock.
 */
#include "docx/part/handlers/font_table_part.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/sort.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/smarts/smart_plain_text.h"
#include "orvek/xml/xml_element_transformer.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace docx {

// An entry's index is its sort rank when a font is packed: altName is 0, panose1 is 1,
// embedBoldItalic is 10. Moving an entry therefore changes the order of the written elements.
const char* const fontProperties[] = {"altName",    "panose1",     "charset",     "family",
                                      "notTrueType", "pitch",      "sig",         "embedRegular",
                                      "embedBold",  "embedItalic", "embedBoldItalic"};
// Computed here because the header declares the array without a size, so sizeof works only beside
// the definition. The value, 11, is also the rank of unlisted names, so it must keep following the
// array.
const std::size_t fontPropertiesCount = sizeof(fontProperties) / sizeof(fontProperties[0]);

const ooxml::ContentTypeSPtr FontTablePart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml");
const ooxml::PartPathSPtr FontTablePart::thePath = ooxml::PartPathFactory::create("/word/fontTable.xml");

const xml::NamespaceName FontTablePart::xns::w{"w"};
const xml::ElementName FontTablePart::xelem::charset{"charset"};
const xml::ElementName FontTablePart::xelem::family{"family"};
const xml::ElementName FontTablePart::xelem::font{"font"};
const xml::ElementName FontTablePart::xelem::fonts{"fonts"};
const xml::ElementName FontTablePart::xelem::panose1{"panose1"};
const xml::ElementName FontTablePart::xelem::pitch{"pitch"};
const xml::ElementName FontTablePart::xelem::sig{"sig"};
const xml::AttributeName FontTablePart::xattr::name{"name"};
const xml::AttributeName FontTablePart::xattr::val{"val"};

const orvek::DescriptorPrefixSPtr FontTablePart::desc::prefix =
    boost::make_shared<orvek::DescriptorPrefix>("docx word fontTable");
// The types follow the stages of explaining: explain tags its results with dictionary and font,
// explainFont with font dictionary and font attribute, explainFontProperty with font attribute
// panose1.
const orvek::DescriptorTypeSPtr FontTablePart::desc::dictionary = boost::make_shared<orvek::DescriptorType>("dictionary");
const orvek::DescriptorTypeSPtr FontTablePart::desc::font = boost::make_shared<orvek::DescriptorType>("font");
const orvek::DescriptorTypeSPtr FontTablePart::desc::fontDictionary =
    boost::make_shared<orvek::DescriptorType>("font dictionary");
const orvek::DescriptorTypeSPtr FontTablePart::desc::fontProperty =
    boost::make_shared<orvek::DescriptorType>("font attribute");
const orvek::DescriptorTypeSPtr FontTablePart::desc::fontPropertyPanose1 =
    boost::make_shared<orvek::DescriptorType>("font attribute panose1");

namespace {

// The PANOSE-1 value that the principal rule merges against.
const char thePanoseParameter[] = "00000000000000000000";

// The map is built on the first call and shared by later ones; C++ guarantees that concurrent
// first calls initialise it once.
const xml::Sort::IndexMap& fontPropertyOrder() {
    static const xml::Sort::IndexMap order = [] {
        xml::Sort::IndexMap made;
        for (std::size_t i = 0; i < fontPropertiesCount; ++i)
            made[fontProperties[i]] = i;
        // Names missing from the table share rank 11, one past embedBoldItalic at 10, so they sort
        // behind the known children.
        made[xml::Sort::anyElementName] = fontPropertiesCount;
        return made;
    }();
    return order;
}

// Compares the local name alone, case-sensitively; the node's namespace plays no part in the
// match.
bool named(const xmlNode* node, const xml::ElementName& name) {
    return xmlStrEqual(node->name, static_cast<const xmlChar*>(name));
}

} // namespace

FontTablePart::FontTablePart(const orvek::DocumentSPtr& document, const ooxml::PartPathSPtr& partPath,
                             const ooxml::RelationshipPartSPtr& relationships)
    : PartBase(document), relationships_(relationships) {
    setRootElement(xns::w, xml::NamespaceHref::nil, xelem::fonts);
    // The path is dereferenced at once, so partPath must not be null, while relationships may be.
    const std::string& name = partPath->value();
    // The five descriptors share prefix and path and differ only in type. They are set once here
    // and are what onExplainObject and onPackObject compare against.
    dictionary_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::dictionary, name);
    font_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::font, name);
    fontDictionary_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::fontDictionary, name);
    fontProperty_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::fontProperty, name);
    fontPropertyPanose1_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::fontPropertyPanose1, name);
}

FontTablePart::~FontTablePart() = default;

qv::ECode FontTablePart::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    // Embedded fonts keep pointing at their renumbered relationships.
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(ooxml::readPart(object, relationships_, doc, root));
    orvek::XmlBlob::Builder blobBuilder;
    blobBuilder.set_source(source()).set_descriptor(font_);
    orvek::DictionaryPartial::Builder builder;
    builder.set_source(source()).set_descriptor(dictionary_);
    // The w name attribute is the key. Each entry is a blob tagged font_, which is how
    // onExplainObject recognises it if that font has to be split later.
    QV_TRY(orvek::XmlElementTransformer::transformIntoElementDictionaryByAttributeValueIgnoreDuplicates(
        doc, root, xml::AttributeId(xns::w, xattr::name), {xml::ElementId(xns::w, xelem::font)}, blobBuilder,
        builder));
    out = builder.finalize();
    return qv::ok;
}

qv::ECode FontTablePart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    // A null object yields an empty descriptor, so it falls through to notInterested instead of
    // being dereferenced.
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    if (descriptor && descriptor == font_) {
        // Another input's font: its own document explains it.
        if (object->source() != source())
            return qv::ok;
        QV_TRY(explainFont(object, out));
        return qv::ok;
    }
    // The source rule for fonts holds for their children too: one from another input returns ok
    // with out left untouched.
    if (descriptor && descriptor == fontProperty_) {
        if (object->source() != source())
            return qv::ok;
        QV_TRY(explainFontProperty(object, out));
        return qv::ok;
    }
    return qv::notInterested;
}

qv::ECode FontTablePart::explainFont(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    if (!blob || !blob->xmlElement() || !blob->xmlElement()->node())
        return QV_FAIL(qv::null, nullptr);
    orvek::XmlBlob::Builder blobBuilder;
    blobBuilder.set_source(source()).set_descriptor(fontProperty_);
    orvek::DictionaryPartial::Builder builder;
    // The font's own blob travels along as metadata. The dictionary holds only child elements, and
    // the name is an attribute of the font itself, so packFont has to read it back from this blob.
    builder.set_source(source()).set_descriptor(fontDictionary_).set_metaData(blob);
    QV_TRY(orvek::XmlElementTransformer::transformIntoElementDictionaryByElementName(
        blob->xmlElement()->doc(), blob->xmlElement()->node(), {}, {}, blobBuilder, builder));
    out = builder.finalize();
    return qv::ok;
}

qv::ECode FontTablePart::explainFontProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    xmlNode* node = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
    if (!node)
        return QV_FAIL(qv::null, nullptr);
    // Values not broken down further: nothing.
    if (named(node, xelem::charset) || named(node, xelem::family) || named(node, xelem::pitch) ||
        named(node, xelem::sig)) {
        // An empty out with ok means there is nothing further to split, which keeps these children
        // apart from the unsupported ones that end in qv::unable below.
        out.reset();
        return qv::ok;
    }
    if (named(node, xelem::panose1)) {
        const xmlChar* value = xml::XmlElement::getAttributeValue(node, xns::w, xattr::val);
        // A panose1 element without its val attribute is reported as malformed input, unlike a
        // missing node, which gives qv::null.
        if (!value)
            return QV_FAIL(qv::invalidDataFormat, nullptr);
        // The descriptor set here later leads the merged text to packFontPropertyPanose1.
        out = orvek::SmartPlainTextPartial::Builder()
                  .set_source(source())
                  .set_descriptor(fontPropertyPanose1_)
                  .set_type(orvek::SmartPlainTextPartial::EType::principal())
                  .set_parameter(thePanoseParameter)
                  .set_text(reinterpret_cast<const char*>(value))
                  .finalize();
        return qv::ok;
    }
    // Children such as altName or embedRegular end here although they have a rank in
    // fontProperties: they can be ordered when packed, but not split. The error carries the
    // element's name.
    const std::string message =
        qv::withDetails("usupported font attribute", {{"node->name", reinterpret_cast<const char*>(node->name)}});
    return QV_FAIL(qv::unable, message.c_str());
}

// Unlike explaining, packing does not look at the source; the descriptor alone decides. Objects
// tagged font_ or fontProperty_ get notInterested.
qv::ECode FontTablePart::onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    if (descriptor && descriptor == fontDictionary_) {
        QV_TRY(packFont(object, out));
        return qv::ok;
    }
    if (descriptor && descriptor == dictionary_) {
        QV_TRY(pack(object, out));
        return qv::ok;
    }
    if (descriptor && descriptor == fontPropertyPanose1_) {
        QV_TRY(packFontPropertyPanose1(object, out));
        return qv::ok;
    }
    return qv::notInterested;
}

qv::ECode FontTablePart::initProperty(const xml::NamespaceName& prefix, const xml::ElementName& elementName,
                                      const std::string& value, orvek::ObjectSPtr& out) {
    // Taken before the document is fetched and held until return, since creating the element
    // touches the output document that other pack calls share.
    const PackLock lock = lockPackXmlDoc();
    const xml::XmlDocSPtr doc = getPackXmlDoc();
    // A missing document and an undeclared prefix both leave ns null, so one check covers the two.
    xmlNs* ns = doc ? getNamespace(prefix) : nullptr;
    if (!ns)
        return QV_FAIL(qv::null, nullptr);
    xmlNode* node = nullptr;
    QV_TRY(xml::XmlDoc::createElement(doc.get(), ns, elementName, node));
    // Owned: freed with the blob; the pack copies it into the tree.
    const xml::XmlElementSPtr element = xml::XmlElementFactory::create(node, doc, xml::XmlObject::owned);
    // Added only after the node has its owning wrapper, so a failure here does not leak the node.
    QV_TRY(xml::XmlElement::newAttribute(node, ns, xattr::val,
                                         reinterpret_cast<const xml::AttributeValueChar*>(value.c_str())));
    orvek::XmlBlob::Builder builder;
    builder.set_xmlElement(element);
    QV_TRY(builder.finalize(out));
    return qv::ok;
}

// The merged text becomes the val attribute of a new panose1 element, the reverse of
// explainFontProperty.
qv::ECode FontTablePart::packFontPropertyPanose1(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::SmartPlainTextSPtr text = ooxml::viewAs<orvek::SmartPlainTextPartial>(object);
    if (!text)
        return QV_FAIL(qv::null, nullptr);
    QV_TRY(initProperty(xns::w, xelem::panose1, text->text(), out));
    return qv::ok;
}

qv::ECode FontTablePart::packFont(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::DictionarySPtr dictionary = ooxml::viewAs<orvek::DictionaryPartial>(object);
    if (!dictionary)
        return QV_FAIL(qv::null, nullptr);
    const orvek::XmlBlobSPtr read = ooxml::viewAs<orvek::XmlBlobPartial>(dictionary->metaData());
    xmlNode* readNode = read && read->xmlElement() ? read->xmlElement()->node() : nullptr;
    const xmlChar* name = readNode ? xml::XmlElement::getAttributeValue(readNode, xns::w, xattr::name) : nullptr;
    // A font cannot be written without its name, so dictionaries lacking the metadata blob or the
    // attribute fail before the lock is taken.
    if (!name)
        return QV_FAIL(qv::null, nullptr);

    const PackLock lock = lockPackXmlDoc();
    const xml::XmlDocSPtr doc = getPackXmlDoc();
    xmlNs* ns = doc ? getNamespace(xns::w) : nullptr;
    if (!ns)
        return QV_FAIL(qv::null, nullptr);
    xmlNode* node = nullptr;
    QV_TRY(xml::XmlDoc::createElement(doc.get(), ns, xelem::font, node));
    const xml::XmlElementSPtr element = xml::XmlElementFactory::create(node, doc, xml::XmlObject::owned);
    // libxml2 copies the string, so the new element does not depend on the input document that
    // name points into.
    if (!xmlNewNsProp(node, ns, xattr::name, name))
        return QV_FAIL(qv::null, nullptr);
    DocSet documents;
    QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(dictionary, node, documents));
    // Must follow the step that fills in the children. With panose1 at 1 and sig at 6, panose1 is
    // written first whatever order the dictionary gave.
    QV_TRY(xml::Sort::elementChildren(node, fontPropertyOrder(), xml::Compare::keepOrder));
    orvek::XmlBlob::Builder builder;
    builder.set_xmlElement(element);
    QV_TRY(builder.finalize(out));
    return qv::ok;
}

qv::ECode FontTablePart::pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::DictionarySPtr dictionary = ooxml::viewAs<orvek::DictionaryPartial>(object);
    if (!dictionary)
        return QV_FAIL(qv::null, nullptr);
    // Held across the whole build, because finishPack expects its caller to have the lock.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(packRoot(doc, root));
    // Besides filling the root, this collects in documents_ the documents copied from, which
    // finishPack needs for the mc: attributes; it has to run first.
    QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(dictionary, root, documents_));
    // Fonts carry their name alone: content order is name order.
    QV_TRY(xml::Sort::elementChildren(root, xml::Compare::byContent));
    QV_TRY(ooxml::finishPack(*this, doc, root, &documents_, out));
    return qv::ok;
}

} // namespace docx
