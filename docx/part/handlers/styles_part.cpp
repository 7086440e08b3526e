/*
 * Splits a w:styles part into pieces that can be merged separately and builds a new part from the
 * merged pieces. explain cleans and renumbers the XML tree, then wraps its nodes in a group of
 * four slots. pack reads the slots by position and copies their content under a new root. Both
 * rely on descriptors made in the constructor, by which the callbacks recognise this handler's own
 * objects. The base's styles dictionary is remembered during explain because pack may need it, so
 * the base has to be explained by the same handler before packing.
 */
#include "docx/part/handlers/styles_part.h"

#include "core/error/qverror.h"
#include "core/xml/xml_attribute.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/part/handlers/numbering_part.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/dictionary_pair.h"
#include "orvek/object/group.h"
#include "orvek/xml/xml_element_transformer.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <set>
#include <string>

namespace docx {

// One class serves both kinds of part: the constructor is given a content type, which
// contentType() hands back unchanged.
const ooxml::ContentTypeSPtr StylesPart::stylesContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
const ooxml::ContentTypeSPtr StylesPart::stylesWithEffectsContentType =
    ooxml::ContentTypeFactory::create("application/vnd.ms-word.stylesWithEffects+xml");

// The prefix and the types below are shared by every instance. The constructor joins them with the
// part's path, and the results, not these constants, mark the objects.
const orvek::DescriptorPrefixSPtr StylesPart::desc::prefix =
    boost::make_shared<orvek::DescriptorPrefix>("docx word styles");
const orvek::DescriptorTypeSPtr StylesPart::desc::group = boost::make_shared<orvek::DescriptorType>("group");
const orvek::DescriptorTypeSPtr StylesPart::desc::docDefaultsBlob =
    boost::make_shared<orvek::DescriptorType>("docDefaults blob");
const orvek::DescriptorTypeSPtr StylesPart::desc::latentStyleElement =
    boost::make_shared<orvek::DescriptorType>("latentStyle");
const orvek::DescriptorTypeSPtr StylesPart::desc::latentStylesDictionary =
    boost::make_shared<orvek::DescriptorType>("latentStyles dictionary");
const orvek::DescriptorTypeSPtr StylesPart::desc::latentStylesDictionaryAttr =
    boost::make_shared<orvek::DescriptorType>("latentStyles prop");
const orvek::DescriptorTypeSPtr StylesPart::desc::latentStylesPropDictionary =
    boost::make_shared<orvek::DescriptorType>("latentStyles props dictionary");
const orvek::DescriptorTypeSPtr StylesPart::desc::stylesDictionary =
    boost::make_shared<orvek::DescriptorType>("styles dictionary");
const orvek::DescriptorTypeSPtr StylesPart::desc::styleElement =
    boost::make_shared<orvek::DescriptorType>("style element");

const xml::NamespaceName StylesPart::xns::w{"w"};
const xml::ElementName StylesPart::xelem::docDefaults{"docDefaults"};
const xml::ElementName StylesPart::xelem::latentStyles{"latentStyles"};
const xml::ElementName StylesPart::xelem::lsdException{"lsdException"};
const xml::ElementName StylesPart::xelem::style{"style"};
const xml::ElementName StylesPart::xelem::styles{"styles"};
const xml::AttributeName StylesPart::xattr::name{"name"};
const xml::AttributeName StylesPart::xattr::styleId{"styleId"};

namespace {

const char theNotImplemented[] = "Merging documents with modified styles is not yet implemented.";

} // namespace

// Registered with the time agency for style elements. The checks run from the outside in, so a
// blob without an element, such as one holding an attribute, gives false before node() is reached.
bool predicate(const orvek::ObjectSPtr& object) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    return blob && blob->xmlElement() && blob->xmlElement()->node();
}

StylesPart::StylesPart(const orvek::DocumentSPtr& document, const ooxml::PartPathSPtr& path,
                       const ooxml::ContentTypeSPtr& contentType, const orvek::TimeMergeAgencySPtr& agency)
    : PartBase(document), path_(path), contentType_(contentType), timeAgency_(agency) {
    setRootElement(xns::w, xml::NamespaceHref::nil, xelem::styles);
    // The path goes into every descriptor, so handlers for different paths ask for differently
    // named descriptors and their styles are not taken for each other's.
    const std::string& name = path->value();
    group_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::group, name);
    docDefaultsBlob_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::docDefaultsBlob, name);
    latentStylesDictionary_ =
        ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::latentStylesDictionary, name);
    latentStylesDictionaryAttr_ =
        ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::latentStylesDictionaryAttr, name);
    latentStyleElement_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::latentStyleElement, name);
    latentStylesPropDictionary_ =
        ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::latentStylesPropDictionary, name);
    stylesDictionary_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::stylesDictionary, name);
    styleElement_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::styleElement, name);
}

StylesPart::~StylesPart() = default;

