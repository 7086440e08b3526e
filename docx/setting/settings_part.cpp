/*
 * Splits the children of a Word settings root into four collections for merging and writes the
 * merged result back as one XML part. explain builds a group of the four; an object that needs a
 * finer look comes to onExplainObject, which passes single settings to explainSetting, where the
 * element name picks an observer or drops the setting. onPackObject sends the merged group to
 * pack, which reads its members by the positions explain gave them and calls the note property
 * generators. Objects are told apart by the descriptors made in the constructor. Both directions
 * touch the shared output XML document, under the pack lock; getFontDefaults stands apart and only
 * reads a parsed document.
 */
#include "docx/setting/settings_part.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "core/notifier/shared_notifier.h"
#include "docx/setting/clrschememapping_setting.h"
#include "docx/setting/compat_setting.h"
#include "docx/setting/default_tab_stop_setting.h"
#include "docx/setting/docid_setting.h"
#include "docx/setting/drawing_grid_spacing_setting.h"
#include "docx/setting/mathpr_setting.h"
#include "docx/setting/ordered_children.h"
#include "docx/setting/theme_font_lang_setting.h"
#include "docx/setting/zoom_setting.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/set.h"
#include "orvek/xml/xml_element_transformer.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace docx {

// Position in this table is output order, so a new name belongs at its schema place and in front
// of the closing "*". The prefixes keep w14:docId and w15:docId apart, which share the local name
// docId but stand at different places.
const char* const settings[] = {
    "writeProtection", "view", "zoom", "removePersonalInformation", "removeDateAndTime",
    "doNotDisplayPageBoundaries", "displayBackgroundShape", "printPostScriptOverText",
    "printFractionalCharacterWidth", "printFormsData", "embedTrueTypeFonts", "embedSystemFonts", "saveSubsetFonts",
    "saveFormsData", "mirrorMargins", "alignBordersAndEdges", "bordersDoNotSurroundHeader",
    "bordersDoNotSurroundFooter", "gutterAtTop", "hideSpellingErrors", "hideGrammaticalErrors",
    "activeWritingStyle", "proofState", "formsDesign", "attachedTemplate", "linkStyles", "stylePaneFormatFilter",
    "stylePaneSortMethod", "documentType", "mailMerge", "revisionView", "trackRevisions", "doNotTrackMoves",
    "doNotTrackFormatting", "documentProtection", "autoFormatOverride", "styleLockTheme", "styleLockQFSet",
    "defaultTabStop", "autoHyphenation", "consecutiveHyphenLimit", "hyphenationZone", "doNotHyphenateCaps",
    "showEnvelope", "summaryLength", "clickAndTypeStyle", "defaultTableStyle", "evenAndOddHeaders",
    "bookFoldRevPrinting", "bookFoldPrinting", "bookFoldPrintingSheets", "drawingGridHorizontalSpacing",
    "drawingGridVerticalSpacing", "displayHorizontalDrawingGridEvery", "displayVerticalDrawingGridEvery",
    "doNotUseMarginsForDrawingGridOrigin", "drawingGridHorizontalOrigin", "drawingGridVerticalOrigin",
    "doNotShadeFormData", "noPunctuationKerning", "characterSpacingControl", "printTwoOnOne",
    "strictFirstAndLastChars", "noLineBreaksAfter", "noLineBreaksBefore", "savePreviewPicture",
    "doNotValidateAgainstSchema", "saveInvalidXml", "ignoreMixedContent", "alwaysShowPlaceholderText",
    "doNotDemarcateInvalidXml", "saveXmlDataOnly", "useXSLTWhenSaving", "saveThroughXslt", "showXMLTags",
    "alwaysMergeEmptyNamespace", "updateFields", "hdrShapeDefaults", "footnotePr", "endnotePr", "compat",
    "docVars", "rsids", "mathPr", "uiCompat97To2003", "attachedSchema", "themeFontLang", "clrSchemeMapping",
    "doNotIncludeSubdocsInStats", "doNotAutoCompressPictures", "forceUpgrade", "captions", "readModeInkLockDown",
    "smartTagType", "shapeDefaults", "schemaLibrary", "doNotEmbedSmartTags", "decimalSymbol", "listSeparator",
    "w14:docId", "discardImageEditingData", "defaultImageDpi", "conflictMode", "chartTrackingRefBased",
    "persistentDocumentId", "w15:docId", "*",
};
// The count, 107 with the "*" entry, can only be taken here, because the header declares the array
// without a bound. Being const, both objects would be local to this source file if the header had
// not declared them extern.
const std::size_t settings_size = std::size(settings);

