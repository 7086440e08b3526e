// The settings part merged three ways: its four collections, the settings
// it drops, the order it writes, the note ids it regenerates and the
// setting it cannot settle.

#include "docx/setting/tests/settings_test_support.h"

#include "core/logger/tests/log_capture.h"
#include "open_xml/part/part.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/group.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace settings_part_test {

using settingstest::childNames;
using settingstest::childXml;
using settingstest::mergeSettings;

// What an ordinary edit in a word processor leaves behind, and the
// settings both legs change apart.
const char theBase[] =
    "<w:zoom w:percent='100'/><w:proofState w:spelling='clean' w:grammar='clean'/>"
    "<w:defaultTabStop w:val='1080'/><w:characterSpacingControl w:val='doNotCompress'/>"
    "<w:drawingGridHorizontalSpacing w:val='110'/><w:drawingGridVerticalSpacing w:val='110'/>"
    "<w:footnotePr><w:footnote w:id='-1'/><w:footnote w:id='0'/></w:footnotePr>"
    "<w:compat><w:useFELayout/><w:compatSetting w:name='compatibilityMode' "
    "w:uri='http://schemas.microsoft.com/office/word' w:val='15'/></w:compat>"
    "<w:rsids><w:rsidRoot w:val='00A1'/><w:rsid w:val='00A1'/></w:rsids>"
    "<m:mathPr><m:mathFont m:val='Cambria Math'/><m:smallFrac m:val='off'/></m:mathPr>"
    "<w:themeFontLang w:val='de-DE' w:eastAsia='ja-JP' w:bidi='ar-SA'/>"
    "<w:clrSchemeMapping w:bg1='dark2' w:t1='dark1'/>"
    "<w:decimalSymbol w:val=','/><w:listSeparator w:val=';'/>"
    "<w14:docId w14:val='1A'/><w15:docId w15:val='{1}'/>";

// Replaces the first occurrence of before and leaves later ones alone. A text that is not found
// fails the test but comes back unchanged, so an edit that no longer fits its input cannot pass
// unnoticed.
std::string edited(const std::string& from, const std::string& before, const std::string& after) {
    std::string text = from;
    const std::string::size_type at = text.find(before);
    EXPECT_NE(std::string::npos, at) << before;
    if (at != std::string::npos)
        text.replace(at, before.size(), after);
    return text;
}

// Makes one leg from theBase by a chain of edits, each working on the result of the one before. As
// edited() takes the first match, a search text must be long enough to hit the right element.
std::string leg(const std::string& rsid, const std::string& zoom, const std::string& tab, const std::string& grid,
                const std::string& font, const std::string& frac, const std::string& languages,
                const std::string& bg1, const std::string& docId) {
    std::string text = theBase;
    // The blank after the tag name keeps this from matching w:rsidRoot, which stands earlier with
    // the same value.
    text = edited(text, "<w:rsid w:val='00A1'/>", "<w:rsid w:val='00A1'/><w:rsid w:val='" + rsid + "'/>");
    text = edited(text, "<w:zoom w:percent='100'/>", zoom);
    text = edited(text, "w:val='1080'", "w:val='" + tab + "'");
    // The horizontal spacing has the same value 110 and comes first, so the search text has to
    // include the element name.
    text = edited(text, "<w:drawingGridVerticalSpacing w:val='110'/>",
                  "<w:drawingGridVerticalSpacing w:val='" + grid + "'/>");
    text = edited(text, "m:val='Cambria Math'", "m:val='" + font + "'");
    text = edited(text, "m:val='off'", "m:val='" + frac + "'");
    text = edited(text, "w:val='de-DE' w:eastAsia='ja-JP' w:bidi='ar-SA'", languages);
    text = edited(text, "w:bg1='dark2'", "w:bg1='" + bg1 + "'");
    return edited(text, "w14:val='1A'", "w14:val='" + docId + "'");
}