qv::ECode StylesPart::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const ooxml::PartSPtr part = ooxml::viewAs<ooxml::PartPartial>(object);
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlDocSPtr doc;
    QV_TRY(part->getXmlDoc(doc));
    // The tree stands for the part from now on: its text is not held beside it.
    part->releaseData();
    // Both tree edits come before any blob is built, so every object below carries the edited
    // values. If the remap index maps numId 3 to 12, a style naming list 3 is compared and packed
    // with 12. The index is filled by the numbering handler's onPrepared, which therefore has to
    // run first; while it is empty the ids stay as they were read.
    xmlNode* root = xmlDocGetRootElement(doc.get());
    QV_TRY(cleanUpRsids(root));
    // Styles name lists by this input's ids: they follow the renumbering.
    if (numbering_ && !numbering_->remapIndex().empty())
        QV_TRY(NumberingPartMixin::updateNumberingIds(numbering_->remapIndex(), root));

    orvek::ObjectSPtr docDefaults;
    if (xmlNode* node = xml::XmlNode::getNamedChild(root, xns::w, xelem::docDefaults)) {
        orvek::XmlBlob::Builder builder;
        // The element is borrowed: the node still belongs to doc and must not be freed through the
        // blob. An input without w:docDefaults leaves the pointer null.
        builder.set_source(source())
            .set_descriptor(docDefaultsBlob_)
            .set_xmlElement(xml::XmlElementFactory::create(node, doc, xml::XmlObject::borrowed));
        QV_TRY(builder.finalize(docDefaults));
    }

    // Attributes and exceptions of w:latentStyles become two dictionaries so that they merge entry
    // by entry. If one input changes w:defUIPriority and another the exception for "heading 1",
    // the changes fall under different keys. Both pointers stay null when the element is absent.
    orvek::ObjectSPtr properties;
    orvek::ObjectSPtr exceptions;
    if (xmlNode* node = xml::XmlNode::getNamedChild(root, xns::w, xelem::latentStyles)) {
        orvek::XmlBlob::Builder blobBuilder;
        blobBuilder.set_source(source()).set_descriptor(latentStyleElement_);
        orvek::DictionaryPartial::Builder builder;
        builder.set_source(source()).set_descriptor(latentStylesDictionary_);
        QV_TRY(orvek::XmlElementTransformer::transformIntoElementDictionaryByAttributeValue(
            doc, node, xml::AttributeId(xns::w, xattr::name), {xml::ElementId(xns::w, xelem::lsdException)},
            blobBuilder, builder));
        exceptions = builder.finalize();

        orvek::XmlBlob::Builder attributeBuilder;
        attributeBuilder.set_source(source()).set_descriptor(latentStylesDictionaryAttr_);
        orvek::DictionaryPartial::Builder propertiesBuilder;
        propertiesBuilder.set_source(source()).set_descriptor(latentStylesPropDictionary_);
        QV_TRY(orvek::XmlElementTransformer::transformIntoAttributeDictionaryByAttributeName(
            doc, node, attributeBuilder, propertiesBuilder));
        properties = propertiesBuilder.finalize();
    }

    // Keyed by w:styleId, not by the display name; pack uses the same keys to find which base
    // styles are gone.
    orvek::XmlBlob::Builder styleBuilder;
    styleBuilder.set_source(source()).set_descriptor(styleElement_);
    orvek::DictionaryPartial::Builder stylesBuilder;
    stylesBuilder.set_source(source()).set_descriptor(stylesDictionary_);
    QV_TRY(orvek::XmlElementTransformer::transformIntoElementDictionaryByAttributeValue(
        doc, root, xml::AttributeId(xns::w, xattr::styleId), {xml::ElementId(xns::w, xelem::style)}, styleBuilder,
        stylesBuilder));

    // All four slots are pushed, null ones included, because pack tells the members apart by
    // position alone: defaults, latent attributes, latent exceptions, styles. Leaving out an
    // absent one would shift the rest.
    orvek::Group::Builder group;
    group.set_source(source()).set_descriptor(group_);
    group.mutable_values()->push_back(docDefaults);
    group.mutable_values()->push_back(properties);
    group.mutable_values()->push_back(exceptions);
    const orvek::DictionarySPtr styles = stylesBuilder.finalize();
    // Kept only from the base input, so that pack can later restore styles the merge dropped.
    if (source() == orvek::ObjectPartial::ESourceId::base())
        baseStyles_ = styles;
    group.mutable_values()->push_back(styles);
    out = group.finalize();

    // Only style elements are handed to the agency; the defaults and latent styles are not. The
    // result is dropped on purpose, so a failed registration does not fail explain.
    if (timeAgency_)
        (void)timeAgency_->registerObject(styleElement_, &predicate);
    return qv::ok;
}

qv::ECode StylesPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr&) {
    // group_ is left out of the list, so a group falls through to notInterested.
    if (ooxml::hasDescriptor(object, {&docDefaultsBlob_, &latentStyleElement_, &latentStylesDictionary_,
                                      &latentStylesDictionaryAttr_, &latentStylesPropDictionary_, &stylesDictionary_,
                                      &styleElement_}))
        return QV_FAIL(qv::unable, theNotImplemented);
    return qv::notInterested;
}

