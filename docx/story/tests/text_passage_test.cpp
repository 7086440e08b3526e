// Paragraphs into text passages and back: what a paragraph keeps as text
// and styles, which paragraphs have no text form, how merged passages are
// written (runs, fields, marks) and a word-level merge of three versions.

#include "docx/story/paragraph_text_passage.h"
#include "docx/story/text_passage_part-mixin.h"

#include "core/notifier/light_weak_notifier.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/tests/docx_part_test_support.h"
#include "docx/text/docx_style_observer.h"
#include "docx/text/docx_text_style.h"
#include "docx/text/tests/text_test_support.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/algorithm/i_merge_objects_observer.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/text_merge.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/sequence.h"
#include "orvek/object/sub_sequence.h"
#include "orvek/object/xml_blob.h"
#include "orvek/results/merge_detail_style.h"
#include "orvek/results/merged_text_style.h"
#include "orvek/system/global_memory_manager.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_passage.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace text_passage_test {

using docxtest::Body;
using texttest::element;
using texttest::markupOf;
typedef orvek::ObjectPartial::ESourceId Source;

// describe() tells the kinds of style apart by their descriptor, so convert() has to pass this
// same object and not a second one made from the same name.
const orvek::DescriptorSPtr theParagraphDescriptor = orvek::DescriptorFactory::create("test paragraph style");
const orvek::DescriptorSPtr thePassageDescriptor = orvek::DescriptorFactory::create("test passage");

// The text is marked to keep its spaces, since many tests pass words with a space at one end. The
// second argument is a whole w:rPr element, or empty for a plain run.
std::string r(const std::string& text, const std::string& props = "") {
    return "<w:r>" + props + "<w:t xml:space=\"preserve\">" + text + "</w:t></w:r>";
}

// Builds a hyperlink as a complex field: begin, instruction, separate, one run of display text,
// end. In the passage only the display text counts as text; the instruction is kept by a style
// over it.
std::string link(const std::string& target, const std::string& display) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \"" +
           target + "\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + r(display) +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// Each script gets a different locale, so a test can see which default was taken: a run hinted as
// eastAsia should give ja-JP, a run without a hint en-US.
ooxml::OoxmlDocumentContext::Locales locales() {
    ooxml::OoxmlDocumentContext::Locales all;
    all[ooxml::OoxmlDocumentContext::bidiLocale] = i18n::DashLocale("ar-SA");
    all[ooxml::OoxmlDocumentContext::eastAsiaLocale] = i18n::DashLocale("ja-JP");
    all[ooxml::OoxmlDocumentContext::otherLocale] = i18n::DashLocale("en-US");
    return all;
}

// Converts the paragraph p, or the first child of the body when p is null. The source passed here
// is leg1, which the tests expect to find on each range style.
qv::ECode convert(const Body& body, orvek::TextParagraphSPtr& out, xmlNode* p = nullptr) {
    return docx::ParagraphTextPartMixin::getTextParagraph(locales(), element(body, p ? p : body.root->children),
                                                      texttest::theLinkDescriptor, theParagraphDescriptor,
                                                      texttest::theRunDescriptor, Source::leg1(), out);
}

// "[start,end) kind props" for each range style, in order.
std::string describe(const orvek::TextParagraph& paragraph) {
    std::string out;
    for (const auto& range : paragraph.styles()) {
        out += "[" + std::to_string(range->start().value()) + "," + std::to_string(range->end().value()) + ")";
        const orvek::DescriptorSPtr& descriptor = range->style()->descriptor();
        // A link prints its instruction element, the other two kinds print their properties. A run
        // without properties prints nothing after its letter, so a plain run over five bytes reads
        // "[0,5) r ;".
        if (descriptor == texttest::theLinkDescriptor) {
            out += " link " + markupOf(docx::DocxHyperlinkStyle::downcast(range->style())->instrTextElement());
        } else {
            // What is neither link nor paragraph style is printed as a run; paragraph and run
            // styles are both DocxTextStyle, so one downcast serves them.
            out += descriptor == theParagraphDescriptor ? " p " : " r ";
            out += markupOf(docx::DocxTextStyle::downcast(range->style())->propsElement());
        }
        out += ";";
    }
    return out;
}

class TextPassageTest : public texttest::TrackChangesTest {
protected:
    // The base class cleans up first, so a report it leaves is noticed as well. A test that
    // expects an error has to reset it or take its messages.
    void TearDown() override {
        texttest::TrackChangesTest::TearDown();
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
    }
};