TEST(SettingsPartTest, OrdinaryEditsOfBothLegsSettleToTheFixedValues) {
    // Both legs move the same settings to different values, so these need a rule to settle. The
    // header switch is added by leg 1 alone and at the very end of its input, which lets the order
    // check below see it move.
    const std::string legs[2] = {
        leg("00B2", "<w:zoom w:percent='120'/>", "360", "200", "Arial", "on",
            "w:val='fr-FR' w:eastAsia='zh-CN' w:bidi='fa-IR'", "dark1", "2B") +
            "<w:evenAndOddHeaders/>",
        leg("00C3", "<w:zoom w:val='fullPage' w:percent='80'/>", "1440", "300", "Calibri", "1",
            "w:val='it-IT' w:eastAsia='zh-TW' w:bidi='ur-PK'", "light2", "3C"),
    };
    // Leg 2 alone changes the horizontal spacing and the decimal symbol.
    const std::string leg2 = edited(edited(legs[1], "<w:drawingGridHorizontalSpacing w:val='110'/>",
                                           "<w:drawingGridHorizontalSpacing w:val='120'/>"),
                                    "<w:decimalSymbol w:val=','/>", "<w:decimalSymbol w:val='.'/>");
    const ooxmltest::PartMerge merge = mergeSettings({theBase, legs[0], leg2});
    ASSERT_EQ(qv::ok, merge.code) << merge.report;

    // The full list shows what is gone as well as the order: w:proofState, w:rsids and w14:docId
    // are missing. w15:docId stays because all three versions carry {1}, while w14:docId had 2B
    // against 3C. w:evenAndOddHeaders was last in leg 1 and is written third.
    EXPECT_EQ("w:zoom w:defaultTabStop w:evenAndOddHeaders w:drawingGridHorizontalSpacing "
              "w:drawingGridVerticalSpacing w:characterSpacingControl w:footnotePr w:compat m:mathPr "
              "w:themeFontLang w:clrSchemeMapping w:decimalSymbol w:listSeparator w15:docId",
              childNames(merge.text));
    // Vertical spacing 110, 200, 300 falls to the fixed 180, while horizontal spacing 110, 110,
    // 120 takes leg 2's change. In w:clrSchemeMapping bg1 gets its default and t1, which neither
    // leg touched, is kept. No notes part is set in this merge, and the footnote ids of the inputs
    // remain.
    const std::pair<const char*, const char*> expected[] = {
        {"w:zoom", "<w:zoom w:val=\"bestFit\" w:percent=\"100\"/>"},
        {"w:defaultTabStop", "<w:defaultTabStop w:val=\"720\"/>"},
        {"w:drawingGridVerticalSpacing", "<w:drawingGridVerticalSpacing w:val=\"180\"/>"},
        {"w:drawingGridHorizontalSpacing", "<w:drawingGridHorizontalSpacing w:val=\"120\"/>"},
        {"w:clrSchemeMapping", "<w:clrSchemeMapping w:bg1=\"light1\" w:t1=\"dark1\"/>"},
        {"w:themeFontLang", "<w:themeFontLang w:bidi=\"he-IL\" w:eastAsia=\"ko-KR\" w:val=\"en-US\"/>"},
        {"m:mathPr", "<m:mathPr><m:mathFont m:val=\"Cambria Math\"/><m:smallFrac m:val=\"1\"/></m:mathPr>"},
        {"w:decimalSymbol", "<w:decimalSymbol w:val=\".\"/>"},
        {"w:footnotePr", "<w:footnotePr><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/></w:footnotePr>"},
    };
    for (const auto& element : expected) {
        SCOPED_TRACE(element.first);
        EXPECT_EQ(element.second, childXml(merge.text, element.first));
    }
    // The ignorable prefixes of the inputs are kept.
    EXPECT_NE(std::string::npos, merge.text.find("mc:Ignorable=\"w14 w15\"")) << merge.text;
}

TEST(SettingsPartTest, AViewChangedApartIsRefusedWithAWarning) {
    // The capture has to exist before the merge starts, or the warning would be logged before
    // anything listens.
    lgrtest::LogCapture log;
    const ooxmltest::PartMerge merge =
        mergeSettings({"<w:view w:val='normal'/>", "<w:view w:val='web'/>", "<w:view w:val='outline'/>"});
    EXPECT_TRUE(qv::isError(merge.code));
    // Unlike the settings with a fixed value, w:view stops the merge. The report carries the
    // element name without its prefix, and the log repeats it in a shorter form.
    EXPECT_NE(std::string::npos,
              merge.report.find("unable to explain docx word setting: (const char*)node->name = view"))
        << merge.report;
    const std::vector<std::string> warnings = log.warnings();
    EXPECT_NE(warnings.end(),
              std::find(warnings.begin(), warnings.end(), "unable to explain docx word setting: view"));
}