qv::ECode StylesPart::onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    if (!object || object->descriptor() != group_)
        return qv::notInterested;
    QV_TRY(pack(object, out));
    return qv::ok;
}

qv::ECode StylesPart::pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    // Held until the function returns, so it covers the work on the new document through
    // finishPack.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(packRoot(doc, root));
    const orvek::GroupSPtr group = ooxml::viewAs<orvek::GroupPartial>(object);
    if (!group || group->values().size() != 4)
        return QV_FAIL(qv::unexpected, nullptr);
    // The slots are written in the order the w:styles schema requires: w:docDefaults,
    // w:latentStyles, then the w:style elements.
    const std::vector<orvek::ObjectSPtr>& members = group->values();

    if (members[0]) {
        const orvek::XmlBlobSPtr docDefaults = ooxml::viewAs<orvek::XmlBlobPartial>(members[0]);
        if (!docDefaults || !docDefaults->xmlElement())
            return QV_FAIL(qv::unexpected, nullptr);
        // The node belongs to an input's tree, so it is copied, not moved. Its document joins
        // documents_, which is passed to finishPack.
        QV_TRY(xml::XmlElement::cloneElement(docDefaults->xmlElement(), root));
        documents_.insert(docDefaults->xmlElement()->doc());
    }

    const orvek::DictionarySPtr properties = ooxml::viewAs<orvek::DictionaryPartial>(members[1]);
    const orvek::DictionarySPtr exceptions = ooxml::viewAs<orvek::DictionaryPartial>(members[2]);
    // Either dictionary is enough to create the element, so attributes survive without exceptions
    // and the other way round.
    if (properties || exceptions) {
        xmlNode* latent = nullptr;
        QV_TRY(xml::XmlDoc::createElement(doc.get(), root->ns, xelem::latentStyles, latent));
        // Until it is linked, the new element has no owner and must be freed here; afterwards it
        // goes with the tree.
        if (!xmlAddChild(root, latent)) {
            xmlFreeNode(latent);
            return QV_FAIL(qv::null, nullptr);
        }
        if (properties) {
            for (const orvek::DictionaryPairSPtr& pair : properties->pairs()) {
                const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(pair->value());
                xmlAttr* attribute = blob && blob->xmlAttribute() ? blob->xmlAttribute()->attribute() : nullptr;
                if (!attribute)
                    return QV_FAIL(qv::unexpected, nullptr);
                std::string name;
                QV_TRY(orvek::XmlElementTransformer::removeAttributeNamePrefix(pair->key(), name));
                // Returns an allocated copy with entities resolved, or possibly null for an empty
                // attribute, which is then written as "". xmlSetNsProp makes its own copy, so the
                // string is freed before the result is tested.
                xmlChar* value = xmlNodeListGetString(attribute->doc, attribute->children, 1);
                const xmlAttr* made = xmlSetNsProp(latent, root->ns, reinterpret_cast<const xmlChar*>(name.c_str()),
                                                   value ? value : reinterpret_cast<const xmlChar*>(""));
                xmlFree(value);
                if (!made)
                    return QV_FAIL(qv::null, nullptr);
            }
        }
        if (exceptions)
            QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(exceptions, latent, documents_));
    }

    const orvek::DictionarySPtr styles = ooxml::viewAs<orvek::DictionaryPartial>(members[3]);
    if (styles)
        QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(styles, root, documents_));
    if (keepBaseStyles_ && baseStyles_) {
        // With base styles Normal, Heading1 and Quote and merged styles Normal and Heading1, only
        // Quote goes into removed. Matching is by id, so a style present in both keeps its merged
        // form and is not written twice. Without a merged dictionary, all base styles are
        // restored.
        std::set<std::string> merged;
        if (styles)
            for (const orvek::DictionaryPairSPtr& pair : styles->pairs())
                merged.insert(pair->key());
        orvek::DictionaryPartial::Builder removed;
        for (const orvek::DictionaryPairSPtr& pair : baseStyles_->pairs())
            if (!merged.count(pair->key()))
                removed.mutable_pairs()->push_back(pair);
        // Marks the end of the merged content before the restored styles are appended, so the loop
        // below touches only those. Null means the root was still empty, and the loop then starts
        // at its first child.
        xmlNode* const last = root->last;
        QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(removed.finalize(), root, documents_));
        // Kept for the marks that name them, never as the default of their type.
        for (xmlNode* kept = last ? last->next : root->children; kept; kept = kept->next)
            if (kept->type == XML_ELEMENT_NODE)
                xmlUnsetNsProp(kept, root->ns, BAD_CAST "default");
    }

    // Runs last, once the tree is complete and documents_ holds the sources of the copied
    // elements.
    QV_TRY(ooxml::finishPack(*this, doc, root, &documents_, out));
    return qv::ok;
}

} // namespace docx