const ooxml::ContentTypeSPtr SettingsPart::theContentType = ooxml::ContentTypeFactory::create(
    "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
const ooxml::PartPathSPtr SettingsPart::thePath = ooxml::PartPathFactory::create("/word/settings.xml");
// Hides the base class member of the same name, so inside GlossarySettingsPart a plain thePath
// means this one.
const ooxml::PartPathSPtr GlossarySettingsPart::thePath =
    ooxml::PartPathFactory::create("/word/glossary/settings.xml");

const xml::NamespaceName SettingsPart::xns::w{"w"};
const xml::NamespaceName SettingsPart::xns::m{"m"};
const xml::ElementName SettingsPart::xelem::activeWritingStyle{"activeWritingStyle"};
const xml::ElementName SettingsPart::xelem::attachedSchema{"attachedSchema"};
const xml::ElementName SettingsPart::xelem::endnotePr{"endnotePr"};
const xml::ElementName SettingsPart::xelem::footnotePr{"footnotePr"};
const xml::ElementName SettingsPart::xelem::hdrShapeDefaults{"hdrShapeDefaults"};
const xml::ElementName SettingsPart::xelem::rsids{"rsids"};
const xml::ElementName SettingsPart::xelem::settings{"settings"};
const xml::ElementName SettingsPart::xelem::shapeDefaults{"shapeDefaults"};
const xml::ElementName SettingsPart::xelem::smartTagType{"smartTagType"};
const xml::ElementName SettingsPart::xelem::themeFontLang{"themeFontLang"};
const xml::ElementName SettingsPart::xelem::proofState{"proofState"};
const xml::AttributeName SettingsPart::xattr::bidi{"bidi"};
const xml::AttributeName SettingsPart::xattr::eastAsia{"eastAsia"};
const xml::AttributeName SettingsPart::xattr::name{"name"};
const xml::AttributeName SettingsPart::xattr::val{"val"};

const xml::NamespaceName NotePrSetting::xns::w{"w"};
const xml::AttributeName NotePrSetting::xattr::id{"id"};
const xml::ElementName EndnotePrSetting::xelem::endnotePr{"endnotePr"};
const xml::ElementName EndnotePrSetting::xelem::endnote{"endnote"};
const xml::ElementName FootnotePrSetting::xelem::footnotePr{"footnotePr"};
const xml::ElementName FootnotePrSetting::xelem::footnote{"footnote"};

namespace {

typedef SettingsPart::xns xns;
typedef SettingsPart::xelem xelem;

// A new observer of the setting, subscribed to the part's document; it
// explains the version when the version is the part's own.
template <class Observer>
qv::ECode explainBy(SettingsPart& part, const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) {
    // shared_from_this needs a part that a shared pointer already owns, so no observer can be made
    // while the part is still under construction.
    const boost::shared_ptr<Observer> observer = boost::make_shared<Observer>(part.shared_from_this());
    const auto notifier = part.notifier();
    if (!notifier)
        return QV_FAIL(qv::null, "the settings part has no observer notifier");
    // Subscribed for every version, not just the part's own, and before anything is explained: if
    // this fails, out has not been touched.
    QV_TRY(notifier->subscribe(observer));
    // For a version from another source, out stays as the caller passed it and the result is still
    // qv::ok.
    if (in->source() == part.source())
        QV_TRY(observer->explain(in, out));
    return qv::ok;
}

// Compares local names only. libxml2 keeps the prefix in node->ns, so w14:docId and w15:docId both
// have the name docId here and take the same branch in explainSetting.
bool isNamed(const xmlNode* node, const xml::ElementName& name) {
    return std::strcmp(reinterpret_cast<const char*>(node->name), name.text().c_str()) == 0;
}

} // namespace

// Sets up the output root and one descriptor for each kind of object the part makes. The later
// hooks recognise their objects by comparing against these members, so a new kind of object needs
// its own descriptor here as well as a branch in the hooks.
SettingsPart::SettingsPart(const orvek::DocumentSPtr& document, const ooxml::RelationshipPartSPtr& relationships,
                           const ooxml::PartPathSPtr& path)
    : ooxml::PartBase(document), relationships_(relationships), path_(path) {
    setRootElement(xns::w, xml::NamespaceHref::nil, xelem::settings);
    const orvek::DescriptorManagerSPtr& manager = descriptorManager();
    // The path goes into each descriptor, so the main and the glossary settings ask for theirs
    // under different names. A null path gives an empty name instead of a crash.
    const std::string name = path_ ? path_->value() : std::string();
    settingsGroup_ = settingsDescriptor(manager, name, "settings group");
    singleElements_ = settingsDescriptor(manager, name, "single elements dictionary");
    setting_ = settingsDescriptor(manager, name, "setting");
    rsids_ = settingsDescriptor(manager, name, "rsids");
    activeWritingStyleSet_ = settingsDescriptor(manager, name, "activeWritingStyle set");
    activeWritingStyleElement_ = settingsDescriptor(manager, name, "activeWritingStyle element");
    attachedSchemaSet_ = settingsDescriptor(manager, name, "attachedSchema set");
    attachedSchemaElement_ = settingsDescriptor(manager, name, "attachedSchema element");
    smartTagTypeDictionary_ = settingsDescriptor(manager, name, "smartTagType dictionary");
    smartTagTypeElement_ = settingsDescriptor(manager, name, "smartTagType element");
}

SettingsPart::~SettingsPart() = default;

void SettingsPart::followInputRoot(xmlNode* input) {
    // A Strict package names its settings in a namespace of its own: the
    // output root takes it, so that root and children stay in one vocabulary.
    const PackLock lock = lockPackXmlDoc();
    const xml::XmlDocSPtr doc = getPackXmlDoc();
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    // The URI is replaced only while the output root is still empty, when both roots use the same
    // prefix and their URIs differ. A different prefix means the input is not just another edition
    // of the same vocabulary, and the output keeps its own namespace.
    if (!root || root->children || !root->ns || !root->ns->href || !input->ns || !input->ns->href ||
        xmlStrEqual(input->ns->href, root->ns->href) || !xmlStrEqual(input->ns->prefix, root->ns->prefix))
        return;
    // The xmlNs record owns its href string, so the old one is released with xmlFree and the new
    // one is a copy that does not depend on the input document. Changing the record in place
    // leaves every pointer to it valid.
    xmlFree(const_cast<xmlChar*>(root->ns->href));
    root->ns->href = xmlStrdup(input->ns->href);
}

GlossarySettingsPart::GlossarySettingsPart(const orvek::DocumentSPtr& document,
                                           const ooxml::RelationshipPartSPtr& relationships)
    : SettingsPart(document, relationships, thePath) {}

// Returns a group whose order is a contract with pack: single settings, activeWritingStyle set,
// attachedSchema set, smartTagType dictionary.
qv::ECode SettingsPart::explain(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out, const xml::XmlDocSPtr& parsed) {
    const ooxml::PartSPtr part = ooxml::viewAs<ooxml::PartPartial>(in);
    if (!part)
        return QV_FAIL(qv::null, "no settings part to explain");
    // A document handed in by the caller spares a second parse. It is not copied, so the id update
    // below changes the caller's tree too.
    xml::XmlDocSPtr doc = parsed;
    if (!doc)
        QV_TRY(part->getXmlDoc(doc));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root)
        return QV_FAIL(qv::null, "the settings part has no root element");
    followInputRoot(root);
    // Relationship ids are rewritten in the tree before any blob is taken from it; done later, the
    // collections would be built from elements with the old ids. The remap index must therefore be
    // filled before the settings are explained.
    if (relationships_ && !relationships_->remapIndex().empty())
        QV_TRY(updateRelationshipIds(relationships_->remapIndex(), root));

    // The notes properties stay among the single settings: their other
    // children merge, and their ids are regenerated on packing.
    orvek::ObjectSPtr singles;
    // The four names are kept out of the singles. Three of them may repeat and are collected
    // further down; proofState is collected nowhere, which is how it disappears from the result.
    QV_TRY(ooxml::explainChildrenByName(
        source(), doc, root, singleElements_, setting_,
        {xml::ElementId(xns::w, xelem::activeWritingStyle), xml::ElementId(xns::w, xelem::attachedSchema),
         xml::ElementId(xns::w, xelem::smartTagType), xml::ElementId(xns::w, xelem::proofState)},
        {}, singles));

    orvek::SetSPtr sets[2];
    // In each row the first pair holds the element name and the descriptor of a member, the second
    // only the descriptor of the set, hence its null name. Row 0 becomes group member 1 and row 1
    // becomes group member 2.
    const std::pair<const xml::ElementName*, orvek::DescriptorSPtr> setDescriptors[2][2] = {
        {{&xelem::activeWritingStyle, activeWritingStyleElement_}, {nullptr, activeWritingStyleSet_}},
        {{&xelem::attachedSchema, attachedSchemaElement_}, {nullptr, attachedSchemaSet_}},
    };
    for (int i = 0; i < 2; ++i) {
        orvek::XmlBlob::Builder members;
        members.set_source(source()).set_descriptor(setDescriptors[i][0].second);
        orvek::SetPartial::Builder set;
        set.set_source(source())
            .set_descriptor(setDescriptors[i][1].second)
            .set_type(orvek::SetPartial::EType::completeConsolidation());
        QV_TRY(orvek::XmlElementTransformer::transformIntoElementSet(
            doc, root, {xml::ElementId(xns::w, *setDescriptors[i][0].first)}, members, set));
        sets[i] = set.finalize();
    }

    orvek::XmlBlob::Builder types;
    types.set_source(source()).set_descriptor(smartTagTypeElement_);
    orvek::DictionaryPartial::Builder smartTagTypes;
    smartTagTypes.set_source(source()).set_descriptor(smartTagTypeDictionary_);
    // Keyed by the w:name value, so declarations of the same tag in different versions meet under
    // one key, even when their other attributes differ.
    QV_TRY(orvek::XmlElementTransformer::transformIntoElementDictionaryByAttributeValue(
        doc, root, xml::AttributeId(xns::w, xattr::name), {xml::ElementId(xns::w, xelem::smartTagType)}, types,
        smartTagTypes));

    // pack finds the members by index alone, so a change of this order, or a fifth member, has to
    // be made there as well.
    orvek::Group::Builder group;
    group.set_source(source()).set_descriptor(settingsGroup_);
    group.mutable_values()->push_back(singles);
    group.mutable_values()->push_back(sets[0]);
    group.mutable_values()->push_back(sets[1]);
    group.mutable_values()->push_back(smartTagTypes.finalize());
    out = group.finalize();
    return qv::ok;
}

