/*
 * Checks how paragraphs and passages are cut into characters, words and sentences, and how the
 * iterators doing so are cached per thread. The helpers build a paragraph, cut it, and reduce the
 * items to half-open byte ranges that a test can compare with a table. Offsets refer to the bytes
 * of the original text, even where these are not valid UTF-8. Since the cache belongs to a thread,
 * counts of created iterators are taken on a fresh one.
 */
#include "orvek/object/object_factory.h"
#include "orvek/text/break_iterator_cache.h"
#include "orvek/text/grammar_part.h"
#include "orvek/text/text_itemized_passage.h"
#include "orvek/text/text_item_factory.h"
#include "orvek/text/text_paragraph_mark.h"
#include "orvek/text/text_passage.h"
#include "orvek/text/tests/text_support.h"

#include <thread>
#include <utility>

namespace itemize_test {

using orvek::EGrammarPart;
using orvek::TextItemSPtr;
using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;

class ItemizeTest : public orvek_test::TextTest {};

// For segments only: the downcast is not preceded by a type check, so the items of a passage,
// which include paragraph marks, do not belong here.
Ranges ranges(const std::vector<TextItemSPtr>& items) {
    Ranges out;
    for (const TextItemSPtr& item : items) {
        const auto segment = orvek::TextSegmentPartial::downcast(item);
        out.emplace_back(segment->start(), segment->end());
    }
    return out;
}

// The segments of one paragraph follow each other from 0 to the text's
// length, and their bytes put together are the text itself.
void expectExactCover(const std::string& text, const std::vector<TextItemSPtr>& items) {
    // Holds the end of the previous segment, where the next one must start. For segments 0-5, 5-6
    // and 6-8 it runs 0, 5, 6, 8 and must finish at the text size, 8. An empty text has no
    // segments, and 0 equals its size.
    std::size_t next = 0;
    std::string joined;
    for (const TextItemSPtr& item : items) {
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_EQ(orvek::TextSegmentPartial::staticInprocId(), item->runtimeInprocId());
        const auto segment = orvek::TextSegmentPartial::downcast(item);
        EXPECT_EQ(next, segment->start());
        // An empty segment would slip through the other checks, as it moves neither the offset nor
        // the joined text.
        EXPECT_LT(segment->start(), segment->end());
        std::string bytes;
        ASSERT_EQ(qv::ok, segment->getText(bytes));
        joined += bytes;
        next = segment->end();
    }
    EXPECT_EQ(text.size(), next);
    EXPECT_EQ(text, joined);
}

std::vector<TextItemSPtr> itemize(const std::string& text, const EGrammarPart& part, const char* locale = "en_US") {
    std::vector<TextItemSPtr> items;
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failure
    // the caller gets whatever items were appended.
    EXPECT_EQ(qv::ok, orvek_test::paragraph(text, locale)->itemize(part, items));
    return items;
}

TEST_F(ItemizeTest, WordsSpacesAndPunctuationBecomeSegments) {
    const auto items = itemize("A long day.", EGrammarPart::word());
    EXPECT_EQ((Ranges{{0, 1}, {1, 2}, {2, 6}, {6, 7}, {7, 10}, {10, 11}}), ranges(items));
    // Stops the test before items[2] and items[3] are read from a list that is too short.
    ASSERT_EQ(6u, items.size());
    EXPECT_EQ("TextSegment: long", items[2]->stringValue());
    // The printed form shows a space as an underscore.
    EXPECT_EQ("TextSegment: _", items[3]->stringValue());
    for (const TextItemSPtr& item : items) {
        i18n::UnderscoreLocale locale;
        EXPECT_TRUE(item->getLocale(locale));
        EXPECT_EQ("en_US", locale.name());
    }
}

TEST_F(ItemizeTest, UnusualLocaleNamesFallBackToRootRules) {
    // An empty name, one without letters, one of 300 letters, a well-formed one for no known
    // language, and one with a byte that is not UTF-8. Each must give the same cut as en_US does
    // for this text.
    const std::string names[] = {"", "!!", std::string(300, 'a'), "zz_ZZ", "en_US@x=\xFF"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ((Ranges{{0, 1}, {1, 2}, {2, 6}, {6, 7}, {7, 10}, {10, 11}}),
                  ranges(itemize("A long day.", EGrammarPart::word(), name.c_str())));
    }
    std::vector<TextItemSPtr> items;
    EXPECT_EQ(qv::ok, orvek_test::paragraph("A long day.")->itemize(EGrammarPart::word(), items));
    EXPECT_EQ(6u, items.size());
}

TEST_F(ItemizeTest, OffsetsCountTheBytesOfEveryCharacter) {
    // Ranges count bytes, not characters: in the first row "caf" takes 3 bytes and the accented
    // letter 2, so the word ends at 5, not 4. In the second, two letters of 4 bytes each fill 2 to
    // 10. In the sentence row the space after the first full stop belongs to the first sentence,
    // which therefore ends at 10.
    struct Case {
        const char* name;
        std::string text;
        EGrammarPart part;
        Ranges expected;
    } cases[] = {
        {"two-byte letter", "caf\xC3\xA9 ok", EGrammarPart::word(), {{0, 5}, {5, 6}, {6, 8}}},
        {"letters outside the basic plane", "x \xF0\x90\x90\x80\xF0\x90\x90\x81 y", EGrammarPart::word(),
         {{0, 1}, {1, 2}, {2, 10}, {10, 11}, {11, 12}}},
        {"combining mark stays with its letter", "cafe\xCC\x81 ok", EGrammarPart::word(), {{0, 6}, {6, 7}, {7, 9}}},
        {"characters of 2, 4, 1+2 and 1 bytes", "\xC3\xA9\xF0\x9D\x92\x9C" "e\xCC\x81!", EGrammarPart::character(),
         {{0, 2}, {2, 6}, {6, 9}, {9, 10}}},
        {"sentences", "Hi there. Bye now.", EGrammarPart::sentence(), {{0, 10}, {10, 18}}},
        {"empty text", "", EGrammarPart::word(), {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const auto items = itemize(row.text, row.part);
        EXPECT_EQ(row.expected, ranges(items));
        expectExactCover(row.text, items);
    }
}

// Bytes that are no UTF-8, and NUL bytes, must not shift the offsets of the
// text after them.
TEST_F(ItemizeTest, IllFormedBytesAndNulKeepOffsetsTrue) {
    // The literals are split after a hex escape because a following letter such as c or d would be
    // read as part of the escape. The texts with NUL pass their length, 8, since construction from
    // a plain literal would stop at the NUL.
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"stray byte", "ab\xFF" "cd ef"},
        {"lone continuation byte", "ab\x80" "cd ef"},
        {"overlong slash", "\xC0\xAF" "abcd ef"},
        {"encoded surrogate", "\xED\xA0\x80" "abc ef"},
        {"truncated sequence", "\xE2\x82" "abcd ef"},
        {"embedded NUL", std::string("ab\0cd ef", 8)},
        {"NUL first", std::string("\0abcd ef", 8)},
    };
    const EGrammarPart parts[] = {EGrammarPart::character(), EGrammarPart::word(), EGrammarPart::sentence()};
    for (const Case& row : cases) {
        for (const EGrammarPart& part : parts) {
            SCOPED_TRACE(std::string(row.name) + ", part " + std::to_string(part.value()));
            const auto items = itemize(row.text, part);
            expectExactCover(row.text, items);
            // How the odd bytes themselves are divided into words is left open; only the last two
            // items are fixed. All rows end in " ef", so for a text of 8 bytes the tail must be
            // 5-6 and 6-8, and any shift caused by the bytes before it shows up here.
            if (part == EGrammarPart::word()) {
                // Guards the iterator arithmetic below, which needs at least two items.
                ASSERT_GE(items.size(), 2u);
                const Ranges all = ranges(items);
                const Ranges tail(all.end() - 2, all.end());
                EXPECT_EQ((Ranges{{row.text.size() - 3, row.text.size() - 2}, {row.text.size() - 2, row.text.size()}}),
                          tail);
                EXPECT_EQ("TextSegment: ef", items.back()->stringValue());
            }
        }
    }
    // Equal words compare equal whatever came before them.
    const auto clean = itemize("ab ef", EGrammarPart::word());
    // Here "ef" lies at 6-8, against 3-5 in the clean text, so the comparison must disregard
    // offsets.
    const auto dirty = itemize("a\xFF\xFE\xFD" "b ef", EGrammarPart::word());
    EXPECT_TRUE(orvek::TextItem::Compare()(clean.back(), dirty.back()));
}

TEST_F(ItemizeTest, UnknownGrammarPartAppendsNothing) {
    const auto text = orvek_test::paragraph("some words");
    // The values next to the valid range of 1 to 3 on both sides, and a negative one.
    for (const std::int64_t value : {0, 4, -1}) {
        SCOPED_TRACE(value);
        // Starts with one item, so the count shows both that nothing was appended and that the
        // existing item was not removed.
        std::vector<TextItemSPtr> items = {orvek_test::segment(text, 0, 4)};
        EXPECT_EQ(qv::impossible, text->itemize(EGrammarPart(value), items));
        EXPECT_EQ(1u, items.size());
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ("not supported grammar part", report->messageStack());
    }
}

TEST_F(ItemizeTest, ItemizeAppendsAfterExistingItems) {
    const auto text = orvek_test::paragraph("one two");
    std::vector<TextItemSPtr> items = {orvek_test::segment(text, 0, 3)};
    ASSERT_EQ(qv::ok, text->itemize(EGrammarPart::word(), items));
    // The range 0-3 appears twice: first the item put there beforehand, then the word "one" cut by
    // itemize.
    EXPECT_EQ((Ranges{{0, 3}, {0, 3}, {3, 4}, {4, 7}}), ranges(items));
    for (const TextItemSPtr& item : items)
        EXPECT_EQ(text, item->paragraph());
}

orvek::TextPassageSPtr passage(const std::vector<std::string>& texts) {
    orvek::TextPassagePartial::Builder builder;
    for (const std::string& text : texts)
        builder.mutable_paragraphs()->push_back(orvek_test::paragraph(text, "en_US"));
    return builder.finalize();
}

TEST_F(ItemizeTest, PassageEndsEveryParagraphWithAMark) {
    const auto descriptor = orvek::DescriptorFactory::create("body text");
    const orvek::ObjectSPtr metaData = orvek::ObjectPartial::Builder().finalize();
    orvek::TextPassagePartial::Builder builder;
    builder.set_descriptor(descriptor).set_metaData(metaData).set_source(orvek::ObjectPartial::ESourceId::leg2());
    for (const char* text : {"One two.", "", "Three"})
        builder.mutable_paragraphs()->push_back(orvek_test::paragraph(text, "en_US"));
    const auto source = builder.finalize();

    orvek::TextItemizedPassageSPtr itemized;
    ASSERT_EQ(qv::ok, source->itemize(EGrammarPart::word(), itemized));
    ASSERT_TRUE(itemized);
    EXPECT_EQ(EGrammarPart::word(), itemized->grammarPart());
    EXPECT_EQ(descriptor, itemized->descriptor());
    EXPECT_EQ(metaData, itemized->metaData());
    // Descriptor and metadata are carried over to the itemized passage, but the source set above
    // is not.
    EXPECT_FALSE(itemized->exist_source());
    EXPECT_EQ(orvek::ObjectPartial::staticInprocId(), itemized->runtimeInprocId());

    // "One", " ", "two", ".", mark; mark of the empty paragraph; "Three", mark.
    const std::vector<TextItemSPtr>& items = itemized->items();
    // Must hold before the loop, which indexes paragraphOf, an array of 8 entries, by item number.
    ASSERT_EQ(8u, items.size());
    const std::size_t marks[] = {4, 5, 7};
    // The paragraph to which each item must point back; a mark belongs to the paragraph it ends,
    // so item 5 belongs to the empty paragraph 1.
    const std::size_t paragraphOf[] = {0, 0, 0, 0, 0, 1, 2, 2};
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        const bool isMark = std::find(std::begin(marks), std::end(marks), i) != std::end(marks);
        EXPECT_EQ(isMark, orvek::TextItemFactory::isA(items[i], orvek::TextParagraphMarkPartial::staticInprocId()));
        EXPECT_EQ(source->paragraphs()[paragraphOf[i]], items[i]->paragraph());
    }
}