// Each row names the text, the range styles and the locale expected from one paragraph. A tab, a
// line break and a carriage return each become one character, so that row has five bytes of text
// under one run style.
TEST_F(TextPassageTest, ParagraphsBecomeTextWithStyles) {
    const std::string bold = "<w:rPr><w:b/></w:rPr>";
    // Offsets are half open and count bytes. In the hyperlink row "abcd" takes [0,4), the display
    // text "link" [4,8) and "e" [8,9); the instruction adds no bytes, and [4,8) carries a run
    // style and a link style. The letter of two bytes in UTF-8 makes its run end at 2. In the
    // language row the bold run has no text, so the German run after it decides the locale.
    const struct {
        const char* name;
        std::string markup, text, styles, locale;
    } rows[] = {
        {"a plain run and a bold one", "<w:p>" + r("Hello") + r(" world", bold) + "</w:p>", "Hello world",
         "[0,5) r ;[5,11) r <w:rPr><w:b/></w:rPr>;", "en_US"},
        {"tabs and line breaks", "<w:p><w:r><w:t>a</w:t><w:tab/><w:br/><w:t>b</w:t><w:cr/></w:r></w:p>", "a\t\nb\r",
         "[0,5) r ;", "en_US"},
        {"offsets count bytes", "<w:p>" + r("\xC3\xA9") + r("x") + "</w:p>", "\xC3\xA9x", "[0,2) r ;[2,3) r ;",
         "en_US"},
        {"a hyperlink between two runs", "<w:p>" + r("abcd") + link("http://x/", "link") + r("e") + "</w:p>",
         "abcdlinke",
         "[0,4) r ;[4,8) r ;[4,8) link <w:instrText xml:space=\"preserve\"> HYPERLINK \"http://x/\" </w:instrText>;"
         "[8,9) r ;",
         "en_US"},
        {"the first run with text decides the language",
         "<w:p><w:r><w:rPr><w:b/></w:rPr></w:r>" + r("x", "<w:rPr><w:lang w:val=\"de-DE\"/></w:rPr>") +
             r("y", "<w:rPr><w:lang w:val=\"fr-FR\"/></w:rPr>") + "</w:p>",
         "xy", "[0,1) r <w:rPr><w:lang w:val=\"de-DE\"/></w:rPr>;[1,2) r <w:rPr><w:lang w:val=\"fr-FR\"/></w:rPr>;",
         "de_DE"},
        {"the default language of the run's script", "<w:p>" + r("x", "<w:rPr><w:rFonts w:hint=\"eastAsia\"/></w:rPr>") + "</w:p>",
         "x", "[0,1) r <w:rPr><w:rFonts w:hint=\"eastAsia\"/></w:rPr>;", "ja_JP"},
        {"an empty paragraph", "<w:p/>", "", "", ""},
        {"paragraph properties and the mark's run properties",
         "<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:i/></w:rPr></w:pPr>" + r("x") + "</w:p>", "x",
         "[0,1) r ;[0,1) p <w:pPr><w:jc w:val=\"center\"/></w:pPr>;", "en_US"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Body body(row.markup);
        const std::string before = body.inner();
        orvek::TextParagraphSPtr paragraph;
        ASSERT_EQ(qv::ok, convert(body, paragraph)) << docxtest::takeMessages();
        EXPECT_EQ(row.text, paragraph->text());
        EXPECT_EQ(row.styles, describe(*paragraph));
        // The name has an underscore where the markup and locales() have a hyphen. An empty
        // paragraph has no run to decide the language, so its name is empty.
        EXPECT_EQ(row.locale, paragraph->locale().name());
        EXPECT_EQ(before, body.inner()) << "the input is unchanged";
        for (const auto& range : paragraph->styles())
            EXPECT_EQ(Source::leg1(), range->style()->source());
    }

    // The w:rPr inside w:pPr belongs to the paragraph mark. It is split off as a mark style with
    // the run descriptor, which is why the last row above expects the w:pPr without it. The mark
    // style is there even when the paragraph has no text.
    Body marked("<w:p><w:pPr><w:jc w:val=\"center\"/><w:rPr><w:i/></w:rPr></w:pPr></w:p>");
    orvek::TextParagraphSPtr paragraph;
    ASSERT_EQ(qv::ok, convert(marked, paragraph));
    ASSERT_EQ(1u, paragraph->markStyles().size());
    EXPECT_EQ(texttest::theRunDescriptor, paragraph->markStyles()[0]->descriptor());
    EXPECT_EQ("<w:rPr><w:i/></w:rPr>",
              markupOf(docx::DocxTextStyle::downcast(paragraph->markStyles()[0])->propsElement()));
}

// Two kinds of refusal are kept apart. With qv::unable the paragraph is valid but holds something
// text can't express, such as a page break, a drawing or a field other than a hyperlink; with
// qv::unexpected the markup itself is malformed. In both cases the output stays null.
TEST_F(TextPassageTest, ParagraphsWithoutTextFormAreRefused) {
    const struct {
        const char* name;
        std::string markup;
        qv::ECode code;
    } rows[] = {
        {"a page break", "<w:p><w:r><w:t>a</w:t><w:br w:type=\"page\"/></w:r></w:p>", qv::unable},
        {"a column break", "<w:p><w:r><w:br w:type=\"column\"/></w:r></w:p>", qv::unable},
        {"a break that clears", "<w:p><w:r><w:br w:clear=\"all\"/></w:r></w:p>", qv::unable},
        {"a PAGE field",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
         "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + r("1") +
             "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
         qv::unable},
        {"a hyperlink without separator",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK \"x\" </w:instrText>"
         "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>",
         qv::unable},
        {"a drawing", "<w:p><w:r><w:drawing/></w:r></w:p>", qv::unable},
        {"a symbol", "<w:p><w:r><w:sym w:char=\"F020\"/></w:r></w:p>", qv::unable},
        {"a simple field", "<w:p><w:fldSimple w:instr=\"PAGE\"/></w:p>", qv::unable},
        {"a smart tag", "<w:p><w:smartTag/></w:p>", qv::unable},
        {"the last paragraph of a section", "<w:p><w:pPr><w:sectPr/></w:pPr></w:p>", qv::unable},
        {"a table", "<w:tbl/>", qv::unable},
        {"two paragraph properties", "<w:p><w:pPr/><w:pPr/></w:p>", qv::unexpected},
        {"two run properties", "<w:p><w:r><w:rPr/><w:rPr/></w:r></w:p>", qv::unexpected},
        {"an instruction outside a field", "<w:p><w:r><w:instrText>x</w:instrText></w:r></w:p>", qv::unexpected},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Body body(row.markup);
        orvek::TextParagraphSPtr paragraph;
        EXPECT_EQ(row.code, convert(body, paragraph));
        EXPECT_FALSE(paragraph);
        // Drops the expected error, which would otherwise still be pending in the next row and in
        // TearDown.
        qv::resetError();
    }

    // A link whose end lies in the next paragraph: the first converts as
    // plain runs, the second has no text form.
    Body split("<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> HYPERLINK \"x\" "
               "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + r("ab") +
               "</w:p><w:p>" + r("c") + "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
    orvek::TextParagraphSPtr first, second;
    ASSERT_EQ(qv::ok, convert(split, first)) << docxtest::takeMessages();
    EXPECT_EQ("ab", first->text());
    EXPECT_EQ("[0,2) r ;", describe(*first));
    // The second paragraph is passed explicitly, as convert() takes the first by default. It holds
    // the end of a field that began elsewhere, and writing its text alone would lose that end.
    EXPECT_EQ(qv::unable, convert(split, second, split.root->children->next));
    qv::resetError();
}

// A merged passage of one paragraph with the given range styles.
struct Merged {
    std::string text;
    // Ranges may overlap: a run style carries the text, and link and merge detail styles are laid
    // over it.
    std::vector<orvek::TextParagraphStyleSPtr> styles;
    // Styles of the paragraph mark, which has no place in the text. An added or removed mark is
    // recorded here, and so are the mark's run properties.
    std::vector<orvek::TextStyleSPtr> markStyles;

    // Start is included and end is not: range(0, 5) over "Hello you" covers "Hello". The styles
    // stay in the order of the calls.
    void range(std::size_t start, std::size_t end, const orvek::TextStyleSPtr& style) {
        styles.push_back(orvek::TextParagraphStylePartial::Builder()
                             .set_start(orvek::TextPosition(start))
                             .set_end(orvek::TextPosition(end))
                             .set_style(style)
                             .finalize());
    }
    // Leaves the members as they are, so a test can build a paragraph, change the struct and build
    // another, as the cases with an added mark and with a conflicting mark do.
    orvek::TextParagraphSPtr paragraph() const {
        return orvek::TextParagraphPartial::Builder().set_text(text).set_styles(styles).set_markStyles(markStyles).finalize();
    }
};

// Without an argument the properties are left unset, and the run is then written with no w:rPr.
orvek::TextStyleSPtr runStyle(const xml::XmlElementSPtr& props = xml::XmlElementSPtr()) {
    docx::DocxTextStylePartial::Builder builder;
    builder.set_descriptor(texttest::theRunDescriptor);
    if (props)
        builder.set_propsElement(props);
    return builder.finalize();
}

// Says what the merge did with a range or a mark: added or removed, from which leg, and whether
// the legs were in conflict. It holds no formatting, so in the text it always goes together with a
// run style.
orvek::TextStyleSPtr detailStyle(const orvek::EMergeAction& action, const orvek::EMergeSource& source,
                                 bool conflict = false) {
    return orvek::MergeDetailStylePartial::Builder()
        .set_descriptor(orvek::TextMerge::desc::mergeDetailStyle)
        .set_detail(orvek::MergeDetail().set_action(action).set_source(source).set_conflict(conflict))
        .finalize();
}

// The link style is wrapped in a merged style, the form in which a merge hands it to the writer.
// With a previous instruction the link counts as retargeted, and the writer marks the new target
// as inserted and the old one as deleted.
orvek::TextStyleSPtr linkStyle(const xml::XmlElementSPtr& instr, const xml::XmlElementSPtr& previous = {}) {
    docx::DocxHyperlinkStylePartial::Builder inner;
    inner.set_instrTextElement(instr);
    if (previous)
        inner.set_prevInstrTextElement(previous);
    return orvek::MergedTextStylePartial::Builder()
        .set_descriptor(texttest::theLinkDescriptor)
        .set_detail(orvek::MergeDetail().set_source(orvek::EMergeSource::leg1()))
        .set_style(inner.finalize())
        .finalize();
}

// The markup written for the paragraphs under a fresh w:body, with a fresh
// context of the options.
std::string write(const docx::MergeOptions& options, const std::vector<orvek::TextParagraphSPtr>& paragraphs,
                  const docx::ParagraphTextPartMixin::ProviderSPtr& provider, qv::ECode expected = qv::ok) {
    // The writer gets an empty body as parent, so whatever is under it afterwards was written by
    // this call.
    Body out("");
    orvek::TextPassage::Builder passage;
    *passage.mutable_paragraphs() = paragraphs;
    // The pointers refer to nodes in the tree of out, so they are turned into markup before out
    // goes away.
    std::vector<xmlNode*> written;
    // Made anew for each call, so one call leaves nothing to the next: each expected string counts
    // its marks from w:id 1 again.
    const auto context = boost::make_shared<docx::DocxDocumentContext>(options);
    EXPECT_EQ(expected, docx::ParagraphTextPartMixin::makeParagraphs(passage.finalize(), provider,
                                                                 texttest::theLinkDescriptor, theParagraphDescriptor,
                                                                 texttest::theRunDescriptor, out.root, context, written));
    std::string markup;
    for (xmlNode* p : written)
        markup += markupOf(p);
    // Skips the opening body tag and compares as many characters as the listed paragraphs have. A
    // paragraph that is listed but not under the parent, or that stands in another order, fails
    // here. With nothing listed, two empty strings are compared.
    EXPECT_EQ(markup, markupOf(out.root).substr(std::string("<w:body>").size(),
                                                markup.size()))
        << "the listed paragraphs are those under the parent";
    return markup;
}

// With tracked changes on, additions and removals are written as marks even without a conflict.
// The cases go from plain runs over links to marks on text and on the paragraph mark.
TEST_F(TextPassageTest, MergedParagraphsAreWrittenAsRuns) {
    setTrackChanges(true);
    Body props("<w:rPr><w:b/></w:rPr><w:instrText xml:space=\"preserve\"> HYPERLINK \"new\" </w:instrText>"
               "<w:instrText xml:space=\"preserve\"> HYPERLINK \"old\" </w:instrText>"
               "<w:pPr><w:jc w:val=\"left\"/><w:pStyle w:val=\"Title\"/></w:pPr>");
    // The four elements are picked by their position in the markup above: run properties, new
    // instruction, old instruction, paragraph properties. A new element has to go where it doesn't
    // shift these steps.
    const auto bold = element(props, props.root->children);
    const auto newLink = element(props, props.root->children->next);
    const auto oldLink = element(props, props.root->children->next->next);
    const auto pPr = element(props, props.root->last);
    const auto provider = boost::make_shared<docx::DocxMetadata::ProviderNotifier>();
    const auto answers = boost::make_shared<texttest::Provider>();
    // The author and the date in the expected marks come from this subscription. Without a
    // provider the writer falls back to "unknown author", which a case further down checks.
    ASSERT_EQ(qv::ok, provider->subscribe(answers));
    // Opening tag of the first mark in a written passage. A second mark in the same call has w:id
    // 2 and is spelled out where it is expected.
    const std::string ins = "<w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2012-03-04T05:06:07\">";
    const std::string fldBegin = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
    const std::string fldSeparate = "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>";
    const std::string fldEnd = "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
    const std::string newInstr =
        "<w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \"new\" </w:instrText></w:r>";

    // Runs are made from the run styles and not from the text: the style covers [0,5) of nine
    // bytes, so " you" is left out.
    Merged partial;
    partial.text = "Hello you";
    partial.range(0, 5, runStyle());
    EXPECT_EQ("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>", write(options(), {partial.paragraph()}, provider))
        << "text no style covers is not written";

    // Two neighbouring ranges with equal properties stay two runs; the writer doesn't join them.
    Merged equal;
    equal.text = "ab";
    equal.range(0, 1, runStyle(bold));
    equal.range(1, 2, runStyle(bold));
    EXPECT_EQ("<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>b</w:t></w:r></w:p>",
              write(options(), {equal.paragraph()}, provider));

    // The link range [0,4) spans two run ranges. It must open one field before the first run and
    // close it after the second, not make a field for each run.
    Merged linked;
    linked.text = "abcd";
    linked.range(0, 2, runStyle());
    linked.range(2, 4, runStyle(bold));
    linked.range(0, 4, linkStyle(newLink));
    EXPECT_EQ("<w:p>" + fldBegin + newInstr + fldSeparate +
                  "<w:r><w:t>ab</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>cd</w:t></w:r>" + fldEnd + "</w:p>",
              write(options(), {linked.paragraph()}, provider))
        << "one field over two runs";

    // One run style covers both letters, but the link changes at byte 1. The run is split there,
    // and the first field is closed before the second is opened.
    Merged twoLinks;
    twoLinks.text = "ab";
    twoLinks.range(0, 2, runStyle());
    twoLinks.range(0, 1, linkStyle(newLink));
    twoLinks.range(1, 2, linkStyle(oldLink));
    EXPECT_EQ("<w:p>" + fldBegin + newInstr + fldSeparate + "<w:r><w:t>a</w:t></w:r>" + fldEnd + fldBegin +
                  "<w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \"old\" </w:instrText></w:r>" + fldSeparate +
                  "<w:r><w:t>b</w:t></w:r>" + fldEnd + "</w:p>",
              write(options(), {twoLinks.paragraph()}, provider));

    // Both instructions stand between begin and separate: the new one in w:ins with id 1, then the
    // old one in w:del with id 2, where it becomes w:delInstrText. The display text didn't change
    // and carries no mark.
    Merged retargeted;
    retargeted.text = "a";
    retargeted.range(0, 1, runStyle());
    retargeted.range(0, 1, linkStyle(newLink, oldLink));
    EXPECT_EQ("<w:p>" + fldBegin + ins + newInstr +
                  "</w:ins><w:del w:id=\"2\" w:author=\"Ann\" w:date=\"2012-03-04T05:06:07\"><w:r><w:delInstrText "
                  "xml:space=\"preserve\"> HYPERLINK \"old\" </w:delInstrText></w:r></w:del>" +
                  fldSeparate + "<w:r><w:t>a</w:t></w:r>" + fldEnd + "</w:p>",
              write(options(), {retargeted.paragraph()}, provider));

    // The run style covers [0,2) and the added range [1,2), so the run is split at byte 1 and only
    // "b" goes into w:ins.
    Merged added;
    added.text = "ab";
    added.range(0, 2, runStyle());
    added.range(1, 2, detailStyle(orvek::EMergeAction::added(), orvek::EMergeSource::leg1()));
    EXPECT_EQ("<w:p><w:r><w:t>a</w:t></w:r>" + ins + "<w:r><w:t>b</w:t></w:r></w:ins></w:p>",
              write(options(), {added.paragraph()}, provider));
    // With a null provider the mark is still written. The date is not compared here, only that the
    // attribute is present.
    const std::string anonymous =
        write(options(), {added.paragraph()}, docx::ParagraphTextPartMixin::ProviderSPtr());
    EXPECT_NE(std::string::npos, anonymous.find("<w:ins w:id=\"1\" w:author=\"unknown author\" w:date=\""))
        << anonymous;

    // The paragraph has no text, so its properties sit on the empty range [0,0) and must still be
    // written. The input has w:jc before w:pStyle; the output has them in schema order, with the
    // w:rPr of the mark last.
    Merged properties;
    properties.range(0, 0, docx::DocxTextStylePartial::Builder()
                               .set_descriptor(theParagraphDescriptor)
                               .set_propsElement(pPr)
                               .finalize());
    properties.markStyles.push_back(detailStyle(orvek::EMergeAction::removed(), orvek::EMergeSource::leg2()));
    EXPECT_EQ("<w:p><w:pPr><w:pStyle w:val=\"Title\"/><w:jc w:val=\"left\"/><w:rPr><w:del w:id=\"1\" "
              "w:author=\"Ann\" w:date=\"2012-03-04T05:06:07\"/></w:rPr></w:pPr></w:p>",
              write(options(), {properties.paragraph()}, provider))
        << "properties in schema order, a removed mark marked";
    // An added mark alone gives a bare paragraph without w:ins. Once the mark also has run
    // properties, a w:rPr is written, and the w:ins stands in it before them.
    Merged addedMark;
    addedMark.markStyles.push_back(detailStyle(orvek::EMergeAction::added(), orvek::EMergeSource::leg2()));
    EXPECT_EQ("<w:p/>", write(options(), {addedMark.paragraph()}, provider))
        << "an added mark without properties";
    addedMark.markStyles.push_back(runStyle(bold));
    // Makes an empty element of the opening tag: the closing bracket is cut off and a slash with a
    // bracket put in its place.
    EXPECT_EQ("<w:p><w:pPr><w:rPr>" + ins.substr(0, ins.size() - 1) + "/><w:b/></w:rPr></w:pPr></w:p>",
              write(options(), {addedMark.paragraph()}, provider));

    Body wrong("");
    // Without its namespace the parent is no longer a WordprocessingML element. The writer has to
    // refuse it even for an empty passage, where there is nothing to write.
    wrong.root->ns = nullptr;
    std::vector<xmlNode*> written;
    EXPECT_EQ(qv::unexpected, docx::ParagraphTextPartMixin::makeParagraphs(
                                  orvek::TextPassage::Builder().finalize(), provider, texttest::theLinkDescriptor,
                                  theParagraphDescriptor, texttest::theRunDescriptor, wrong.root,
                                  context(), written));
    qv::resetError();
}

// With tracked changes off, a change made by one leg is applied silently: removals vanish and
// additions become plain text. A conflict is still marked, since only the reader of the document
// can settle it.
TEST_F(TextPassageTest, WithoutTrackedChangesOnlyConflictsAreMarked) {
    setTrackChanges(false);
    const auto provider = boost::make_shared<docx::DocxMetadata::ProviderNotifier>();
    const auto answers = boost::make_shared<texttest::Provider>();
    ASSERT_EQ(qv::ok, provider->subscribe(answers));

    Merged clean;
    // The three bytes go three ways: "a" is removed and dropped, "b" is untouched, "c" is added
    // and written plain. The last two remain separate runs although they look alike, because the
    // detail style split them.
    clean.text = "abc";
    clean.range(0, 3, runStyle());
    clean.range(0, 1, detailStyle(orvek::EMergeAction::removed(), orvek::EMergeSource::leg1()));
    clean.range(2, 3, detailStyle(orvek::EMergeAction::added(), orvek::EMergeSource::leg2()));
    EXPECT_EQ("<w:p><w:r><w:t>b</w:t></w:r><w:r><w:t>c</w:t></w:r></w:p>",
              write(options(), {clean.paragraph()}, provider))
        << "removed text dropped, added text plain";

    // The two detail styles differ from those of the case above in the conflict flag, and that
    // flag alone brings the marks back. The versions of leg1 and leg2 get a w:ins each, with ids 1
    // and 2.
    Merged conflict;
    conflict.text = "xy";
    conflict.range(0, 2, runStyle());
    conflict.range(0, 1, detailStyle(orvek::EMergeAction::added(), orvek::EMergeSource::leg1(), true));
    conflict.range(1, 2, detailStyle(orvek::EMergeAction::added(), orvek::EMergeSource::leg2(), true));
    EXPECT_EQ("<w:p><w:ins w:id=\"1\" w:author=\"Ann\" w:date=\"2012-03-04T05:06:07\"><w:r><w:t>x</w:t></w:r></w:ins>"
              "<w:ins w:id=\"2\" w:author=\"Ann\" w:date=\"2012-03-04T05:06:07\"><w:r><w:t>y</w:t></w:r></w:ins></w:p>",
              write(options(), {conflict.paragraph()}, provider))
        << "both versions of a conflict marked";

    // A paragraph mark removed cleanly joins the paragraph to the next.
    Merged first, second;
    // The trailing space matters in the result: the joined paragraph needs it between "one" and
    // "two", and it makes the writer add xml:space to that run. The run "two" has no space at an
    // end and gets no attribute.
    first.text = "one ";
    first.range(0, 4, runStyle());
    // Removing a mark removes the border to the next paragraph, so the runs of both end up in one
    // w:p.
    first.markStyles.push_back(detailStyle(orvek::EMergeAction::removed(), orvek::EMergeSource::leg1()));
    second.text = "two";
    second.range(0, 3, runStyle());
    EXPECT_EQ("<w:p><w:r><w:t xml:space=\"preserve\">one </w:t></w:r><w:r><w:t>two</w:t></w:r></w:p>",
              write(options(), {first.paragraph(), second.paragraph()}, provider));

    // The last paragraph has no next one: it goes when all of its text went
    // with its mark, and stays when some is left.
    const orvek::TextStyleSPtr goneMark = detailStyle(orvek::EMergeAction::removed(), orvek::EMergeSource::leg2());
    Merged emptied;
    emptied.text = "gone";
    emptied.range(0, 4, runStyle());
    // Removes the whole text as well as the mark. Both are needed for the last paragraph to go, as
    // the next case shows.
    emptied.range(0, 4, detailStyle(orvek::EMergeAction::removed(), orvek::EMergeSource::leg2()));
    emptied.markStyles.push_back(goneMark);
    // Starts as a copy, so the removal of [0,4) and the removed mark are already in it.
    Merged partly = emptied;
    partly.text = "gone kept";
    // Of the nine bytes of "gone kept" the first four are removed and [4,9) is " kept". That text
    // keeps the last paragraph in place although its mark was removed.
    partly.range(4, 9, runStyle());
    EXPECT_EQ("<w:p><w:r><w:t>two</w:t></w:r></w:p>",
              write(options(), {second.paragraph(), emptied.paragraph()}, provider));
    EXPECT_EQ("<w:p><w:r><w:t>two</w:t></w:r></w:p><w:p><w:r><w:t xml:space=\"preserve\"> kept</w:t></w:r></w:p>",
              write(options(), {second.paragraph(), partly.paragraph()}, provider));
    // Changes only the mark, from removed to removed in conflict. The text is still gone, but the
    // paragraph must now be written so that the mark has a place to show the w:del.
    emptied.markStyles.back() = detailStyle(orvek::EMergeAction::removed(), orvek::EMergeSource::leg2(), true);
    EXPECT_NE(std::string::npos, write(options(), {second.paragraph(), emptied.paragraph()}, provider).find("<w:del "))
        << "a conflicting mark is written, marked";
}

// Resolves style triples the way the merge project does: a merge of the
// three versions, else a merge of their group forms, packed through the
// base part's observer.
class StyleThreads : public orvek::IMergeObjectsObserver {
public:
    // Index 0 is the base, 1 is leg1 and 2 is leg2.
    explicit StyleThreads(const docx::DocxStyleObserverSPtr (&observers)[3]) : observers_(observers) {}

    qv::ECode onNewMergeThread(const orvek::ObjectSPtr& b, const orvek::ObjectSPtr& l1, const orvek::ObjectSPtr& l2,
                               orvek::ObjectSPtr& out) override {
        orvek::ObjectSPtr merged;
        qv::ECode code = orvek::Object::merge3Objects(subject_.lock(), b, l1, l2, merged);
        // The versions can't be merged whole, which is no failure here: the report is reset and
        // the group forms are tried. Any other error ends the thread, and its report stays for the
        // caller.
        if (code == qv::unable) {
            qv::resetError();
            const orvek::ObjectSPtr versions[3] = {b, l1, l2};
            orvek::ObjectSPtr groups[3];
            for (int i = 0; i < 3; ++i)
                QV_TRY(observers_[i]->onExplainObject(versions[i], groups[i]));
            orvek::ObjectSPtr group;
            QV_TRY(groups[0]->merge3way(subject_.lock(), groups[1], groups[2], group));
            // Packing the group gives a style object again. It then takes the same last step as
            // the result of a direct merge, so both ways end in one more onPackObject().
            QV_TRY(observers_[0]->onPackObject(group, merged));
        } else if (qv::isError(code)) {
            return code;
        }
        QV_TRY(observers_[0]->onPackObject(merged, out));
        return qv::ok;
    }
    // The merge thread has already packed its result, so it is passed on as it is.
    qv::ECode onPackage(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) override {
        out = merged;
        return qv::ok;
    }
    // Weak, since the subject is given this observer and a strong pointer back could keep both
    // alive. It has to be set before the merge starts, because each merge thread locks it.
    boost::weak_ptr<orvek::MergeObjectsSubject> subject_;

private:
    // Refers to the caller's array and doesn't copy it, so the array has to outlive this object.
    const docx::DocxStyleObserverSPtr (&observers_)[3];
};

class WordMergeTest : public TextPassageTest {
protected:
    // Merges the three bodies' paragraphs word by word and writes the result.
    std::string merge(const std::string (&bodies)[3], qv::ECode expected = qv::ok) {
        // The three documents get one common manager, as versions in one merge. Manager, source
        // and provider are set on a document before its part and observer are made from it.
        const auto manager = boost::make_shared<orvek::DescriptorManager>();
        const Source sources[3] = {Source::base(), Source::leg1(), Source::leg2()};
        orvek::DocumentSPtr documents[3];
        ooxml::PartBaseSPtr parts[3];
        docx::DocxStyleObserverSPtr observers[3];
        // The elements passed to the conversion point into these trees, so the bodies are kept
        // until the result is written. They are held by pointer, so a growing vector doesn't move
        // them.
        std::vector<std::unique_ptr<Body>> inputs;
        orvek::ObjectSPtr passages[3];
        const auto provider = boost::make_shared<texttest::Provider>();
        for (int i = 0; i < 3; ++i) {
            documents[i] = ooxmltest::makeDocument();
            documents[i]->set_source(sources[i]);
            documents[i]->set_descriptorManager(manager);
            EXPECT_EQ(qv::ok, documents[i]->provider()->subscribe(provider));
            parts[i] = boost::make_shared<texttest::StylePart>(documents[i], "/word/document.xml");
            observers[i] = boost::make_shared<docx::DocxStyleObserver>(parts[i], context());
            inputs.emplace_back(new Body(bodies[i]));
            std::vector<xml::XmlElementSPtr> paragraphs;
            for (xmlNode* p = inputs.back()->root->children; p; p = p->next)
                paragraphs.push_back(element(*inputs.back(), p));
            orvek::TextPassageSPtr passage;
            // Each version uses the descriptors of its own observer and its own source, while the
            // passage descriptor is the same for all three.
            EXPECT_EQ(qv::ok, docx::ParagraphTextPartMixin::getTextPassage(
                                  locales(), paragraphs, observers[i]->hyperlinkDocxStyleDescriptor(),
                                  observers[i]->pPrDocxStyleDescriptor(), observers[i]->rPrDocxStyleDescriptor(),
                                  sources[i], thePassageDescriptor, passage));
            passages[i] = passage;
        }
        const auto subject = boost::make_shared<orvek::MergeObjectsSubject>();
        const auto threads = boost::make_shared<StyleThreads>(observers);
        // Set before the merge below, whose style threads call back into this object and need the
        // subject.
        threads->subject_ = subject;
        EXPECT_EQ(qv::ok, subject->subscribeMergeObjects(threads));
        orvek::ObjectSPtr merged;
        // The base passage runs the merge and takes leg1 and leg2 in this order.
        const qv::ECode code = passages[0]->merge3way(subject, passages[1], passages[2], merged);
        EXPECT_EQ(expected, code) << docxtest::takeMessages();
        // There is no merged passage to write after an error, so a caller that expects one gets an
        // empty string.
        if (qv::isError(code))
            return std::string();
        orvek::ObjectSPtr sequence;
        std::string markup;
        {
            // The lock covers just this block, in which the paragraphs are made in the pack
            // document of the base part. The base part writes the result, so its observer and
            // provider are used too.
            const auto lock = parts[0]->lockPackXmlDoc();
            EXPECT_EQ(qv::ok, docx::TextPassagePartMixin::textPassageToSequence(
                                  merged, documents[0]->provider(), observers[0]->hyperlinkDocxStyleDescriptor(),
                                  observers[0]->pPrDocxStyleDescriptor(), observers[0]->rPrDocxStyleDescriptor(),
                                  context(), parts[0]->getPackXmlDoc(), sequence));
        }
        for (const auto& value : orvek::Sequence::downcast(sequence)->values())
            markup += markupOf(orvek::XmlBlobPartial::downcast(value)->xmlElement());
        // Done last, when the result is already a plain string. The global manager may be null.
        if (orvek::gMemoryManager)
            orvek::gMemoryManager->drain();
        return markup;
    }
};

// Leg1 changes "quick" to "slow" and leg2 "jumps" to "leaps", on either side of the bold word. In
// the result each changed word is a run of its own, and the space between "slow" and "brown" is
// left over as a separate run.
TEST_F(WordMergeTest, EditsOfBothLegsInOneParagraphMerge) {
    setTrackChanges(false);
    const std::string bold = "<w:rPr><w:b/></w:rPr>";
    const std::string bodies[3] = {
        "<w:p>" + r("The quick ") + r("brown", bold) + r(" fox jumps") + "</w:p>",
        "<w:p>" + r("The slow ") + r("brown", bold) + r(" fox jumps") + "</w:p>",
        "<w:p>" + r("The quick ") + r("brown", bold) + r(" fox leaps") + "</w:p>",
    };
    EXPECT_EQ("<w:p><w:r><w:t xml:space=\"preserve\">The </w:t></w:r><w:r><w:t>slow</w:t></w:r><w:r><w:t "
              "xml:space=\"preserve\"> </w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>brown</w:t></w:r><w:r><w:t "
              "xml:space=\"preserve\"> fox </w:t></w:r><w:r><w:t>leaps</w:t></w:r></w:p>",
              merge(bodies));

    // A word only partly bold keeps its bold part.
    const std::string partly[3] = {
        "<w:p>" + r("a ") + r("bro", bold) + r("wn fox") + "</w:p>",
        "<w:p>" + r("the ") + r("bro", bold) + r("wn fox") + "</w:p>",
        "<w:p>" + r("a ") + r("bro", bold) + r("wn dog") + "</w:p>",
    };
    // The word "brown" is bold in its first three letters only, and the legs change the words
    // before and after it. Its two parts must stay two runs; the second now ends after the space,
    // where "dog" replaces "fox".
    const std::string merged = merge(partly);
    EXPECT_NE(std::string::npos,
              merged.find("<w:r><w:rPr><w:b/></w:rPr><w:t>bro</w:t></w:r><w:r><w:t xml:space=\"preserve\">wn </w:t>"))
        << merged;
    EXPECT_NE(std::string::npos, merged.find("the")) << merged;
    EXPECT_NE(std::string::npos, merged.find("dog")) << merged;
}

// Both legs replace "two", so the merge can't choose. Although tracked changes are off, the result
// holds the old word as deleted and both new ones as inserted. The order of the marks is not
// checked.
TEST_F(WordMergeTest, AWordBothLegsChangeDifferentlyIsMarkedTwice) {
    setTrackChanges(false);
    const std::string bodies[3] = {
        "<w:p>" + r("one two three") + "</w:p>",
        "<w:p>" + r("one deux three") + "</w:p>",
        "<w:p>" + r("one zwei three") + "</w:p>",
    };
    const std::string merged = merge(bodies);
    EXPECT_NE(std::string::npos, merged.find("<w:delText>two</w:delText>")) << merged;
    EXPECT_NE(std::string::npos, merged.find("<w:t>deux</w:t></w:r></w:ins>")) << merged;
    EXPECT_NE(std::string::npos, merged.find("<w:t>zwei</w:t></w:r></w:ins>")) << merged;
}

// The legs edit the words on either side of a link they both leave alone. The link went into the
// merge as a style over "here", and the writer has to make the whole field from it again, unmarked
// and around a single run.
TEST_F(WordMergeTest, AHyperlinkIsRebuiltAsAField) {
    setTrackChanges(false);
    const std::string bodies[3] = {
        "<w:p>" + r("see ") + link("http://a/", "here") + r(" now") + "</w:p>",
        "<w:p>" + r("look ") + link("http://a/", "here") + r(" now") + "</w:p>",
        "<w:p>" + r("see ") + link("http://a/", "here") + r(" today") + "</w:p>",
    };
    const std::string merged = merge(bodies);
    EXPECT_NE(std::string::npos,
              merged.find("<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> "
                          "HYPERLINK \"http://a/\" </w:instrText></w:r><w:r><w:fldChar "
                          "w:fldCharType=\"separate\"/></w:r><w:r><w:t>here</w:t></w:r><w:r><w:fldChar "
                          "w:fldCharType=\"end\"/></w:r>"))
        << merged;
    EXPECT_NE(std::string::npos, merged.find("look")) << merged;
    EXPECT_NE(std::string::npos, merged.find("today")) << merged;
}

TEST_F(TextPassageTest, RangesOfASequenceBecomePassages) {
    Body body("<w:p>" + r("a") + "</w:p><w:p>" + r("b") + "</w:p><w:p>" + r("c") + "</w:p>");
    orvek::SequencePartial::Builder sequence;
    for (xmlNode* p = body.root->children; p; p = p->next) {
        orvek::XmlBlob::Builder blob;
        blob.set_xmlElement(element(body, p));
        orvek::XmlBlobSPtr value;
        ASSERT_EQ(qv::ok, blob.finalize(value));
        sequence.mutable_values()->push_back(value);
    }
    const orvek::SequenceSPtr values = sequence.finalize();
    const auto context = boost::make_shared<docx::DocxDocumentContext>();
    // The end index is included: 0 to 2 takes all three paragraphs. Source and descriptor of the
    // passage are those given with the range and in the call.
    const orvek::ObjectSPtr range = orvek::SubSequence::Builder()
                                        .set_sequence(values)
                                        .set_fromIndex(0)
                                        .set_toIndex(2)
                                        .set_source(Source::leg2())
                                        .finalize();
    orvek::ObjectSPtr out;
    ASSERT_EQ(qv::ok, docx::TextPassagePartMixin::subsequenceToTextPassage(
                          range, thePassageDescriptor, context, texttest::theLinkDescriptor, theParagraphDescriptor,
                          texttest::theRunDescriptor, out));
    const auto passage = orvek::TextPassage::downcast(out);
    ASSERT_EQ(3u, passage->paragraphs().size());
    EXPECT_EQ("c", passage->paragraphs()[2]->text());
    EXPECT_EQ(Source::leg2(), passage->source());
    EXPECT_EQ(thePassageDescriptor, passage->descriptor());

    // The second value is binary data and no XML block. That is a wrong kind of value and gives
    // qv::unexpected, not the qv::unable of a paragraph without text form. The range 0 to 1
    // includes it.
    orvek::SequencePartial::Builder mixed;
    mixed.mutable_values()->push_back(values->values()[0]);
    mixed.mutable_values()->push_back(orvek::DataBinaryPartial::Builder().finalize());
    const orvek::ObjectSPtr bad =
        orvek::SubSequence::Builder().set_sequence(mixed.finalize()).set_fromIndex(0).set_toIndex(1).finalize();
    EXPECT_EQ(qv::unexpected, docx::TextPassagePartMixin::subsequenceToTextPassage(
                                  bad, thePassageDescriptor, context, texttest::theLinkDescriptor,
                                  theParagraphDescriptor, texttest::theRunDescriptor, out));
    qv::resetError();

    // Back: one detached paragraph of the pack document per paragraph.
    Body pack("");
    orvek::ObjectSPtr back;
    // A null provider is enough here, as the passage comes straight from a conversion and has no
    // changes to mark with an author.
    ASSERT_EQ(qv::ok, docx::TextPassagePartMixin::textPassageToSequence(
                          passage, docx::ParagraphTextPartMixin::ProviderSPtr(), texttest::theLinkDescriptor,
                          theParagraphDescriptor, texttest::theRunDescriptor, context, pack.doc, back));
    const auto blobs = orvek::Sequence::downcast(back)->values();
    ASSERT_EQ(3u, blobs.size());
    for (const auto& blob : blobs) {
        const xml::XmlElementSPtr p = orvek::XmlBlobPartial::downcast(blob)->xmlElement();
        // The paragraphs belong to the pack document but hang nowhere in its tree, so the caller
        // can put each one where its block goes.
        EXPECT_EQ(pack.doc.get(), p->node()->doc);
        EXPECT_FALSE(p->node()->parent);
    }
    EXPECT_EQ("<w:p><w:r><w:t>b</w:t></w:r></w:p>", markupOf(orvek::XmlBlobPartial::downcast(blobs[1])->xmlElement()));
    // Nothing may be left under the root of the pack document, or the paragraphs would turn up
    // there as well as in the blobs.
    EXPECT_FALSE(pack.root->children);
}

} // namespace text_passage_test
