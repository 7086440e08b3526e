/*
 * Handles one settings element attribute by attribute, with a table of default values. explain
 * splits the element into a dictionary of its attributes, onExplainObject answers for a single
 * attribute with its default, and onPackObject turns the dictionary back into an element. The
 * three descriptors made in the constructor link these steps: each object is recognized by the
 * descriptor it was given, not by its content.
 */
#include "docx/setting/attribute_defaults_setting.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/sort.h"
#include "core/xml/xml_attribute.h"
#include "core/xml/xml_element.h"
#include "open_xml/part/object_view.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/xml_blob.h"
#include "orvek/xml/xml_element_transformer.h"

#include <libxml/tree.h>

#include <cstring>

namespace docx {

// The table is held by pointer, so it must outlive the setting, and count must be its exact
// length. For an element whose text is "zoom" the descriptors are named "zoom dictionary", "zoom
// attribute" and "zoom attribute default".
AttributeDefaultsSetting::AttributeDefaultsSetting(const ooxml::PartBaseSPtr& part, const xml::ElementName& element,
                                                   const Default* defaults, std::size_t count)
    : SettingObserver(part), element_(element), defaults_(defaults), count_(count),
      dictionary_(descriptor(element.text() + " dictionary")), attribute_(descriptor(element.text() + " attribute")),
      attributeDefault_(descriptor(element.text() + " attribute default")) {}

qv::ECode AttributeDefaultsSetting::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    if (!blob || !blob->xmlElement() || !blob->xmlElement()->node())
        return QV_FAIL(qv::null, nullptr);
    orvek::XmlBlob::Builder blobBuilder;
    // Every entry gets the attribute descriptor, by which onExplainObject later knows it as its
    // own.
    blobBuilder.set_source(part()->source()).set_descriptor(attribute_);
    orvek::DictionaryPartial::Builder dictionary;
    dictionary.set_source(part()->source()).set_descriptor(dictionary_);
    QV_TRY(orvek::XmlElementTransformer::transformIntoAttributeDictionaryByAttributeName(
        blob->xmlElement()->doc(), blob->xmlElement()->node(), blobBuilder, dictionary));
    result = dictionary.finalize();
    return qv::ok;
}

// The return codes differ in meaning: notInterested for objects of other kinds, unable for a
// default, which cannot be broken down further, and ok with the result left untouched for an
// attribute from another source.
qv::ECode AttributeDefaultsSetting::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    // A default is settled already.
    if (descriptor && descriptor == attributeDefault_)
        return QV_FAIL(qv::unable, nullptr);
    if (!descriptor || descriptor != attribute_)
        return qv::notInterested;
    // Another input's version: its own document explains it.
    if (object->source() != part()->source())
        return qv::ok;
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    xmlAttr* attribute = blob && blob->xmlAttribute() ? blob->xmlAttribute()->attribute() : nullptr;
    if (!attribute)
        return QV_FAIL(qv::null, nullptr);
    // Compares local names only and stops at the first match. An attribute missing from the table
    // is an error, so the table has to list every attribute that can get here.
    const Default* found = nullptr;
    for (std::size_t i = 0; i < count_ && !found; ++i) {
        if (std::strcmp(reinterpret_cast<const char*>(attribute->name), defaults_[i].attribute) == 0)
            found = &defaults_[i];
    }
    if (!found)
        return QV_FAIL(qv::unexpected, nullptr);

    xml::XmlDocSPtr doc;
    xmlNs* ns = nullptr;
    // The default is built in the output namespace with the attribute's own name; only the value
    // comes from the table.
    QV_TRY(outputNamespace(xml::NamespaceName(attribute->ns), doc, ns));
    xmlAttr* made = nullptr;
    QV_TRY(xml::XmlAttribute::newAttribute(ns, xml::AttributeName(attribute->name),
                                           reinterpret_cast<const xml::AttributeValueChar*>(found->value), made));
    orvek::XmlBlob::Builder builder;
    // The separate descriptor keeps the default from being explained again and lets onPackObject
    // pass it through. The new attribute hangs on no element, so its wrapper has to own it.
    builder.set_descriptor(attributeDefault_)
        .set_xmlAttribute(xml::XmlAttributeFactory::create(made, doc, xml::XmlObject::owned));
    QV_TRY(builder.finalize(result));
    return qv::ok;
}

qv::ECode AttributeDefaultsSetting::onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) {
    const orvek::DescriptorSPtr descriptor = merged ? merged->descriptor() : orvek::DescriptorSPtr();
    if (descriptor && descriptor == attributeDefault_) {
        result = merged;
        return qv::ok;
    }
    if (!descriptor || descriptor != dictionary_)
        return qv::notInterested;
    const orvek::DictionarySPtr dictionary = ooxml::viewAs<orvek::DictionaryPartial>(merged);
    if (!dictionary)
        return QV_FAIL(qv::null, nullptr);

    xml::XmlElementSPtr element;
    // Starts from an empty element, so its attributes are those the merged dictionary supplies.
    QV_TRY(newElement(xml::NamespaceName("w"), element_, element));
    orvek::XmlDocKeepAlive keepAlive;
    QV_TRY(orvek::XmlElementTransformer::reformAttributeDictionary(dictionary, element->node(), keepAlive));
    // Gives the attributes an order that does not depend on how the dictionary lists them.
    QV_TRY(xml::Sort::elementAttributes(element->node(), xml::Compare::byContent));
    orvek::XmlBlob::Builder builder;
    builder.set_xmlElement(element);
    QV_TRY(builder.finalize(result));
    return qv::ok;
}

} // namespace docx