TEST(SettingsPartTest, RepeatableSettingsMergeAsCollections) {
    // Differs from the German style below in language and style check alone. Vendor and DLL
    // version are the same, so they cannot be what keeps the two entries apart.
    const std::string style = "<w:activeWritingStyle w:appName='MSWord' w:lang='en-US' w:vendorID='64' "
                              "w:dllVersion='131078' w:nlCheck='1' w:checkStyle='1'/>";
    const std::string german = "<w:activeWritingStyle w:appName='MSWord' w:lang='de-DE' w:vendorID='64' "
                               "w:dllVersion='131078' w:nlCheck='1' w:checkStyle='0'/>";
    const std::string place = "<w:smartTagType w:namespaceuri='urn:schemas-microsoft-com:office:smarttags' "
                              "w:name='place'/>";
    const std::string city = "<w:smartTagType w:namespaceuri='urn:schemas-microsoft-com:office:smarttags' "
                             "w:name='City'/>";
    // Leg 1 adds a writing style, leg 2 a smart tag type and a schema, so the result is the union:
    // two styles, one schema, two tag types. Leg 2 wrote the schema last, but it is expected
    // between the two groups.
    const ooxmltest::PartMerge merge =
        mergeSettings({style + place, style + german + place, style + place + city + "<w:attachedSchema w:val='x'/>"});
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    EXPECT_EQ("w:activeWritingStyle w:activeWritingStyle w:attachedSchema w:smartTagType w:smartTagType",
              childNames(merge.text));
}

TEST(SettingsPartTest, UnlistedSettingsComeLastInInputOrder) {
    // w14:laterB stands first in the input and has to end behind the listed w15:docId. It stays
    // ahead of w:laterA, which a sort by local name would turn round.
    const std::string children = "<w14:laterB/><w:zoom w:percent='90'/><w:laterA/><w15:docId w15:val='{1}'/>";
    const ooxmltest::PartMerge merge = mergeSettings({children, children, children});
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    EXPECT_EQ("w:zoom w15:docId w14:laterB w:laterA", childNames(merge.text));
}

// A Strict package names its settings in namespaces of its own: the merged
// root keeps the input's, so that its children need no other prefix.
TEST(SettingsPartTest, AStrictPackageKeepsItsNamespace) {
    // The root is written out here because settingsXml() would put the children in the
    // Transitional namespace.
    const std::string strict = "<?xml version='1.0' encoding='UTF-8'?><w:settings "
                               "xmlns:w='http://purl.oclc.org/ooxml/wordprocessingml/main'><w:zoom w:percent='90'/>"
                               "<w:defaultTabStop w:val='720'/></w:settings>";
    const ooxmltest::PartMerge merge = settingstest::mergeSettingsTexts({strict, strict, strict});
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    // The closing bracket in the searched text matters: it shows that the root's start tag carries
    // this declaration and nothing else.
    EXPECT_NE(std::string::npos,
              merge.text.find("<w:settings xmlns:w=\"http://purl.oclc.org/ooxml/wordprocessingml/main\">"))
        << merge.text;
    EXPECT_EQ("w:zoom w:defaultTabStop", childNames(merge.text));
}

TEST(SettingsPartTest, NotePropertiesListTheSpecialNotesAndKeepTheirNumbering) {
    // These supply the ids of the special notes, none for the endnotes. The options hold plain
    // pointers to them, so both objects must live until the merge has returned.
    const settingstest::FakeNotes footnotes{{0, -1}};
    const settingstest::FakeNotes endnotes{{}};
    settingstest::MergeOptions options;
    options.footnotes = &footnotes;
    options.endnotes = &endnotes;
    const std::string base = "<w:footnotePr><w:footnote w:id='-1'/><w:footnote w:id='0'/></w:footnotePr>"
                             "<w:endnotePr><w:endnote w:id='-1'/><w:endnote w:id='0'/></w:endnotePr>";
    // Leg 1 alone adds a number format and a position, so both pass through. The id lists are the
    // same in all three versions, so no leg removes the endnote ids; they go because the endnotes
    // object has none.
    const std::string leg1 = "<w:footnotePr><w:numFmt w:val='lowerRoman'/><w:footnote w:id='-1'/>"
                             "<w:footnote w:id='0'/></w:footnotePr>"
                             "<w:endnotePr><w:pos w:val='sectEnd'/><w:endnote w:id='-1'/><w:endnote w:id='0'/>"
                             "</w:endnotePr>";
    const ooxmltest::PartMerge merge = mergeSettings({base, leg1, base}, options);
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    EXPECT_EQ("<w:footnotePr><w:numFmt w:val=\"lowerRoman\"/><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/>"
              "</w:footnotePr>",
              childXml(merge.text, "w:footnotePr"));
    // No special endnotes: the ids go, the numbering stays.
    EXPECT_EQ("<w:endnotePr><w:pos w:val=\"sectEnd\"/></w:endnotePr>", childXml(merge.text, "w:endnotePr"));
}

