#include "docx/part/handlers/web_settings_part.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/sort.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "orvek/object/dictionary.h"
#include "orvek/xml/xml_element_transformer.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace docx {

const char* const web_settings[] = {"frameset",
                                    "divs",
                                    "encoding",
                                    "optimizeForBrowser",
                                    "relyOnVML",
                                    "allowPNG",
                                    "doNotRelyOnCSS",
                                    "doNotSaveAsSingleFile",
                                    "doNotOrganizeInFolder",
                                    "doNotUseLongFileNames",
                                    "pixelsPerInch",
                                    "targetScreenSz",
                                    "saveSmartTagsAsXml"};
const std::size_t web_settingsCount = sizeof(web_settings) / sizeof(web_settings[0]);

const ooxml::ContentTypeSPtr WebSettingsPart::theContentType = ooxml::ContentTypeFactory::create(
    "application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml");
const ooxml::PartPathSPtr WebSettingsPart::thePath = ooxml::PartPathFactory::create("/word/webSettings.xml");
const xml::NamespaceName WebSettingsPart::xns::w{"w"};
const xml::ElementName WebSettingsPart::xelem::webSettings{"webSettings"};
const orvek::DescriptorPrefixSPtr WebSettingsPart::desc::prefix =
    boost::make_shared<orvek::DescriptorPrefix>("docx word webSettings");
const orvek::DescriptorTypeSPtr WebSettingsPart::desc::singleElements =
    boost::make_shared<orvek::DescriptorType>("single elements dictionary");
const orvek::DescriptorTypeSPtr WebSettingsPart::desc::webSetting =
    boost::make_shared<orvek::DescriptorType>("webSetting");

const ooxml::ContentTypeSPtr CommentsPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml");
const ooxml::PartPathSPtr CommentsPart::thePath = ooxml::PartPathFactory::create("/word/comments.xml");

namespace {

const xml::Sort::IndexMap& webSettingsOrder() {
    static const xml::Sort::IndexMap order = [] {
        xml::Sort::IndexMap made;
        for (std::size_t i = 0; i < web_settingsCount; ++i)
            made[web_settings[i]] = i;
        made[xml::Sort::anyElementName] = web_settingsCount;
        return made;
    }();
    return order;
}

} // namespace

WebSettingsPart::WebSettingsPart(const orvek::DocumentSPtr& document, const ooxml::RelationshipPartSPtr& relationships)
    : PartBase(document), relationships_(relationships) {
    setRootElement(xns::w, xml::NamespaceHref::nil, xelem::webSettings);
    singleElements_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::singleElements, thePath->value());
    webSetting_ = ooxml::partDescriptor(descriptorManager(), desc::prefix, desc::webSetting, thePath->value());
}

WebSettingsPart::~WebSettingsPart() = default;

qv::ECode WebSettingsPart::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(ooxml::readPart(object, relationships_, doc, root));
    orvek::XmlBlob::Builder blobBuilder;
    blobBuilder.set_source(source()).set_descriptor(webSetting_);
    orvek::DictionaryPartial::Builder builder;
    builder.set_source(source()).set_descriptor(singleElements_);
    QV_TRY(orvek::XmlElementTransformer::transformIntoElementDictionaryByElementName(doc, root, {}, {}, blobBuilder,
                                                                                      builder));
    out = builder.finalize();
    return qv::ok;
}

qv::ECode WebSettingsPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr&) {
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    if (descriptor && (descriptor == singleElements_ || descriptor == webSetting_))
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

qv::ECode WebSettingsPart::onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    if (!object || object->descriptor() != singleElements_)
        return qv::notInterested;
    QV_TRY(pack(object, out));
    return qv::ok;
}

qv::ECode WebSettingsPart::pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc = getPackXmlDoc();
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return QV_FAIL(qv::null, "the web settings part has no output root");
    const orvek::DictionarySPtr dictionary = ooxml::viewAs<orvek::DictionaryPartial>(object);
    if (!dictionary)
        return QV_FAIL(qv::null, "the merged web settings are no dictionary");
    QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(dictionary, root, documents_));
    if (!getNamespace(xns::w))
        return QV_FAIL(qv::null, "the web settings output has no w namespace");
    QV_TRY(xml::Sort::elementChildren(root, webSettingsOrder(), xml::Compare::keepOrder));
    QV_TRY(ooxml::finishPack(*this, doc, root, &documents_, out));
    return qv::ok;
}

} // namespace docx