// An object with a foreign descriptor, or with none, is answered with qv::notInterested rather
// than an error, which keeps "not mine" distinct from "mine, but not divisible".
qv::ECode SettingsPart::onExplainObject(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) {
    const orvek::DescriptorSPtr descriptor = in ? in->descriptor() : orvek::DescriptorSPtr();
    if (!descriptor)
        return qv::notInterested;
    if (descriptor == setting_) {
        QV_TRY(explainSetting(in, out));
        return qv::ok;
    }
    // The part's own containers and repeatable elements go no finer.
    if (descriptor == singleElements_ || descriptor == activeWritingStyleSet_ ||
        descriptor == activeWritingStyleElement_ || descriptor == attachedSchemaSet_ ||
        descriptor == attachedSchemaElement_ || descriptor == smartTagTypeDictionary_ ||
        descriptor == smartTagTypeElement_)
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

// Chooses the treatment by element name; the first match ends the search. The outcomes are an
// observer that takes over, an empty result for settings that are dropped, or qv::unable.
qv::ECode SettingsPart::explainSetting(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(in);
    xmlNode* node = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
    if (!node)
        return QV_FAIL(qv::null, "no setting element to explain");
    if (isNamed(node, ClrSchemeMappingSetting::xelem::clrSchemeMapping)) {
        QV_TRY(explainBy<ClrSchemeMappingSetting>(*this, in, out));
    } else if (isNamed(node, CompatSetting::xelem::compat)) {
        QV_TRY(explainBy<CompatSetting>(*this, in, out));
    } else if (isNamed(node, DocIdSetting::xelem::docId)) {
        // Every version explains into nothing, whatever its source.
        const auto observer = boost::make_shared<DocIdSetting>(shared_from_this());
        // Unlike explainBy, this explains first and subscribes afterwards, with no test of the
        // source. If the explanation fails, no observer is left behind.
        QV_TRY(observer->explain(in, out));
        const auto notifier = this->notifier();
        if (!notifier)
            return QV_FAIL(qv::null, "the settings part has no observer notifier");
        QV_TRY(notifier->subscribe(observer));
    } else if (isNamed(node, DefaultTabStopSetting::xelem::defaultTabStop)) {
        QV_TRY(explainBy<DefaultTabStopSetting>(*this, in, out));
    } else if (isNamed(node, DrawingGridSpacingSetting::xelem::drawingGridHorizontalSpacing) ||
               isNamed(node, DrawingGridSpacingSetting::xelem::drawingGridVerticalSpacing)) {
        QV_TRY(explainBy<DrawingGridSpacingSetting>(*this, in, out));
    } else if (isNamed(node, xelem::hdrShapeDefaults) || isNamed(node, xelem::shapeDefaults)) {
        // There is no source test, so every version gives an empty result and shape defaults
        // changed apart vanish instead of stopping the merge.
        out.reset();
    } else if (isNamed(node, xelem::footnotePr) || isNamed(node, xelem::endnotePr)) {
        // Changed apart by both legs: left to the ids the notes parts give.
        out.reset();
    } else if (isNamed(node, MathPrSetting::xelem::mathPr)) {
        QV_TRY(explainBy<MathPrSetting>(*this, in, out));
    } else if (isNamed(node, xelem::rsids)) {
        // Revision save ids of the inputs mean nothing in the result.
        if (in->source() == source())
            out = orvek::DictionaryPartial::Builder().set_source(source()).set_descriptor(rsids_).finalize();
    } else if (isNamed(node, ThemeFontLangSetting::xelem::themeFontLang)) {
        QV_TRY(explainBy<ThemeFontLangSetting>(*this, in, out));
    } else if (isNamed(node, ZoomSetting::xelem::zoom)) {
        QV_TRY(explainBy<ZoomSetting>(*this, in, out));
    } else {
        // Reached by a setting without a branch above. If two legs give autoHyphenation different
        // values, for example, the name is logged and the caller gets qv::unable with the name in
        // the details.
        const std::string name = reinterpret_cast<const char*>(node->name);
        LGR_LOG(lgr::Warning) << "unable to explain docx word setting: " << name;
        return QV_FAIL(qv::unable,
                       qv::withDetails("unable to explain docx word setting", {{"(const char*)node->name", name}})
                           .c_str());
    }
    return qv::ok;
}

// Only the whole group becomes a part; single settings and the rsids placeholder go to
// packSetting.
qv::ECode SettingsPart::onPackObject(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) {
    if (in && in->descriptor() && in->descriptor() == settingsGroup_) {
        QV_TRY(pack(in, out));
        return qv::ok;
    }
    return packSetting(in, out);
}

// Completes what explainSetting began for rsids: the part's own version became an empty dictionary
// with the rsids_ descriptor, and here that dictionary is accepted with qv::ok while out stays
// unset, so no element is written.
qv::ECode SettingsPart::packSetting(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) {
    const orvek::DescriptorSPtr descriptor = in ? in->descriptor() : orvek::DescriptorSPtr();
    if (descriptor && descriptor == setting_) {
        // A setting is already a finished XML element and passes through unchanged.
        out = in;
        return qv::ok;
    }
    // Merged rsids: no object.
    if (descriptor && descriptor == rsids_)
        return qv::ok;
    return qv::notInterested;
}

qv::ECode SettingsPart::pack(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) {
    const orvek::GroupSPtr group = ooxml::viewAs<orvek::GroupPartial>(in);
    // The explanation makes four members; a shorter group is refused, not read past its end.
    if (!group || group->values().size() < 4)
        return QV_FAIL(qv::null, "the merged settings are no group of four");
    // Held until the function returns, because every step below reads or changes the one output
    // document that followInputRoot also edits.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(packRoot(doc, root, "the settings part has no output root"));
    const std::vector<orvek::ObjectSPtr>& values = group->values();
    // The singles are the one member that must be present; the other three may be null and are
    // then skipped.
    const orvek::DictionarySPtr singles = ooxml::viewAs<orvek::DictionaryPartial>(values[0]);
    if (!singles)
        return QV_FAIL(qv::null, "the merged settings hold no dictionary of single settings");
    QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(singles, root, sources_));
    for (int i = 1; i <= 2; ++i) {
        // A collection that is no set is refused; an absent one has nothing to write.
        if (!values[i])
            continue;
        const orvek::SetSPtr set = ooxml::viewAs<orvek::SetPartial>(values[i]);
        if (!set)
            return QV_FAIL(qv::null, "a merged settings member is no set");
        QV_TRY(orvek::XmlElementTransformer::reformElementSet(set, root, sources_,
                                                               orvek::XmlElementTransformer::ConfirmAllPredicate()));
    }
    if (values[3]) {
        const orvek::DictionarySPtr smartTagTypes = ooxml::viewAs<orvek::DictionaryPartial>(values[3]);
        if (!smartTagTypes)
            return QV_FAIL(qv::null, "the merged smart tag types are no dictionary");
        QV_TRY(orvek::XmlElementTransformer::reformElementDictionary(smartTagTypes, root, sources_));
    }
    // The generators create elements in this namespace, so its absence is reported before they
    // run.
    xmlNs* ns = getNamespace(xns::w);
    if (!ns)
        return QV_FAIL(qv::null, "the settings output has no w namespace");
    // An unset source and an empty id set differ: without a source the merged endnotePr stays as
    // it is, while a source that returns no ids still strips the old ones. The ids are asked for
    // only now, so the notes part must have its final special notes by this point.
    if (endnotes_)
        QV_TRY(EndnotePrSetting::generate(root, ns, endnotes_()));
    if (footnotes_)
        QV_TRY(FootnotePrSetting::generate(root, ns, footnotes_()));
    // Comes after the generators so that merged and generated children are both in the tree.
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    // Sorting has to follow every insertion, since new elements are appended at the end. endnotePr
    // is generated before footnotePr, for instance, yet the table has footnotePr at index 78 and
    // endnotePr at 79. The size passed is 107 - 1 = 106, the number of real names and also the
    // index of "*".
    QV_TRY(sortChildrenByTable(root, settings, settings_size - 1));
    // sources_ was handed to each reform call above, so this step cannot move ahead of them.
    QV_TRY(setMarkupCompatibilityAttrs(sources_, doc));
    ooxml::PartSPtr part;
    QV_TRY(packAsPart(doc, part));
    out = part;
    return qv::ok;
}

