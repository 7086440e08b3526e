// Run content from text, font hints and languages, and the schema order of
// run, paragraph and row properties; rendered page breaks and run joining
// of word-processing content.

#include "docx/part/paragraph_part-mixin.h"
#include "docx/part/run_part-mixin.h"
#include "docx/part/table_part-mixin.h"
#include "docx/part/tests/docx_part_test_support.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace property_helpers_test {

using docxtest::Body;

// Each control character becomes an element of its own: a tab w:tab, a line feed w:br, a carriage
// return w:cr. The stretches between them become w:t, and an empty stretch makes none, so "\t"
// gives a lone w:tab. Only a blank at either end of a stretch brings xml:space="preserve": " a"
// and "a " get it, "a b" does not.
TEST(RunPartMixinTest, RunContentSpellsTheText) {
    const struct {
        const char* name;
        std::string text, markup;
    } rows[] = {
        {"tab and line feed", "a b\tc\n", "<w:r><w:t>a b</w:t><w:tab/><w:t>c</w:t><w:br/></w:r>"},
        {"leading blank", " a", "<w:r><w:t xml:space=\"preserve\"> a</w:t></w:r>"},
        {"trailing blank, carriage return", "a \r", "<w:r><w:t xml:space=\"preserve\">a </w:t><w:cr/></w:r>"},
        {"a single tab", "\t", "<w:r><w:tab/></w:r>"},
        {"empty", "", "<w:r/>"},
        {"markup and UTF-8 pass through", "<&>\xc3\xa9", "<w:r><w:t>&lt;&amp;&gt;\xc3\xa9</w:t></w:r>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh empty run, so the markup compared below is just what the
        // call added to it.
        Body body("<w:r/>");
        ASSERT_EQ(qv::ok, docx::RunPartMixin::addRunContentNodes(body.root->children, row.text));
        EXPECT_EQ(row.markup, body.inner());
    }
}

// The hint picks the language attribute to read: eastAsia leads to w:eastAsia, no hint to w:val.
// When the run's properties lack the wanted attribute, or do not count because they are not the
// first child of a w:r, the locale in the slot for that hint is used instead.
TEST(RunPartMixinTest, FontHintAndLanguage) {
    // One fallback for each hint, told apart by value: slot 0 serves complex script, slot 1 east
    // Asian and slot 2 standard text. A mixed-up slot would thus show as the wrong language name.
    ooxml::OoxmlDocumentContext::Locales locales;
    locales[0] = i18n::DashLocale("ar-SA");
    locales[1] = i18n::DashLocale("zh-CN");
    locales[2] = i18n::DashLocale("de-DE");
    const std::string lang = "<w:lang w:val=\"en-US\" w:eastAsia=\"ja-JP\"/>";
    const struct {
        const char* name;
        std::string run;
        ooxml::FontHint hint;
        const char* language;
    } rows[] = {
        {"east Asian hint", "<w:r><w:rPr><w:rFonts w:hint=\"eastAsia\"/>" + lang + "</w:rPr></w:r>",
         ooxml::FontHint::eastAsian, "ja-JP"},
        {"no hint", "<w:r><w:rPr>" + lang + "</w:rPr></w:r>", ooxml::FontHint::standard, "en-US"},
        {"complex script hint without its attribute: the default locale",
         "<w:r><w:rPr><w:rFonts w:hint=\"cs\"/>" + lang + "</w:rPr></w:r>", ooxml::FontHint::complexScript, "ar-SA"},
        {"the last hint decides",
         "<w:r><w:rPr><w:rFonts w:hint=\"cs\"/><w:rFonts w:hint=\"eastAsia\"/></w:rPr></w:r>",
         ooxml::FontHint::eastAsian, "zh-CN"},
        {"properties not first", "<w:r><w:t>x</w:t><w:rPr><w:rFonts w:hint=\"cs\"/>" + lang + "</w:rPr></w:r>",
         ooxml::FontHint::standard, "de-DE"},
        {"not a run", "<w:p><w:rPr><w:rFonts w:hint=\"cs\"/></w:rPr></w:p>", ooxml::FontHint::standard, "de-DE"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Body body(row.run);
        // Starts on a value other than standard, so that the rows expecting standard prove the
        // call writes its result even when it finds no hint.
        ooxml::FontHint hint = ooxml::FontHint::complexScript;
        ASSERT_EQ(qv::ok, docx::RunPartMixin::getFontHint(body.root->children, hint));
        EXPECT_EQ(row.hint, hint);
        i18n::DashLocale language;
        // The hint is not passed in: the language call works it out from the same run, so both
        // results of a row must agree.
        ASSERT_EQ(qv::ok, docx::RunPartMixin::getLanguageProp(locales, body.root->children, language));
        EXPECT_EQ(row.language, language.name());
    }
    // A hint value outside the known ones is an error, not a fall back to standard, and the
    // message has to name the value.
    Body bad("<w:r><w:rPr><w:rFonts w:hint=\"latin\"/></w:rPr></w:r>");
    ooxml::FontHint hint;
    EXPECT_EQ(qv::unrecognized, docx::RunPartMixin::getFontHint(bad.root->children, hint));
    EXPECT_NE(std::string::npos, docxtest::takeMessages().find("latin"));
}

// Listed children are moved into schema order. Those not listed go behind them and keep their
// input order, as w14:glow stays before w14:ligatures. Equal names keep theirs too: in the row
// case the filled w:tc stays ahead of the empty one.
TEST(PropertyOrderTest, ChildrenGoIntoSchemaOrderUnknownOnesLast) {
    const struct {
        const char* name;
        qv::ECode (*sort)(xmlNode*);
        std::string in, out;
    } rows[] = {
        {"run properties", &docx::RunPartMixin::sortRPrChildren,
         "<w:rPr><w:sz/><w:b/><w:rStyle/></w:rPr>", "<w:rPr><w:rStyle/><w:b/><w:sz/></w:rPr>"},
        {"run properties with newer additions",
         &docx::RunPartMixin::sortRPrChildren,
         "<w:rPr xmlns:w14=\"urn:w14\"><w14:glow/><w:lang/><w14:ligatures/><w:b/></w:rPr>",
         "<w:rPr xmlns:w14=\"urn:w14\"><w:b/><w:lang/><w14:glow/><w14:ligatures/></w:rPr>"},
        {"paragraph properties", &docx::ParagraphPartMixin::sortPPrChildren,
         "<w:pPr><w:jc/><w:pStyle/><w:spacing/></w:pPr>", "<w:pPr><w:pStyle/><w:spacing/><w:jc/></w:pPr>"},
        {"paragraph properties with an unknown child", &docx::ParagraphPartMixin::sortPPrChildren,
         "<w:pPr><w:unknown/><w:pPrChange/><w:rPr/><w:pStyle/></w:pPr>",
         "<w:pPr><w:pStyle/><w:rPr/><w:pPrChange/><w:unknown/></w:pPr>"},
        {"row", &docx::TablePartMixin::sortTrChildren,
         "<w:tr><w:tc><w:p/></w:tc><w:trPr/><w:tc/><w:tblPrEx/></w:tr>",
         "<w:tr><w:tblPrEx/><w:trPr/><w:tc><w:p/></w:tc><w:tc/></w:tr>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Body body(row.in);
        // The sort works in place on the element itself, not on a parent, so the body shows the
        // result directly.
        ASSERT_EQ(qv::ok, row.sort(body.root->children));
        EXPECT_EQ(row.out, body.inner());
    }
    Body other("<w:p/>");
    // A w:p is neither w:rPr, w:pPr nor w:tr, so each sorter must refuse it by name. The error is
    // reset in each round so that it does not carry over into the next.
    for (auto sort : {&docx::RunPartMixin::sortRPrChildren, &docx::ParagraphPartMixin::sortPPrChildren,
                      &docx::TablePartMixin::sortTrChildren}) {
        EXPECT_EQ(qv::unrecognized, sort(other.root->children));
        qv::resetError();
    }
    // Pins the sizes of the child lists: a name added or dropped shows here even if no row above
    // uses it.
    EXPECT_EQ(41u, docx::rPrChildren().size());
    EXPECT_EQ(37u, docx::pPrChildren().size());
    EXPECT_EQ(3u, docx::trChildren().size());
}

// The breaks go first, so combineRuns meets three runs that hold nothing but text and can join
// them into one w:t with "abc". The break that stands outside the paragraph is removed as well.
TEST(ParagraphPartMixinTest, PageBreaksGoAndRunsJoin) {
    Body body("<w:p><w:r><w:t>a</w:t></w:r><w:r><w:lastRenderedPageBreak/><w:t>b</w:t></w:r>"
              "<w:r><w:t>c</w:t></w:r></w:p><w:lastRenderedPageBreak/>");
    ASSERT_EQ(qv::ok, docx::ParagraphPartMixin::cleanupLastRenderedPageBreak(body.root));
    ASSERT_EQ(qv::ok, docx::ParagraphPartMixin::combineRuns(body.root));
    EXPECT_EQ("<w:p><w:r><w:t>abc</w:t></w:r></w:p>", body.inner());

    // The same kind of content without a namespace: both calls succeed but find nothing to work
    // on.
    const xml::XmlDocSPtr plain = xmltest::parse("<p><lastRenderedPageBreak/><r><t>a</t></r><r><t>b</t></r></p>");
    ASSERT_EQ(qv::ok, docx::ParagraphPartMixin::cleanupLastRenderedPageBreak(xmltest::root(plain)));
    ASSERT_EQ(qv::ok, docx::ParagraphPartMixin::combineRuns(xmltest::root(plain)));
    EXPECT_EQ("<p><lastRenderedPageBreak/><r><t>a</t></r><r><t>b</t></r></p>",
              xmltest::markup(xmltest::root(plain))) << "no \"w\" namespace: unchanged";
}

} // namespace property_helpers_test
