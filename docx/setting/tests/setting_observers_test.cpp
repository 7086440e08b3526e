// Single settings that both legs changed apart, settled by the observers of
// their names: attribute defaults, compatibility options and math
// properties merged child by child, fixed single values, dropped ids.

#include "docx/setting/tests/settings_test_support.h"
#include "open_xml/part/tests/part_test_support.h"

#include <gtest/gtest.h>

namespace setting_observers_test {

using settingstest::childXml;
using settingstest::mergeSettings;

// The versions are the children of w:settings for the base, leg 1 and leg 2, in that order. The
// element is given with its prefix, since childXml() compares qualified names.
struct Row {
    const char* name;
    std::string versions[3];
    const char* element; // of the merged part
    const char* merged;  // "" when the element must be missing
};

// The element is compared as text, so the order of attributes and children counts as well as their
// values. A failed ASSERT leaves this function but not the calling test, so the loop there goes on
// to its next row.
void expectMerged(const Row& row) {
    SCOPED_TRACE(row.name);
    const ooxmltest::PartMerge merge = mergeSettings(row.versions);
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    EXPECT_EQ(row.merged, childXml(merge.text, row.element)) << merge.text;
}

// Writes the attributes in an order that is not alphabetical, while the expected texts are. The
// defaults let a row name just what differs: light1 and light2 as arguments change t1 and leave
// accent2 alone.
std::string clr(const std::string& bg1, const std::string& t1 = "dark1", const std::string& accent2 = "accent2") {
    return "<w:clrSchemeMapping w:t2='dark2' w:bg1='" + bg1 + "' w:t1='" + t1 +
           "' w:bg2='light2' w:accent1='accent1' w:accent2='" + accent2 + "'/>";
}

TEST(AttributeSettingsTest, AttributesChangedApartTakeTheirDefaults) {
    // A default is taken per attribute, not for the whole element. With bg1 at dark2, dark1 and
    // light2 the result is light1, which none of the versions holds, so it cannot have been
    // copied. In the last row eastAsia differs on both sides and becomes ko-KR, while val, still
    // de-DE in leg 2, takes leg 1's fr-FR.
    const Row rows[] = {
        {"bg1 changed apart: light1, not the base value, the rest as merged",
         {clr("dark2"), clr("dark1"), clr("light2")},
         "w:clrSchemeMapping",
         "<w:clrSchemeMapping w:accent1=\"accent1\" w:accent2=\"accent2\" w:bg1=\"light1\" w:bg2=\"light2\" "
         "w:t1=\"dark1\" w:t2=\"dark2\"/>"},
        {"t1 by leg 1 and accent2 by leg 2: both kept",
         {clr("light1"), clr("light1", "light2"), clr("light1", "dark1", "accent6")},
         "w:clrSchemeMapping",
         "<w:clrSchemeMapping w:accent1=\"accent1\" w:accent2=\"accent6\" w:bg1=\"light1\" w:bg2=\"light2\" "
         "w:t1=\"light2\" w:t2=\"dark2\"/>"},
        {"every language changed apart",
         {"<w:themeFontLang w:val='de-DE' w:eastAsia='ja-JP' w:bidi='ar-SA'/>",
          "<w:themeFontLang w:val='fr-FR' w:eastAsia='zh-CN' w:bidi='fa-IR'/>",
          "<w:themeFontLang w:val='it-IT' w:eastAsia='zh-TW' w:bidi='ur-PK'/>"},
         "w:themeFontLang",
         "<w:themeFontLang w:bidi=\"he-IL\" w:eastAsia=\"ko-KR\" w:val=\"en-US\"/>"},
        {"eastAsia changed apart, val by one leg",
         {"<w:themeFontLang w:val='de-DE' w:eastAsia='ja-JP'/>", "<w:themeFontLang w:val='fr-FR' w:eastAsia='zh-CN'/>",
          "<w:themeFontLang w:val='de-DE' w:eastAsia='zh-TW'/>"},
         "w:themeFontLang",
         "<w:themeFontLang w:eastAsia=\"ko-KR\" w:val=\"fr-FR\"/>"},
    };
    for (const Row& row : rows)
        expectMerged(row);
}

std::string compat(const std::string& options) {
    return "<w:compat>" + options +
           "<w:compatSetting w:name='compatibilityMode' w:uri='http://schemas.microsoft.com/office/word' "
           "w:val='15'/></w:compat>";
}

TEST(CompatSettingTest, OptionsMergeOneByOneInSchemaOrder) {
    // A second compatSetting with another w:name. It has to survive beside compatibilityMode, so
    // elements of this tag must be told apart by more than the tag.
    const std::string setting2 = "<w:compatSetting w:name='overrideTableStyleFontSizeAndJustification' "
                                 "w:uri='http://schemas.microsoft.com/office/word' w:val='1'/>";
    // Options settle one by one: in the second and third rows one leg removes growAutofit and the
    // other keeps it, so the removal wins. In the first row leg 1 writes useFELayout before
    // growAutofit, yet it is expected after it, which shows that the order comes from the table
    // and not from the input. The unlisted option goes behind even compatSetting.
    const Row rows[] = {
        {"an option added by each leg: both, in table order, compatSetting last",
         {compat("<w:growAutofit/>"), compat("<w:useFELayout/><w:growAutofit/>"),
          compat("<w:growAutofit/><w:doNotExpandShiftReturn/>")},
         "w:compat",
         "<w:compat><w:doNotExpandShiftReturn/><w:growAutofit/><w:useFELayout/><w:compatSetting "
         "w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/>"
         "</w:compat>"},
        {"a compatSetting added by one leg and an option removed by the other",
         {compat("<w:growAutofit/><w:useFELayout/>"), compat("<w:growAutofit/><w:useFELayout/>" + setting2),
          compat("<w:useFELayout/>")},
         "w:compat",
         "<w:compat><w:useFELayout/><w:compatSetting w:name=\"overrideTableStyleFontSizeAndJustification\" "
         "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"1\"/><w:compatSetting "
         "w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/>"
         "</w:compat>"},
        {"an option the table does not list is kept after the listed ones",
         {compat("<w:growAutofit/><w14:laterOption/>"), compat("<w14:laterOption/><w:useFELayout/>"),
          compat("<w14:laterOption/><w:growAutofit/><w:doNotExpandShiftReturn/>")},
         "w:compat",
         "<w:compat><w:doNotExpandShiftReturn/><w:useFELayout/><w:compatSetting w:name=\"compatibilityMode\" "
         "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/><w14:laterOption/></w:compat>"},
    };
    for (const Row& row : rows)
        expectMerged(row);
}

// The children are written with dispDef first and mathFont third, but the merged element is
// expected to start with mathFont, smallFrac, dispDef; a merge that copied the input order would
// fail. An empty smallFrac leaves that element out.
std::string math(const std::string& font, const std::string& smallFrac, const std::string& dispDef = "1") {
    return "<m:mathPr><m:dispDef m:val='" + dispDef + "'/>" +
           (smallFrac.empty() ? "" : "<m:smallFrac m:val='" + smallFrac + "'/>") + "<m:mathFont m:val='" + font +
           "'/><m:naryLim m:val='undOvr'/></m:mathPr>";
}

TEST(MathPrSettingTest, FontAndSmallFractionSettleInSchemaOrder) {
    // Fonts and fractions follow different rules. Arial against Calibri gives the fixed Cambria
    // Math, and the second row has Times as its base to show that this is no return to the base
    // value. The fractions on and 1 are compared as text, where 1 sorts first, so 1 wins over the
    // base's off. In the last row each leg changes a different property, so nothing conflicts and
    // Arial is kept.
    const Row rows[] = {
        {"fonts changed apart: Cambria Math; small fractions off, on, 1: the smaller leg text",
         {math("Cambria Math", "off"), math("Arial", "on"), math("Calibri", "1")},
         "m:mathPr",
         "<m:mathPr><m:mathFont m:val=\"Cambria Math\"/><m:smallFrac m:val=\"1\"/><m:dispDef m:val=\"1\"/>"
         "<m:naryLim m:val=\"undOvr\"/></m:mathPr>"},
        {"the base names a third font",
         {math("Times", "off"), math("Arial", "off"), math("Calibri", "off")},
         "m:mathPr",
         "<m:mathPr><m:mathFont m:val=\"Cambria Math\"/><m:smallFrac m:val=\"off\"/><m:dispDef m:val=\"1\"/>"
         "<m:naryLim m:val=\"undOvr\"/></m:mathPr>"},
        {"a change of one leg passes through",
         {math("Cambria Math", "off"), math("Cambria Math", "off", "0"), math("Arial", "off")},
         "m:mathPr",
         "<m:mathPr><m:mathFont m:val=\"Arial\"/><m:smallFrac m:val=\"off\"/><m:dispDef m:val=\"0\"/>"
         "<m:naryLim m:val=\"undOvr\"/></m:mathPr>"},
    };
    for (const Row& row : rows)
        expectMerged(row);
}

// The merge fails at the child that no rule settles; the report names it.
TEST(SettingObserversTest, ChildrenWithoutRuleStayConflicts) {
    struct Failing {
        const char* name;
        std::string versions[3];
        const char* key;
    };
    // Values are compared as written, not by meaning: 1 and true are the same XML Schema boolean,
    // yet they conflict as leg values, and so do 0 and off for dispDef. In the second row leg 1
    // also drops useFELayout, a change of one side that settles, so the report has to name the
    // other option.
    const Failing rows[] = {
        {"a colour mapping attribute without default",
         {"<w:clrSchemeMapping w:bg1='light1' w:later='a'/>", "<w:clrSchemeMapping w:bg1='light1' w:later='b'/>",
          "<w:clrSchemeMapping w:bg1='light1' w:later='c'/>"},
         "key = @later"},
        {"a compatibility option",
         {compat("<w:doNotExpandShiftReturn w:val='0'/><w:useFELayout/>"),
          compat("<w:doNotExpandShiftReturn w:val='1'/>"),
          compat("<w:doNotExpandShiftReturn w:val='true'/><w:useFELayout/>")},
         "key = w:doNotExpandShiftReturn"},
        {"a math property other than font and small fractions",
         {math("Cambria Math", "off", "1"), math("Cambria Math", "off", "0"), math("Cambria Math", "off", "off")},
         "key = m:dispDef"},
    };
    for (const Failing& row : rows) {
        SCOPED_TRACE(row.name);
        const ooxmltest::PartMerge merge = mergeSettings(row.versions);
        EXPECT_TRUE(qv::isError(merge.code));
        EXPECT_NE(std::string::npos, merge.report.find(row.key)) << merge.report;
    }
}

TEST(SingleValueSettingsTest, ValuesChangedApartTakeTheirDefaults) {
    // A setting with a default is replaced whole. Tab stops 1080, 360 and 1440 give 720, but 1080,
    // 360 and 1080 give 360, since leg 2 did not change the value. For zoom, leg 2 alone adds
    // w:val, yet its fullPage does not come through: both attributes are those of the fixed value.
    // The document ids have no default, so the element itself goes when the legs differ.
    const Row rows[] = {
        {"default tab stop 1080, 360, 1440", {"<w:defaultTabStop w:val='1080'/>", "<w:defaultTabStop w:val='360'/>",
                                              "<w:defaultTabStop w:val='1440'/>"},
         "w:defaultTabStop", "<w:defaultTabStop w:val=\"720\"/>"},
        {"default tab stop changed by leg 1 alone",
         {"<w:defaultTabStop w:val='1080'/>", "<w:defaultTabStop w:val='360'/>", "<w:defaultTabStop w:val='1080'/>"},
         "w:defaultTabStop", "<w:defaultTabStop w:val=\"360\"/>"},
        {"vertical grid spacing changed apart",
         {"<w:drawingGridVerticalSpacing w:val='100'/>", "<w:drawingGridVerticalSpacing w:val='200'/>",
          "<w:drawingGridVerticalSpacing w:val='300'/>"},
         "w:drawingGridVerticalSpacing", "<w:drawingGridVerticalSpacing w:val=\"180\"/>"},
        {"horizontal grid spacing changed apart",
         {"<w:drawingGridHorizontalSpacing w:val='100'/>", "<w:drawingGridHorizontalSpacing w:val='200'/>",
          "<w:drawingGridHorizontalSpacing w:val='300'/>"},
         "w:drawingGridHorizontalSpacing", "<w:drawingGridHorizontalSpacing w:val=\"180\"/>"},
        {"zoom changed apart: best fit at the full percentage",
         {"<w:zoom w:percent='100'/>", "<w:zoom w:percent='120'/>", "<w:zoom w:val='fullPage' w:percent='80'/>"},
         "w:zoom", "<w:zoom w:val=\"bestFit\" w:percent=\"100\"/>"},
        {"document ids changed apart: none",
         {"<w14:docId w14:val='1A'/>", "<w14:docId w14:val='2B'/>", "<w14:docId w14:val='3C'/>"}, "w14:docId", ""},
        {"w15 document ids changed apart: none",
         {"<w15:docId w15:val='{1}'/>", "<w15:docId w15:val='{2}'/>", "<w15:docId w15:val='{3}'/>"}, "w15:docId",
         ""},
    };
    for (const Row& row : rows)
        expectMerged(row);
}

} // namespace setting_observers_test
