/*
 * Tests the style lookups of a paragraph: cutting overlapping range styles into subdivisions,
 * finding the style at a position, finding mark styles and comparing styles. Hand-written tables
 * fix the edge cases, and two randomized tests then compare the subdivision and the style index
 * with slow but direct computations. Ranges are half-open, kinds are told apart by descriptor
 * identity, and where several styles of a kind fit, the first in the list wins. Output arguments
 * are often preset to a wrong value so that a call that forgets to write or clear them is noticed.
 */
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_style.h"
#include "orvek/text/tests/text_support.h"

#include <random>
#include <sstream>

namespace text_paragraph_test {

using orvek::TextParagraphStyle;
using orvek::TextParagraphStyleSPtr;
using orvek::TextStyleSPtr;
using orvek_test::range;

class TextParagraphTest : public orvek_test::TextTest {
protected:
    // Lookups match descriptors by identity, so the tests share these objects; a second descriptor
    // created from "A" is a different kind.
    const orvek::DescriptorSPtr kindA = orvek::DescriptorFactory::create("A");
    const orvek::DescriptorSPtr kindB = orvek::DescriptorFactory::create("B");
    const TextStyleSPtr a = orvek_test::style(kindA);
    const TextStyleSPtr b = orvek_test::style(kindB);

    // "[0,5)A [5,10)AB" for subdivisions, naming the styles by descriptor.
    static std::string describe(const std::vector<TextParagraphStyle::Subdivision>& subdivisions) {
        std::ostringstream out;
        for (const auto& subdivision : subdivisions) {
            // tellp is 0 until something is written, so the separator goes before all subdivisions
            // but the first.
            out << (out.tellp() > 0 ? " " : "") << "[" << subdivision.start.value() << "," << subdivision.end.value()
                << ")";
            for (const TextStyleSPtr& style : subdivision.styles)
                out << (style ? style->descriptor()->value() : "-");
        }
        return out.str();
    }
};

TEST_F(TextParagraphTest, SubdivideCutsAtEveryStartAndEnd) {
    // Each start or end is a cut, and neighbouring cuts bound one subdivision: [0,10) and [5,15)
    // cut at 0, 5, 10 and 15, which gives three. Styles keep their list order, hence BA for the
    // reversed list. A gap yields a subdivision without styles, and an empty range adds a cut but
    // covers nothing, so A is split at 2 and appears twice.
    struct Case {
        const char* name;
        std::vector<TextParagraphStyleSPtr> styles;
        const char* expected;
    } cases[] = {
        {"none", {}, ""},
        {"overlap", {range(0, 10, a), range(5, 15, b)}, "[0,5)A [5,10)AB [10,15)B"},
        {"overlap listed in reverse", {range(5, 15, b), range(0, 10, a)}, "[0,5)A [5,10)BA [10,15)B"},
        {"gap", {range(0, 2, a), range(4, 6, b)}, "[0,2)A [2,4) [4,6)B"},
        {"single empty range", {range(3, 3, a)}, ""},
        {"empty range cuts inside another", {range(0, 4, a), range(2, 2, b)}, "[0,2)A [2,4)A"},
        {"nested", {range(2, 8, a), range(4, 6, b)}, "[2,4)A [4,6)AB [6,8)A"},
        {"same range twice", {range(1, 3, a), range(1, 3, b)}, "[1,3)AB"},
        {"touching", {range(0, 3, a), range(3, 5, b)}, "[0,3)A [3,5)B"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<TextParagraphStyle::Subdivision> out;
        EXPECT_EQ(qv::ok, TextParagraphStyle::subdivide(row.styles, out));
        EXPECT_EQ(row.expected, describe(out));
    }
}

TEST_F(TextParagraphTest, SubdivideAppendsToTheOutput) {
    // The entry already in the vector must survive in front of the new ones.
    std::vector<TextParagraphStyle::Subdivision> out(1);
    out[0].start = orvek::TextPosition(40);
    out[0].end = orvek::TextPosition(41);
    ASSERT_EQ(qv::ok, TextParagraphStyle::subdivide({range(0, 1, a)}, out));
    EXPECT_EQ("[40,41) [0,1)A", describe(out));
}

// The definition of the subdivisions, one pass over all range styles per cut.
std::vector<TextParagraphStyle::Subdivision> referenceSubdivide(const std::vector<TextParagraphStyleSPtr>& styles) {
    std::vector<TextParagraphStyle::Subdivision> out;
    if (styles.empty())
        return out;
    // The first cut is the least start, not the least boundary: the end of a reversed range may
    // lie before it and is then ignored, as candidates must exceed p.
    std::size_t p = styles.front()->start().value();
    for (const auto& style : styles)
        p = std::min(p, style->start().value());
    // Each round handles the piece from cut p to the next cut q. p grows strictly, so the loop
    // ends once no boundary lies beyond it.
    for (;;) {
        TextParagraphStyle::Subdivision subdivision;
        subdivision.start = orvek::TextPosition(p);
        bool found = false;
        std::size_t q = 0;
        for (const auto& style : styles) {
            const std::size_t start = style->start().value(), end = style->end().value();
            // A reversed or empty range cannot pass this test, yet both of its boundaries still
            // cut: with [0,10) and a range from 5 to 3, the cuts are 0, 3, 5 and 10.
            if (start <= p && p < end)
                subdivision.styles.push_back(style->style());
            for (const std::size_t candidate : {start, end}) {
                if (candidate > p && (!found || candidate < q)) {
                    q = candidate;
                    found = true;
                }
            }
        }
        // p is the last boundary, so the piece begun here has no end and is dropped.
        if (!found)
            return out;
        subdivision.end = orvek::TextPosition(q);
        out.push_back(subdivision);
        p = q;
    }
}

TEST_F(TextParagraphTest, SubdivideMatchesTheDefinitionOnRandomStyles) {
    const orvek::DescriptorSPtr kinds[] = {kindA, kindB, orvek::DescriptorFactory::create("C"),
                                           orvek::DescriptorFactory::create("D")};
    // The fixed seed repeats the same sequence on each run, so a round number in a failure message
    // can be reproduced.
    std::mt19937 random(20240607);
    for (int round = 0; round < 300; ++round) {
        std::vector<TextParagraphStyleSPtr> styles;
        const int count = static_cast<int>(random() % 7);
        for (int i = 0; i < count; ++i) {
            const std::size_t start = random() % 12;
            // Mostly well-formed ranges, sometimes empty or reversed ones.
            const std::size_t end = random() % 5 == 0 ? random() % 12 : start + random() % 6;
            styles.push_back(range(start, end, orvek_test::style(kinds[random() % 4])));
        }
        std::vector<TextParagraphStyle::Subdivision> out;
        ASSERT_EQ(qv::ok, TextParagraphStyle::subdivide(styles, out));
        const auto expected = referenceSubdivide(styles);
        ASSERT_EQ(expected.size(), out.size()) << "round " << round;
        for (std::size_t i = 0; i < out.size(); ++i) {
            SCOPED_TRACE("round " + std::to_string(round) + ", subdivision " + std::to_string(i));
            EXPECT_EQ(expected[i].start, out[i].start);
            EXPECT_EQ(expected[i].end, out[i].end);
            // Compares pointers, so the styles must be the same objects in the same order.
            EXPECT_EQ(expected[i].styles, out[i].styles);
        }
    }
}

TEST_F(TextParagraphTest, FindInASubdivisionGoesByDescriptorIdentity) {
    const auto sameText = orvek::DescriptorFactory::create("A");
    const auto secondA = orvek_test::style(kindA);
    TextParagraphStyle::Subdivision subdivision;
    subdivision.styles = {b, a, secondA};
    EXPECT_EQ(a, subdivision.find(kindA));
    EXPECT_EQ(b, subdivision.find(kindB));
    EXPECT_FALSE(subdivision.find(sameText));
    EXPECT_FALSE(TextParagraphStyle::Subdivision().find(kindA));
}

TEST_F(TextParagraphTest, PositionStyleTakesTheFirstCoveringStyleOfTheKind) {
    const auto first = range(2, 6, a);
    const auto second = range(4, 9, a);
    const auto other = range(0, 9, b);
    const auto text = orvek_test::paragraph("0123456789", nullptr, {other, first, second});
    // Both A ranges cover position 5 and the first listed wins; 6 is the open end of [2,6), so
    // [4,9) takes over there, and 9 is past them all.
    struct Case {
        std::size_t position;
        orvek::DescriptorSPtr kind;
        TextParagraphStyleSPtr expected;
    } cases[] = {
        {1, kindA, nullptr}, {2, kindA, first},  {5, kindA, first},   {6, kindA, second},
        {8, kindA, second},  {9, kindA, nullptr}, {0, kindB, other},  {9, kindB, nullptr},
        {3, orvek::DescriptorFactory::create("A"), nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE("position " + std::to_string(row.position));
        TextParagraphStyleSPtr found = range(0, 0, a);
        EXPECT_EQ(qv::ok, text->positionStyle(row.position, row.kind, found));
        EXPECT_EQ(row.expected, found);
    }
}

TEST_F(TextParagraphTest, StyleIndexAnswersWhatTheWalkOfTheListAnswers) {
    // Overlapping, nested, empty and reversed ranges of a few kinds, and
    // ranges without style.
    const orvek::DescriptorSPtr kinds[] = {kindA, kindB, orvek::DescriptorFactory::create("C")};
    std::mt19937 random(20261218);
    for (int round = 0; round < 300; ++round) {
        std::vector<TextParagraphStyleSPtr> styles;
        const int count = static_cast<int>(random() % 9);
        for (int i = 0; i < count; ++i) {
            const std::size_t start = random() % 12;
            const std::size_t end = random() % 5 == 0 ? random() % 12 : start + random() % 6;
            styles.push_back(range(start, end, random() % 10 == 0 ? nullptr : orvek_test::style(kinds[random() % 3])));
        }
        const auto text = orvek_test::paragraph("0123456789abcdef", nullptr, styles);
        for (const orvek::DescriptorSPtr& kind : kinds) {
            // The index is built for one paragraph and one kind and must agree with positionStyle,
            // which serves as the reference.
            const orvek::TextParagraphStyleIndex index(*text, kind);
            // Ends reach at most 11 + 5 = 16, so positions up to 17 also cover the area behind the
            // last range.
            for (std::size_t position = 0; position < 18; ++position) {
                SCOPED_TRACE("round " + std::to_string(round) + ", position " + std::to_string(position));
                TextParagraphStyleSPtr walked;
                ASSERT_EQ(qv::ok, text->positionStyle(position, kind, walked));
                EXPECT_EQ(walked, index.positionStyle(position));

                // The next start is the least one strictly after the position among styles of this
                // kind. Empty and reversed ranges count here although they cover nothing, and
                // ranges without a style are passed over.
                std::size_t expected = 0;
                bool any = false;
                for (const TextParagraphStyleSPtr& style : styles) {
                    const std::size_t start = style->start().value();
                    if (style->style() && style->style()->descriptor() == kind && start > position &&
                        (!any || start < expected)) {
                        expected = start;
                        any = true;
                    }
                }
                std::size_t next = 0;
                EXPECT_EQ(any, index.nextStart(position, next));
                // The value is compared only after a hit; what a miss leaves in next is not
                // checked.
                if (any) {
                    EXPECT_EQ(expected, next);
                }
            }
        }
    }
}

TEST_F(TextParagraphTest, MarkStyleNeedsMarkStylesToBeSet) {
    TextStyleSPtr found = a;
    // An unset list is no error: the call returns ok and clears the preset result.
    EXPECT_EQ(qv::ok, orvek_test::paragraph("x")->markStyle(kindA, found));
    EXPECT_FALSE(found);

    const auto secondA = orvek_test::style(kindA);
    orvek::TextParagraphPartial::Builder builder;
    builder.mutable_markStyles()->assign({b, a, secondA});
    const auto text = builder.finalize();
    EXPECT_EQ(qv::ok, text->markStyle(kindA, found));
    EXPECT_EQ(a, found);
    EXPECT_EQ(qv::ok, text->markStyle(orvek::DescriptorFactory::create("A"), found));
    EXPECT_FALSE(found);
}

TEST_F(TextParagraphTest, CompareOrdersByStart) {
    EXPECT_TRUE(TextParagraphStyle::compare(range(1, 2, a), range(2, 3, a)));
    EXPECT_FALSE(TextParagraphStyle::compare(range(2, 3, a), range(1, 2, a)));
    // Equal starts give false in both directions whatever the ends, as a strict ordering for
    // sorting requires.
    EXPECT_FALSE(TextParagraphStyle::compare(range(2, 9, a), range(2, 3, b)));
    EXPECT_FALSE(TextParagraphStyle::compare(range(2, 3, b), range(2, 9, a)));
}

TEST_F(TextParagraphTest, ParagraphHandsOutItselfAndKeepsHasBits) {
    orvek::TextParagraphPartial::Builder builder;
    *builder.mutable_text() = "abc";
    const auto text = builder.finalize();
    EXPECT_EQ(text, text->shared_from_this());
    // Writing through mutable_text is enough to mark the field as set.
    EXPECT_TRUE(text->exist_text());
    EXPECT_FALSE(text->valid_locale());
    EXPECT_FALSE(text->exist_styles());
    EXPECT_FALSE(text->exist_markStyles());
}

TEST_F(TextParagraphTest, AreEqualCallsIsEqualOnlyWhenBothStylesExist) {
    int calls = 0;
    const auto same = orvek_test::style(kindA, true, &calls);
    const auto different = orvek_test::style(kindA, false, &calls);
    // Two missing styles are equal and one missing style differs, both without a call. Otherwise
    // the first style alone decides: same against different gives true, the reverse false.
    struct Case {
        const char* name;
        TextStyleSPtr first, second;
        bool equal;
        int calls;
    } cases[] = {
        {"both missing", nullptr, nullptr, true, 0},
        {"first missing", nullptr, same, false, 0},
        {"second missing", same, nullptr, false, 0},
        {"first says equal", same, different, true, 1},
        {"first says different", different, same, false, 1},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        calls = 0;
        bool equal = !row.equal;
        EXPECT_EQ(qv::ok, orvek::TextStyle::areEqual(row.first, row.second, equal));
        EXPECT_EQ(row.equal, equal);
        EXPECT_EQ(row.calls, calls);
    }
}

TEST_F(TextParagraphTest, BaseStyleOperationsAreUnable) {
    class Plain : public orvek::TextStyle {};
    const TextStyleSPtr plain =
        orvek::TextStylePartial::downcast(orvek::ObjectPartial::Builder(new Plain()).finalize());
    // No level below ObjectPartial supplies its own type identifier here, so the root's is
    // reported.
    EXPECT_EQ(orvek::ObjectPartial::staticInprocId(), plain->runtimeInprocId());
    EXPECT_FALSE(plain->exist_crc());

    bool equal = true;
    // Passing the same object twice still reaches isEqual, which fails and leaves the preset
    // answer alone.
    EXPECT_EQ(qv::unable, orvek::TextStyle::areEqual(plain, plain, equal));
    EXPECT_TRUE(equal);
    const qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    const std::string stack = report->locationStack();
    const std::size_t isEqualLine = stack.find("isEqual");
    const std::size_t areEqualLine = stack.find("areEqual");
    EXPECT_NE(std::string::npos, isEqualLine);
    EXPECT_NE(std::string::npos, areEqualLine);
    // The stack lists the innermost call first, so isEqual, where the failure arose, comes before
    // its caller areEqual.
    EXPECT_LT(isEqualLine, areEqualLine);

    TextStyleSPtr empty;
    EXPECT_EQ(qv::unable, plain->createEmpty(orvek::ObjectPartial::ESourceId::leg1(), empty));
    EXPECT_FALSE(empty);
    EXPECT_EQ(qv::unable, qv::handleError()->code());
}

} // namespace text_paragraph_test