TEST_F(ItemizeTest, PassageWithABadParagraphHandsOutNothing) {
    orvek::TextItemizedPassageSPtr itemized;
    // A passage without paragraphs is no error: it gives an itemized passage with no items, not a
    // null pointer.
    ASSERT_EQ(qv::ok, passage({})->itemize(EGrammarPart::word(), itemized));
    EXPECT_TRUE(itemized->items().empty());

    // Keeps the earlier result, to show that a failing call leaves the output pointer as it was
    // instead of clearing it or handing out a partial list.
    const orvek::TextItemizedPassageSPtr before = itemized;
    EXPECT_EQ(qv::impossible, passage({"a b", "c"})->itemize(EGrammarPart(4), itemized));
    EXPECT_EQ(before, itemized);
    const qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_EQ("not supported grammar part", report->messageStack());
    // The location names the passage's own method, so the failure has to be reported on the way up
    // through it as well, while the message stays a single one.
    EXPECT_NE(std::string::npos, report->locationStack().find("TextPassage::itemize"));
}

TEST_F(ItemizeTest, PassageMergesOnlyThreeWays) {
    const auto text = passage({"a"});
    orvek::ObjectSPtr result;
    EXPECT_EQ(qv::notImplemented, text->merge2way(orvek::MergeObjectsSubjectSPtr(), passage({"b"}), result));
    // The report is fetched after each call, so that each check sees the one its own call left.
    EXPECT_EQ(qv::notImplemented, qv::handleError()->code());
    EXPECT_EQ(qv::notImplemented, text->mergeTwins(orvek::MergeObjectsSubjectSPtr(), passage({"b"}), result));
    EXPECT_EQ(qv::notImplemented, qv::handleError()->code());
    EXPECT_EQ(qv::notImplemented, text->mergeSingle(orvek::MergeObjectsSubjectSPtr(), result));
    EXPECT_EQ(qv::notImplemented, qv::handleError()->code());
    EXPECT_FALSE(result);

    // A registered type, whose clone shares the paragraphs.
    EXPECT_TRUE(orvek::ObjectFactory::isParent(orvek::ObjectPartial::staticInprocId(),
                                               orvek::TextPassagePartial::staticInprocId()));
    const orvek::TextPassageSPtr copy = orvek::TextPassagePartial::Builder(*text).finalize();
    EXPECT_NE(text, copy);
    EXPECT_EQ(text->paragraphs(), copy->paragraphs());
}

