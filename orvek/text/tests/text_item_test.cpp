/*
 * Pins down how segments and paragraph marks compare, print, report a locale, clone and look up
 * styles, mostly through pointers to their common root. Segments come from the shared helpers and
 * marks from the local one, so a test reads as byte offsets against an expected answer. A failing
 * call leaves an error report that the test has to collect with qv::handleError(), because the
 * fixture's teardown fails on a leftover one. Compare and stringValue swallow their failures and
 * are checked for leaving none.
 */
#include "orvek/text/text_item.h"
#include "orvek/text/text_item_factory.h"
#include "orvek/text/text_paragraph_mark.h"
#include "orvek/text/text_segment.h"
#include "orvek/text/tests/text_support.h"

#include "core/i18n/locale_name.h"

#include <memory>

namespace text_item_test {

using orvek::TextItemSPtr;
using orvek_test::paragraph;
using orvek_test::segment;

class TextItemTest : public orvek_test::TextTest {};

TextItemSPtr mark(const orvek::TextParagraphSPtr& paragraph) {
    return orvek::TextParagraphMarkPartial::Builder().set_paragraph(paragraph).finalize();
}

TEST_F(TextItemTest, EqualityComparesBytesAndTypesOnly) {
    const auto hello = paragraph("say hello");
    const auto hello2 = paragraph("hello there", "en_US");
    const auto other = paragraph("say world");
    // Segments compare by the bytes they cover: [4,9) of "say hello" and [0,5) of "hello there"
    // are both "hello", although paragraph, offsets and locale differ. Marks have no bytes, so two
    // of them are equal whatever paragraph they hold.
    struct Case {
        const char* name;
        TextItemSPtr first, second;
        bool equal;
    } cases[] = {
        {"same bytes, different paragraphs and offsets", segment(hello, 4, 9), segment(hello2, 0, 5), true},
        {"same range, different texts", segment(hello, 4, 9), segment(other, 4, 9), false},
        {"prefix", segment(hello, 4, 8), segment(hello2, 0, 5), false},
        {"empty segments", segment(hello, 3, 3), segment(other, 0, 0), true},
        {"segment and mark", segment(hello, 0, 3), mark(hello), false},
        {"mark and segment", mark(hello), segment(hello, 0, 3), false},
        {"marks of different paragraphs", mark(hello), mark(other), true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Starts as the wrong answer, so a call that returns ok without writing the result fails
        // the row.
        bool equal = !row.equal;
        EXPECT_EQ(qv::ok, row.first->isEqual(row.second, equal));
        EXPECT_EQ(row.equal, equal);
        EXPECT_EQ(row.equal, orvek::TextItem::Compare()(row.first, row.second));
    }
}

TEST_F(TextItemTest, NullOtherFailsWithoutTouchingTheAnswer) {
    const TextItemSPtr items[] = {segment(paragraph("ab"), 0, 1), mark(paragraph("ab"))};
    for (const TextItemSPtr& item : items) {
        SCOPED_TRACE(item->stringValue());
        // A failing isEqual must leave this true; Compare below answers false for the same pair
        // and clears the report itself.
        bool equal = true;
        EXPECT_EQ(qv::null, item->isEqual(TextItemSPtr(), equal));
        EXPECT_TRUE(equal);
        EXPECT_EQ(qv::null, qv::handleError()->code());
        EXPECT_FALSE(orvek::TextItem::Compare()(item, TextItemSPtr()));
        EXPECT_FALSE(qv::handleError());
    }
}

TEST_F(TextItemTest, SegmentOutsideItsParagraphIsAnErrorNotACrash) {
    const auto text = paragraph("abcdef");
    struct Case {
        const char* name;
        std::size_t start, end;
    } cases[] = {
        {"end past the text", 2, 7},
        {"start past end", 5, 3},
        {"both past the text", 9, 12},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The builder accepts the range unchecked; the failure appears when the text is read. The
        // paragraph has 6 bytes, so an end of 7 is one too far.
        const auto broken = segment(text, row.start, row.end);
        std::string bytes = "untouched";
        EXPECT_EQ(qv::unexpected, broken->getText(bytes));
        EXPECT_EQ("untouched", bytes);
        qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(qv::unexpected, report->code());

        // stringValue has no error code to return, so it substitutes a placeholder and clears the
        // report it caused.
        EXPECT_EQ("<error>", broken->stringValue());
        EXPECT_FALSE(qv::handleError());

        bool equal = true;
        EXPECT_EQ(qv::unexpected, broken->isEqual(segment(text, 0, 1), equal));
        report = qv::handleError();
        ASSERT_TRUE(report);
        // The report names isEqual too, because the failed read of the text is passed up through
        // it.
        EXPECT_NE(std::string::npos, report->locationStack().find("isEqual"));

        EXPECT_FALSE(orvek::TextItem::Compare()(broken, segment(text, 0, 1)));
        EXPECT_FALSE(orvek::TextItem::Compare()(segment(text, 0, 1), broken));
        EXPECT_FALSE(qv::handleError());
    }

    // Without a paragraph even the empty range [0,0) fails, and with qv::null instead of the code
    // for a bad range.
    const auto orphan = orvek::TextSegmentPartial::Builder().set_start(0).set_end(0).finalize();
    std::string bytes;
    EXPECT_EQ(qv::null, orphan->getText(bytes));
    EXPECT_EQ(qv::null, qv::handleError()->code());
}

TEST_F(TextItemTest, DebugTexts) {
    const auto text = paragraph("two words\tand\xC2\xA0more");
    // Offsets count bytes: the no-break space takes two, which puts the end of the text at 19. The
    // debug text shows the plain space as an underscore and keeps the tab and the no-break space.
    EXPECT_EQ("TextSegment: two_words", segment(text, 0, 9)->stringValue());
    EXPECT_EQ("TextSegment: \tand\xC2\xA0more", segment(text, 9, 19)->stringValue());
    EXPECT_EQ("TextSegment: ", segment(text, 3, 3)->stringValue());
    EXPECT_EQ("<unknown item>", mark(text)->stringValue());
}

TEST_F(TextItemTest, LocaleComesFromAParagraphThatHasOne) {
    i18n::UnderscoreLocale locale("untouched");
    EXPECT_FALSE(segment(paragraph("ab"), 0, 1)->getLocale(locale));
    EXPECT_EQ("untouched", locale.name());
    // A mark keeps the root's getLocale, which answers false even though its paragraph has a
    // locale.
    EXPECT_FALSE(mark(paragraph("ab", "de_DE"))->getLocale(locale));
    EXPECT_EQ("untouched", locale.name());
    EXPECT_TRUE(segment(paragraph("ab", "de_DE"), 0, 1)->getLocale(locale));
    EXPECT_EQ("de_DE", locale.name());
    // A locale set explicitly to the empty name still counts as set.
    EXPECT_TRUE(segment(paragraph("ab", ""), 0, 1)->getLocale(locale));
    EXPECT_EQ("", locale.name());
}

TEST_F(TextItemTest, RegistryKnowsTheItemTypes) {
    using orvek::TextItemFactory;
    using orvek::TextItemPartial;
    using orvek::TextParagraphMarkPartial;
    using orvek::TextSegmentPartial;
    const orvek::InprocId itemId = TextItemPartial::staticInprocId();
    const orvek::InprocId markId = TextParagraphMarkPartial::staticInprocId();
    const orvek::InprocId segmentId = TextSegmentPartial::staticInprocId();
    EXPECT_TRUE(TextItemFactory::isParent(itemId, markId));
    EXPECT_TRUE(TextItemFactory::isParent(itemId, segmentId));
    // isParent is strict, a type is not its own parent, while isA below also accepts the item's
    // exact type.
    EXPECT_FALSE(TextItemFactory::isParent(markId, markId));
    EXPECT_FALSE(TextItemFactory::isParent(segmentId, itemId));

    const auto text = paragraph("ab");
    EXPECT_TRUE(TextItemFactory::isA(mark(text), markId));
    EXPECT_FALSE(TextItemFactory::isA(segment(text, 0, 1), markId));
    EXPECT_TRUE(TextItemFactory::isA(segment(text, 0, 1), itemId));
    EXPECT_FALSE(TextItemFactory::isA(TextItemSPtr(), itemId));
}

TEST_F(TextItemTest, BuilderFromAnItemKeepsItsTypeAndFields) {
    const auto text = paragraph("hello world");
    const TextItemSPtr original = segment(text, 6, 11);
    const TextItemSPtr copy = orvek::TextItemPartial::Builder(*original).finalize();
    // Stops here on a wrong type, since downcast is an unchecked static cast.
    ASSERT_EQ(orvek::TextSegmentPartial::staticInprocId(), copy->runtimeInprocId());
    const auto copied = orvek::TextSegmentPartial::downcast(copy);
    EXPECT_NE(original.get(), copy.get());
    EXPECT_EQ(text, copied->paragraph());
    EXPECT_EQ(6u, copied->start());
    EXPECT_EQ(11u, copied->end());

    // Released through the root type: the whole segment goes.
    std::unique_ptr<orvek::TextItem> owned(orvek::TextItemFactory::cloneItem(*original));
    EXPECT_EQ("TextSegment: world", owned->stringValue());
}

TEST_F(TextItemTest, SegmentAndMarkFindTheirParagraphsStyles) {
    const auto bold = orvek::DescriptorFactory::create("bold");
    const auto link = orvek::DescriptorFactory::create("link");
    const auto boldStyle = orvek_test::style(bold);
    const auto boldRange = orvek_test::range(12, 13, boldStyle);
    const auto linkRange = orvek_test::range(0, 12, orvek_test::style(link));
    const auto text = paragraph("0123456789abcdef", nullptr, {linkRange, boldRange});

    orvek::TextParagraphStyleSPtr found;
    // Positions are relative to the segment: 2 in a segment starting at 10 is paragraph position
    // 12, inside [12,13), and 3 is 13, just past it. The miss returns ok and clears the previous
    // find.
    ASSERT_EQ(qv::ok, segment(text, 10, 16)->positionStyle(2, bold, found));
    EXPECT_EQ(boldRange, found);
    ASSERT_EQ(qv::ok, segment(text, 10, 16)->positionStyle(3, bold, found));
    EXPECT_FALSE(found);

    orvek::TextParagraphPartial::Builder builder;
    builder.set_text("x").set_markStyles({orvek_test::style(link), boldStyle});
    orvek::TextStyleSPtr markStyle;
    ASSERT_EQ(qv::ok, orvek::TextParagraphMark::downcast(mark(builder.finalize()))->style(bold, markStyle));
    EXPECT_EQ(boldStyle, markStyle);
    // This paragraph has range styles but no mark styles, so the mark finds nothing and clears the
    // old result.
    ASSERT_EQ(qv::ok, orvek::TextParagraphMark::downcast(mark(text))->style(bold, markStyle));
    EXPECT_FALSE(markStyle);
}

} // namespace text_item_test