// A missing part is an error here, whereas the overload below accepts a missing document, root or
// themeFontLang element and leaves the locales alone.
qv::ECode SettingsPart::getFontDefaults(const ooxml::PartSPtr& part, Locales& locales) {
    if (!part)
        return QV_FAIL(qv::null, "no settings part to read the font defaults from");
    xml::XmlDocSPtr doc;
    QV_TRY(part->getXmlDoc(doc));
    QV_TRY(getFontDefaults(doc, locales));
    return qv::ok;
}

qv::ECode SettingsPart::getFontDefaults(const xml::XmlDocSPtr& doc, Locales& locales) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNode* languages = root ? xml::XmlNode::getNamedChild(root, xns::w, xelem::themeFontLang) : nullptr;
    if (!languages)
        return qv::ok;
    // The numbers are indexes into the three-slot Locales array and must stay below 3. With
    // w:val="en-US" and w:bidi="ar-SA" but no w:eastAsia, slot 2 becomes en-US, slot 0 becomes
    // ar-SA and slot 1 keeps its earlier value.
    const std::pair<const xml::AttributeName*, std::size_t> slots[] = {
        {&xattr::val, 2}, {&xattr::bidi, 0}, {&xattr::eastAsia, 1}};
    for (const auto& slot : slots) {
        if (const xmlChar* value = xml::XmlElement::getAttributeValue(languages, xns::w, *slot.first))
            locales[slot.second] = i18n::DashLocale(reinterpret_cast<const char*>(value));
    }
    return qv::ok;
}