// Runs `work` on a thread of its own, which starts with an empty cache.
template <class Work> void onFreshThread(Work work) {
    std::thread thread(work);
    // Joining before the return lets the work refer to the caller's locals, and its checks are
    // finished when the test goes on.
    thread.join();
}

TEST_F(ItemizeTest, OneIteratorPerThreadLocaleAndPart) {
    onFreshThread([] {
        EXPECT_EQ(0u, orvek::BreakIteratorCache::createdOnThisThread());
        std::vector<TextItemSPtr> items;
        // Fifty paragraphs with one locale and one part share a single iterator, although their
        // texts differ.
        for (int i = 0; i < 50; ++i)
            EXPECT_EQ(qv::ok, orvek_test::paragraph("Paragraph " + std::to_string(i) + " here.", "en_US")
                                  ->itemize(EGrammarPart::word(), items));
        EXPECT_EQ(1u, orvek::BreakIteratorCache::createdOnThisThread());
        // German words and German sentences need one new iterator each, making 3. The last call
        // returns to English words, whose iterator is still cached, and adds none.
        EXPECT_EQ(qv::ok, orvek_test::paragraph("Absatz", "de_DE")->itemize(EGrammarPart::word(), items));
        EXPECT_EQ(qv::ok, orvek_test::paragraph("Satz. Satz.", "de_DE")->itemize(EGrammarPart::sentence(), items));
        EXPECT_EQ(qv::ok, orvek_test::paragraph("more", "en_US")->itemize(EGrammarPart::word(), items));
        EXPECT_EQ(3u, orvek::BreakIteratorCache::createdOnThisThread());
    });
}

