/*
 * Configures the general dictionary part for web settings; reading, merging and writing are left
 * to ElementDictionaryPart. The list of child names is turned into a map from name to rank, which
 * the constructor passes on in the layout together with names and descriptors. For the comments
 * part there are only the two constants.
 */
#include "docx/part/handlers/web_settings_part.h"

#include "core/xml/algorithm/sort.h"

#include <boost/make_shared.hpp>

namespace docx {

// The position is the rank used for writing, so moving a name changes the output: divs has 1 and
// optimizeForBrowser 3, so divs is written first.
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
// Computed here because the header declares the array without a size; a name added to the list is
// counted by itself.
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

// Built on the first call and then shared by all instances; the initialisation of a local static
// is thread-safe.
const xml::Sort::IndexMap& webSettingsOrder() {
    static const xml::Sort::IndexMap order = [] {
        xml::Sort::IndexMap made;
        for (std::size_t i = 0; i < web_settingsCount; ++i)
            made[web_settings[i]] = i;
        // Names not listed all get the rank after the last listed one, here 13, and so come behind
        // the ranks 0 to 12.
        made[xml::Sort::anyElementName] = web_settingsCount;
        return made;
    }();
    return order;
}

} // namespace

// The arguments read this file's static constants, so no part may be constructed while the statics
// of another file are still being initialised.
WebSettingsPart::WebSettingsPart(const orvek::DocumentSPtr& document, const ooxml::RelationshipPartSPtr& relationships)
    : ElementDictionaryPart(document, relationships, thePath,
                            Layout{desc::prefix, desc::singleElements, desc::webSetting, xns::w, xelem::webSettings,
                                   webSettingsOrder(), false}) {}

WebSettingsPart::~WebSettingsPart() = default;

} // namespace docx