// Works in two phases: old note children are removed, then one is appended per id. With a numFmt
// and a note of id 5 in the merged element and the ids {-1, 0}, the result is numFmt, note -1,
// note 0.
qv::ECode NotePrSetting::generate(const xml::ElementName& properties, const xml::ElementName& note,
                                  xmlNode* settings, xmlNs* ns, const NoteIdSet& ids) {
    if (!settings || !ns)
        return QV_FAIL(qv::null, "no settings node or no namespace for the note properties");
    const xml::NamespaceName prefix(ns);
    xmlNode* element = xml::XmlNode::getNamedChild(settings, prefix, properties);
    if (element) {
        // The merged ids are replaced; the numbering children stay.
        for (xmlNode* child = element->children; child;) {
            // Read before the child may be freed, as its next pointer is gone afterwards.
            xmlNode* next = child->next;
            if (xml::XmlElement::isElement(child, prefix, note)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
            child = next;
        }
        // Any child left over keeps the element, including a text node, because the test looks at
        // the raw child list.
        if (ids.empty() && !element->children) {
            xmlUnlinkNode(element);
            xmlFreeNode(element);
            return qv::ok;
        }
    }
    // Covers both an element kept for its other children and one that never existed; neither case
    // should create anything.
    if (ids.empty())
        return qv::ok;
    // xmlNewChild runs only when no element was found, and it appends at the end of the settings;
    // pack sorts it into place later.
    if (!element && !(element = xmlNewChild(settings, ns, properties, nullptr)))
        return QV_FAIL(qv::null, "the XML library made no note properties element");
    // The set iterates in ascending order and holds no duplicates, so the output does not depend
    // on the order in which the notes part listed its ids. A failure midway leaves the children
    // already added in the tree, and pack returns without making a part.
    for (const std::int64_t id : ids) {
        xmlNode* child = xmlNewChild(element, ns, note, nullptr);
        if (!child)
            return QV_FAIL(qv::null, "the XML library made no note element");
        // A named string, so that the pointer from c_str() stays valid throughout the call below.
        const std::string text = std::to_string(id);
        QV_TRY(xml::XmlElement::newAttribute(child, ns, xattr::id,
                                             reinterpret_cast<const xml::AttributeValueChar*>(text.c_str())));
    }
    return qv::ok;
}

qv::ECode EndnotePrSetting::generate(xmlNode* settings, xmlNs* ns, const NoteIdSet& ids) {
    QV_TRY(NotePrSetting::generate(xelem::endnotePr, xelem::endnote, settings, ns, ids));
    return qv::ok;
}

qv::ECode FootnotePrSetting::generate(xmlNode* settings, xmlNs* ns, const NoteIdSet& ids) {
    QV_TRY(NotePrSetting::generate(xelem::footnotePr, xelem::footnote, settings, ns, ids));
    return qv::ok;
}

} // namespace docx