TEST(SettingsPartTest, NotePropertiesAreWrittenFromTheIds) {
    struct Row {
        const char* name;
        docx::NoteIdSet ids;
        const char* existing;
        const char* written;
    };
    // Old ids are thrown away, not merged: 7 is replaced by -1, and the new id goes behind w:pos
    // although 7 stood before it. An element left without children is removed, so an empty id set
    // leaves a bare root here. In the endnotes of the test above, w:pos keeps the element alive.
    const Row rows[] = {
        {"special ids 0 and -1, in numeric order", {0, -1}, "",
         "<w:settings><w:footnotePr><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/></w:footnotePr></w:settings>"},
        {"no ids: nothing", {}, "", "<w:settings/>"},
        {"ids replaced after the numbering", {-1}, "<w:footnotePr><w:footnote w:id='7'/><w:pos w:val='beneathText'/>"
                                                   "</w:footnotePr>",
         "<w:settings><w:footnotePr><w:pos w:val=\"beneathText\"/><w:footnote w:id=\"-1\"/></w:footnotePr>"
         "</w:settings>"},
        {"ids alone, none left", {}, "<w:footnotePr><w:footnote w:id='7'/></w:footnotePr>", "<w:settings/>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const xml::XmlDocSPtr doc = ooxmltest::parse(
            std::string("<w:settings xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'>") +
            row.existing + "</w:settings>");
        xmlNode* root = xmlDocGetRootElement(doc.get());
        // generate() changes the tree in place, without a merge around it. It is given the root's
        // namespace, so the elements it adds carry the w prefix.
        ASSERT_EQ(qv::ok, docx::FootnotePrSetting::generate(root, root->ns, row.ids)) << ooxmltest::takeMessages();
        xmlBuffer* buffer = xmlBufferCreate();
        xmlNodeDump(buffer, doc.get(), root, 0, 0);
        std::string written(reinterpret_cast<const char*>(xmlBufferContent(buffer)));
        xmlBufferFree(buffer);
        // edited() removes just the first declaration and fails if there is none. A second one,
        // repeated on a new child, would stay in the text and break the comparison.
        EXPECT_EQ(row.written,
                  edited(written, " xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"", ""));
    }
    EXPECT_EQ(qv::null, docx::EndnotePrSetting::generate(nullptr, nullptr, {1}));
    ooxmltest::takeMessages();
}

// Builds a part in memory, with no package behind it: presetData() gives it the XML that explain()
// will read. The content type is the same for the glossary path, so the path alone tells the two
// kinds of part apart.
ooxml::PartSPtr settingsPart(const std::string& children, const ooxml::PartPathSPtr& path = docx::SettingsPart::thePath) {
    const ooxml::PartSPtr part = ooxml::PartPartial::Builder()
                                     .set_path(path)
                                     .set_contentType(docx::SettingsPart::theContentType)
                                     .finalize();
    part->presetData(primitive::DataFactory::create(settingstest::settingsXml(children)));
    return part;
}

TEST(SettingsPartTest, ExplainingRefusesAmbiguousChildren) {
    struct Row {
        const char* name;
        const char* children;
        qv::ECode code;
        const char* message;
    };
    // A child is refused when its key is not unique or cannot be made. A second w:zoom collides
    // because the tag is the key, while smart tag types may repeat as long as their names differ;
    // one without a name gives qv::null. libxml2 keeps comments as nodes of the tree, so a comment
    // reaches the handler and is refused, not skipped.
    const Row rows[] = {
        {"two zooms", "<w:zoom w:percent='90'/><w:zoom w:percent='80'/>", qv::notUnique,
         "settings key is not unique: key = w:zoom"},
        {"two smart tag types of one name", "<w:smartTagType w:name='City'/><w:smartTagType w:name='City'/>",
         qv::notUnique, ""},
        {"a smart tag type without name", "<w:smartTagType w:namespaceuri='x'/>", qv::null, ""},
        {"a comment among the settings", "<w:zoom w:percent='90'/><!-- note -->", qv::unexpected, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto handler =
            boost::make_shared<docx::SettingsPart>(ooxmltest::makeDocument(), ooxml::RelationshipPartSPtr());
        orvek::ObjectSPtr out;
        EXPECT_EQ(row.code, handler->explain(settingsPart(row.children), out));
        EXPECT_NE(std::string::npos, ooxmltest::takeMessages().find(row.message));
    }
}

TEST(SettingsPartTest, TheGroupHasItsFourCollectionsAndItsOwnDescriptors) {
    // Both handlers work on one document, so descriptors that ignored the part path would be equal
    // for the two.
    const orvek::DocumentSPtr document = ooxmltest::makeDocument();
    const auto main = boost::make_shared<docx::SettingsPart>(document, ooxml::RelationshipPartSPtr());
    const auto glossary = boost::make_shared<docx::GlossarySettingsPart>(document, ooxml::RelationshipPartSPtr());
    orvek::ObjectSPtr explained[2];
    ASSERT_EQ(qv::ok, main->explain(settingsPart("<w:zoom w:percent='90'/>"), explained[0]));
    ASSERT_EQ(qv::ok, glossary->explain(settingsPart("<w:zoom w:percent='90'/>", docx::GlossarySettingsPart::thePath),
                                        explained[1]));
    const orvek::GroupSPtr groups[2] = {orvek::GroupPartial::downcast(explained[0]),
                                        orvek::GroupPartial::downcast(explained[1])};
    ASSERT_EQ(4u, groups[0]->values().size());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(groups[0]->values()[i]);
        EXPECT_NE(groups[0]->values()[i]->descriptor(), groups[1]->values()[i]->descriptor());
    }
    EXPECT_EQ("/word/glossary/settings.xml", glossary->path()->value());
    EXPECT_EQ("docx word settings - settings group@/word/glossary/settings.xml",
              orvek::descriptorText(groups[1]->descriptor()));
    // The main part's objects are not the glossary part's.
    orvek::ObjectSPtr out;
    EXPECT_EQ(qv::notInterested, glossary->onExplainObject(groups[0]->values()[0], out));
    ooxmltest::takeMessages();
    // The same object draws two codes: notInterested from the handler of the other part, unable
    // from the one it belongs to. Callers can so tell a foreign object from one of the part's own
    // that is not explained here.
    EXPECT_EQ(qv::unable, main->onExplainObject(groups[0]->values()[0], out));
    ooxmltest::takeMessages();
}

TEST(SettingsPartTest, FontDefaultsComeFromTheThemeLanguages) {
    struct Row {
        const char* name;
        const char* children;
        const char* locales[3];
    };
    // w:bidi fills index 0, w:eastAsia 1 and w:val 2, which is the reverse of the attribute order
    // in the input. A missing attribute leaves its entry as it was, so East Asian alone changes
    // old-1 and nothing else. A part without w:themeFontLang changes no entry and still gives
    // qv::ok.
    const Row rows[] = {
        {"all three", "<w:themeFontLang w:val='en-GB' w:eastAsia='zh-CN' w:bidi='ar-SA'/>",
         {"ar-SA", "zh-CN", "en-GB"}},
        {"East Asian alone", "<w:themeFontLang w:eastAsia='ja-JP'/>", {"old-0", "ja-JP", "old-2"}},
        {"no theme languages", "<w:zoom w:percent='90'/>", {"old-0", "old-1", "old-2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        docx::SettingsPart::Locales locales{i18n::DashLocale("old-0"), i18n::DashLocale("old-1"),
                                            i18n::DashLocale("old-2")};
        ASSERT_EQ(qv::ok, docx::SettingsPart::getFontDefaults(settingsPart(row.children), locales));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(row.locales[i], locales[i].name());
    }
}

} // namespace settings_part_test