TEST_F(ItemizeTest, ThreadsItemizeTheSameParagraphsAtOnce) {
    std::vector<orvek::TextParagraphSPtr> paragraphs;
    // The texts differ in length, through 0 to 6 leading letters and the number, so an iterator
    // still holding another paragraph's text would give wrong ranges. The locale alternates, so a
    // thread switches between two cached iterators.
    for (int i = 0; i < 200; ++i)
        paragraphs.push_back(orvek_test::paragraph(std::string(i % 7, 'x') + " lorem ipsum, dolor " +
                                                       std::to_string(i) + " sit \xC3\xA9t amet.",
                                                   i % 2 ? "en_US" : "fr_FR"));
    // Worked out on this thread alone before the others start, and only read by them afterwards.
    std::vector<Ranges> expected;
    for (const auto& paragraph : paragraphs) {
        std::vector<TextItemSPtr> items;
        ASSERT_EQ(qv::ok, paragraph->itemize(EGrammarPart::word(), items));
        expected.push_back(ranges(items));
    }
    std::vector<std::thread> threads;
    // One counter per thread, so no two threads write to the same element; they are read after the
    // joins.
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop changes it while the threads
        // run. The rest is captured by reference and outlives them, as they are joined below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (std::size_t i = 0; i < paragraphs.size(); ++i) {
                    std::vector<TextItemSPtr> items;
                    // Differences are counted, not asserted one by one: each thread makes 5 rounds
                    // of 200 paragraphs, 1000 comparisons, and reports a single number.
                    if (qv::isError(paragraphs[i]->itemize(EGrammarPart::word(), items)) ||
                        ranges(items) != expected[i])
                        ++mismatches[t];
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), mismatches);
}

} // namespace itemize_test
