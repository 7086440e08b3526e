/*
 * Checks the word-level merge of text passages, from the edit script up to the finished passage.
 * TextMerge joins three passages into one list of items that keeps removed words next to the added
 * ones, and the tests compare words, styles, merge details and conflict notices with expected
 * values. ValueStyle supplies styles whose merge is predictable, and Observer merges them for the
 * subject and records the notices. Static flags, the global thread pool and the diff limit outlive
 * a single test, so whatever a test changes there must be undone.
 */
#include "orvek/algorithm/text_merge.h"

#include "orvek/algorithm/dtl_ex/dtl_ex.h"
#include "orvek/configuration/text_merge_options.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/results/merge_detail_style.h"
#include "orvek/results/merged_text_item.h"
#include "orvek/system/global_thread_pool.h"
#include "orvek/system/tests/engine_environment.h"
#include "orvek/text/break_iterator_cache.h"
#include "orvek/text/grammar_part.h"
#include "orvek/text/text_itemized_passage.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_mark.h"
#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_passage.h"
#include "orvek/text/text_segment.h"
#include "orvek/text/text_style.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace orvek_test {
namespace text_merge_test {

using namespace orvek;

// Tells value styles from merge-detail styles in a merged paragraph; valueRanges() compares it
// before it casts.
const DescriptorSPtr theValueKind = DescriptorFactory::create("value style");

// A style kind with one number; 0 is the empty style. Its three-way merge
// takes the one changed side and fails with qv::unable when both legs changed it
// differently; with `singleFails` even a single version cannot be merged.
class ValueStyle : public TextStyle {
public:
    explicit ValueStyle(int value) : value_(value) {}
    int value() const { return value_; }
    // Static, so that the flags reach each style, including empty ones that the merge creates
    // itself.
    static bool singleFails;
    static bool twinsFail;

    qv::ECode isEqual(const ObjectSPtr& other, bool& equal) const override {
        if (!other)
            return QV_FAIL(qv::invalidArgument, nullptr);
        // The cast is unchecked here and in value(): the other style has to be a ValueStyle.
        equal = static_cast<const ValueStyle&>(*other).value_ == value_;
        return qv::ok;
    }
    // Supplies the style of text that carries none of this kind, which is why the tests expect
    // ranges of value 0 where no range was given.
    qv::ECode createEmpty(const ESourceId& source, TextStyleSPtr& out) const override {
        out = make(0, source);
        return qv::ok;
    }
    qv::ECode merge3way(const MergeObjectsSubjectSPtr&, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                        ObjectSPtr& result) override {
        // With base 4 and legs 5 and 4, `b` equals the base and leg 1 is taken; with legs 5 and 6
        // no test holds and the merge fails. Equal legs count as one change, so leg 2 can stand
        // for both.
        const int a = value(leg1), b = value(leg2);
        if (a == value_ || a == b)
            result = leg2;
        else if (b == value_)
            result = leg1;
        else
            return QV_FAIL(qv::unable, nullptr);
        return qv::ok;
    }
    qv::ECode merge2way(const MergeObjectsSubjectSPtr&, const ObjectSPtr& leg, ObjectSPtr& result) override {
        result = leg;
        return qv::ok;
    }
    qv::ECode mergeTwins(const MergeObjectsSubjectSPtr&, const ObjectSPtr& other, ObjectSPtr& result) override {
        // Without a base there is no telling which of two different values is the change, so only
        // equal ones merge.
        if (twinsFail || value(other) != value_)
            return QV_FAIL(qv::unable, nullptr);
        // Hands out this very object instead of a new one, which requires that a shared pointer
        // already owns it.
        result = shared_from_this();
        return qv::ok;
    }
    qv::ECode mergeSingle(const MergeObjectsSubjectSPtr&, ObjectSPtr& result) override {
        if (singleFails)
            return QV_FAIL(qv::unable, nullptr);
        result = shared_from_this();
        return qv::ok;
    }

    // ValueStyle has no builder of its own, so the new object is handed to the general one, which
    // sets descriptor and source. finalize() returns the general object type there, hence the
    // downcast.
    static TextStyleSPtr make(int value, const ESourceId& source) {
        ObjectPartial::Builder builder(new ValueStyle(value));
        builder.set_descriptor(theValueKind);
        builder.set_source(source);
        return TextStylePartial::downcast(builder.finalize());
    }
    static int value(const ObjectSPtr& style) { return static_cast<const ValueStyle&>(*style).value_; }

private:
    int value_;
};

bool ValueStyle::singleFails = false;
bool ValueStyle::twinsFail = false;

// Styled byte range of a paragraph.
struct Range {
    // Counted in bytes, with `end` not included: {2, 3} covers the b of "a b c".
    std::size_t start, end;
    int value;
};

// Each range gets a style object of its own. A `markValue` of 0 means that the paragraph mark has
// no style at all, not that it has a style of value 0.
TextParagraphSPtr paragraph(const std::string& text, const ObjectPartial::ESourceId& source,
                            const std::vector<Range>& ranges = {}, int markValue = 0) {
    TextParagraphPartial::Builder builder;
    builder.set_text(text);
    std::vector<TextParagraphStyleSPtr> styles;
    for (const Range& range : ranges)
        styles.push_back(TextParagraphStylePartial::Builder()
                             .set_start(TextPosition(range.start))
                             .set_end(TextPosition(range.end))
                             .set_style(ValueStyle::make(range.value, source))
                             .finalize());
    if (!styles.empty())
        builder.set_styles(styles);
    if (markValue != 0)
        builder.set_markStyles({ValueStyle::make(markValue, source)});
    return builder.finalize();
}

ObjectSPtr passage(const std::vector<TextParagraphSPtr>& paragraphs) {
    TextPassage::Builder builder;
    *builder.mutable_paragraphs() = paragraphs;
    return builder.finalize();
}

// An empty list makes a passage without paragraphs, whereas {""} makes one empty paragraph, which
// still has its paragraph mark. The share-of-change test depends on that difference.
ObjectSPtr passage(const std::vector<std::string>& texts, const ObjectPartial::ESourceId& source) {
    std::vector<TextParagraphSPtr> paragraphs;
    for (const std::string& text : texts)
        paragraphs.push_back(paragraph(text, source));
    return passage(paragraphs);
}

const ObjectPartial::ESourceId theBase = ObjectPartial::ESourceId::base();
const ObjectPartial::ESourceId theLeg1 = ObjectPartial::ESourceId::leg1();
const ObjectPartial::ESourceId theLeg2 = ObjectPartial::ESourceId::leg2();

// Merges style triples as the merge project would, and counts the notices.
class Observer : public IMergeObjectsObserver, public IActivityObserver {
public:
    // Merges at once on the calling thread. The subject passed on is empty, which is enough
    // because the merges of ValueStyle do not use it.
    qv::ECode onNewMergeThread(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                               ObjectSPtr& out) override {
        QV_TRY(Object::merge3Objects(MergeObjectsSubjectSPtr(), base, leg1, leg2, out));
        return qv::ok;
    }
    qv::ECode onTextItemConflict(std::size_t first, std::size_t end, const std::vector<TextItemSPtr>&) override {
        // `first` is included and `end` is not, so {2, 5} stands for items 2, 3 and 4.
        itemConflicts.emplace_back(first, end);
        return qv::ok;
    }
    qv::ECode onTextStyleConflict(std::size_t value) override {
        styleConflicts.push_back(value);
        return qv::ok;
    }
    std::vector<std::pair<std::size_t, std::size_t> > itemConflicts;
    std::vector<std::size_t> styleConflicts;
};

// One merged word: its text (from the representative), action, source and conflict flag.
struct Word {
    std::string text;
    std::string action, source;
    bool conflict;
    // gtest uses this comparison and the output operator below to compare and print vectors of
    // words.
    bool operator==(const Word& o) const {
        return text == o.text && action == o.action && source == o.source && conflict == o.conflict;
    }
};

std::ostream& operator<<(std::ostream& out, const Word& w) {
    return out << "{" << w.text << " " << w.action << " " << w.source << (w.conflict ? " conflict" : "") << "}";
}

// Flattens the merged items so that a test can write its expectation as a plain list. The check
// inside is an EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
std::vector<Word> words(const TextItemizedPassageSPtr& merged) {
    std::vector<Word> result;
    for (const TextItemSPtr& entry : merged->items()) {
        const MergedTextItemSPtr item = MergedTextItem::downcast(entry);
        std::string text = "¶";
        // A paragraph mark is no TextSegment and has no text to read, so it keeps the ¶ set above.
        if (!isParagraphMark(item->representativeItem())) {
            EXPECT_EQ(qv::ok, TextSegment::downcast(item->representativeItem())->getText(text));
        }
        result.push_back({text, item->detail().action().shortName(), item->detail().source().shortName(),
                          item->detail().conflict()});
    }
    return result;
}

class TextMergeTest : public ::testing::Test {
protected:
    void SetUp() override {
        subject = boost::make_shared<MergeObjectsSubject>();
        observer = boost::make_shared<Observer>();
        // Both subscriptions go to the same object, which merges the styles and receives the
        // notices, so a test finds what happened in `observer`.
        ASSERT_EQ(qv::ok, subject->subscribeMergeObjects(observer));
        ASSERT_EQ(qv::ok, subject->subscribeActivity(observer));
    }
    void TearDown() override {
        // TearDown() runs after a failed ASSERT as well, so flags set by one test do not reach the
        // next.
        ValueStyle::singleFails = false;
        ValueStyle::twinsFail = false;
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
    }

    // Enters the merge with versions already cut into words, so a test sees the merged items
    // before they are put together into paragraphs.
    qv::ECode mergeItems(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                         TextItemizedPassageSPtr& merged) {
        TextItemizedPassageSPtr itemized[3];
        const ObjectSPtr versions[3] = {base, leg1, leg2};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(qv::ok, TextPassage::downcast(versions[i])->itemize(EGrammarPart::word(), itemized[i]));
        return TextMerge::merge3wayItemized(subject, itemized[0], itemized[1], itemized[2], merged);
    }

    MergeObjectsSubjectSPtr subject;
    boost::shared_ptr<Observer> observer;
};

// Spaces are items of their own and the paragraph mark closes the list, so "a b c" has six items.
// A removed word stays in the result ahead of the words that replace it, leg 1's before leg 2's.
// Different replacements put the conflict flag on the removed word as well as on both additions,
// while the same replacement in both legs becomes one item with source legs and no flag.
TEST_F(TextMergeTest, WordMergeCases) {
    struct Case {
        const char* name;
        const char* leg1;
        const char* leg2;
        std::vector<Word> expected;
    };
    const std::vector<Case> cases = {
        {"nothing changed", "a b c", "a b c",
         {{"a", "no", "all", false},
          {" ", "no", "all", false},
          {"b", "no", "all", false},
          {" ", "no", "all", false},
          {"c", "no", "all", false},
          {"¶", "no", "all", false}}},
        {"one leg replaces a word", "a X c", "a b c",
         {{"a", "no", "all", false},
          {" ", "no", "all", false},
          {"b", "removed", "leg1", false},
          {"X", "added", "leg1", false},
          {" ", "no", "all", false},
          {"c", "no", "all", false},
          {"¶", "no", "all", false}}},
        {"both legs replace the same word differently", "a X c", "a Y c",
         {{"a", "no", "all", false},
          {" ", "no", "all", false},
          {"b", "removed", "legs", true},
          {"X", "added", "leg1", true},
          {"Y", "added", "leg2", true},
          {" ", "no", "all", false},
          {"c", "no", "all", false},
          {"¶", "no", "all", false}}},
        {"both legs make the same change", "a X c", "a X c",
         {{"a", "no", "all", false},
          {" ", "no", "all", false},
          {"b", "removed", "legs", false},
          {"X", "added", "legs", false},
          {" ", "no", "all", false},
          {"c", "no", "all", false},
          {"¶", "no", "all", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextItemizedPassageSPtr merged;
        ASSERT_EQ(qv::ok, mergeItems(passage({"a b c"}, theBase), passage({c.leg1}, theLeg1),
                                     passage({c.leg2}, theLeg2), merged));
        EXPECT_EQ(c.expected, words(merged));
    }
}

TEST_F(TextMergeTest, ChangesFarApartInDifferentLegsDoNotConflict) {
    const std::string base = "a b c d e f g h i j";
    TextItemizedPassageSPtr merged;
    ASSERT_EQ(qv::ok, mergeItems(passage({base}, theBase), passage({"A b c d e f g h i j"}, theLeg1),
                                 passage({"a b c d e f g h i J"}, theLeg2), merged));
    const std::vector<Word> result = words(merged);
    // Ten words, nine spaces and the mark make 20 items, and each of the two replacements adds
    // one. The base's j is item 18 and moves to 19 because of the added A.
    ASSERT_EQ(22u, result.size());
    EXPECT_EQ((Word{"a", "removed", "leg1", false}), result[0]);
    EXPECT_EQ((Word{"A", "added", "leg1", false}), result[1]);
    EXPECT_EQ((Word{"j", "removed", "leg2", false}), result[19]);
    EXPECT_EQ((Word{"J", "added", "leg2", false}), result[20]);
    for (const Word& word : result)
        EXPECT_FALSE(word.conflict) << word;
}

TEST_F(TextMergeTest, ShareOfChangeLimits) {
    // One empty paragraph against ten words: 19 of 20 entries added in one block.
    struct Case {
        const char* name;
        std::vector<std::string> base;
        unsigned long bonus, percentage;
        qv::ECode code;
    };
    // Leg 2 equals the base in each row, so what leg 1 adds is the whole change. 19 of 20 entries
    // are 95 percent, above the limit of 50; a bonus of 10 lets them through as a single block,
    // but it does not help when 20 of 20 changed.
    const std::vector<Case> cases = {
        {"19 of 20 changed in one block", {""}, 10, 50, qv::ok},
        {"20 of 20 changed in one block", {}, 10, 50, qv::pointless},
        {"no bonus for few blocks", {""}, 0, 50, qv::pointless},
        {"every share allowed", {""}, 0, 100, qv::ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextMergeOptions options;
        options.maxLessChangesBonus = c.bonus;
        options.maxChangedPercentage = c.percentage;
        // Set anew for each row, since the subject outlives the loop.
        subject->setTextOptions(options);
        ObjectSPtr result;
        const ObjectSPtr base = passage(c.base, theBase);
        EXPECT_EQ(c.code, TextMerge::merge3way(subject, base, passage({"a b c d e f g h i j"}, theLeg1),
                                               passage(c.base, theLeg2), result));
        EXPECT_EQ(c.code == qv::ok, bool(result));
        // Drops the report of a pointless row; after a success there should be none to drop.
        qv::ignoreError();
    }
}

// A conflict whose changes add or remove a paragraph mark mixes the words
// of different paragraphs: where the caller merges whole paragraphs
// instead, the word merge gives up; a conflict inside one paragraph stays
// a word conflict, and without such a caller every case merges.
TEST_F(TextMergeTest, ConflictsThatMoveParagraphBoundariesArePointless) {
    const std::vector<std::string> base = {"Paragraph one.", "Paragraph two.", "Paragraph three.", "Paragraph four."};
    struct Case {
        const char* name;
        std::vector<std::string> leg1, leg2;
        qv::ECode code;
    };
    // In the first two rows the legs touch the same stretch and a mark disappears: in the second,
    // leg 1 joins paragraphs two and three while leg 2 changes the word right behind the lost
    // mark. The last row removes a mark as well, but the other change lies far off, so no conflict
    // arises and the word merge succeeds.
    const std::vector<Case> cases = {
        {"each leg removes one of two neighbouring paragraphs",
         {"Paragraph one.", "Paragraph three.", "Paragraph four."},
         {"Paragraph one.", "Paragraph two.", "Paragraph four."},
         qv::pointless},
        {"one leg joins two paragraphs, the other changes the second",
         {"Paragraph one.", "Paragraph two. Paragraph three.", "Paragraph four."},
         {"Paragraph one.", "Paragraph two.", "Chapter three.", "Paragraph four."},
         qv::pointless},
        {"both legs change one word differently",
         {"Paragraph one.", "Paragraph 2.", "Paragraph three.", "Paragraph four."},
         {"Paragraph one.", "Paragraph II.", "Paragraph three.", "Paragraph four."},
         qv::ok},
        {"one leg removes a paragraph, the other changes one far off",
         {"Paragraph one.", "Paragraph three.", "Paragraph four."},
         {"Paragraph one.", "Paragraph two.", "Paragraph three.", "Paragraph 4."},
         qv::ok},
    };
    for (const Case& c : cases) {
        for (const bool fallback : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (fallback ? ", whole paragraphs as fallback" : ""));
            // Ends with the loop body, so the following run with `fallback` false starts without
            // an active scope.
            std::unique_ptr<TextMerge::WholeParagraphFallback> scope;
            if (fallback)
                scope.reset(new TextMerge::WholeParagraphFallback());
            const qv::ECode expected = fallback ? c.code : qv::ok;
            ObjectSPtr result;
            EXPECT_EQ(expected, TextMerge::merge3way(subject, passage(base, theBase), passage(c.leg1, theLeg1),
                                                     passage(c.leg2, theLeg2), result));
            EXPECT_EQ(expected == qv::ok, bool(result));
            qv::ignoreError();
        }
    }
    // The last scope has ended with its loop body, so the thread must be back in its normal state.
    EXPECT_FALSE(TextMerge::WholeParagraphFallback::active());
}

// A merge run as a pool task on the thread that waits for it (a workerless
// pool) behaves as on a worker: it does not see the caller's whole-paragraph
// scope (the conflict that moves a paragraph boundary merges), and it leaves
// the caller its scope and its break iterators.
TEST_F(TextMergeTest, APoolMergeOnTheWaitingThreadDoesNotSeeTheCallersFallback) {
    const std::vector<std::string> base = {"Paragraph one.", "Paragraph two.", "Paragraph three.", "Paragraph four."};
    const std::vector<std::string> leg1 = {"Paragraph one.", "Paragraph three.", "Paragraph four."};
    const std::vector<std::string> leg2 = {"Paragraph one.", "Paragraph two.", "Paragraph four."};
    // Active during the whole test. If the task saw it, the merge would answer pointless, as the
    // same texts do in the first case of the test above.
    const TextMerge::WholeParagraphFallback fallback;
    // gThreadPool is global, so the engine's pool is kept here and put back at the end. The checks
    // in between are EXPECTs, because a failed ASSERT would leave the function before that.
    const GlobalThreadPoolSPtr engine = gThreadPool;
    for (const bool workerless : {false, true}) {
        SCOPED_TRACE(workerless ? "on the waiting thread" : "on a worker");
        // A new pool: workers an earlier task started would take the task.
        gThreadPool = boost::make_shared<GlobalThreadPool>();
        gThreadPool->setWorkerless(workerless);
        // Read before the task is scheduled. The merge cuts its texts into words, and the break
        // iterators it needs for that must not be counted for this thread, even when the task runs
        // on it.
        const std::size_t iterators = BreakIteratorCache::createdOnThisThread();
        std::thread::id ranOn;
        ObjectSPtr result;
        // The task writes `ranOn` and `result` by reference, so they may be read only after the
        // wait below, and the wait must come before they go out of scope.
        TaskFuture merged = gThreadPool->schedule([&] {
            ranOn = std::this_thread::get_id();
            return TextMerge::merge3way(subject, passage(base, theBase), passage(leg1, theLeg1),
                                        passage(leg2, theLeg2), result);
        });
        EXPECT_EQ(qv::ok, tpool::waitForReport(merged));
        EXPECT_TRUE(result);
        // Shows that the round tested what its name says: without workers the waiting thread ran
        // the task itself, otherwise another thread did.
        EXPECT_EQ(workerless, ranOn == std::this_thread::get_id());
        EXPECT_TRUE(TextMerge::WholeParagraphFallback::active());
        EXPECT_EQ(iterators, BreakIteratorCache::createdOnThisThread());
        // Finishes this pool before the next round's pool, or the engine's own, takes its place.
        gThreadPool->finish();
    }
    gThreadPool = engine;
}

TEST_F(TextMergeTest, EmptyPassagesArePointless) {
    ObjectSPtr result;
    // Without paragraphs there is not even a paragraph mark, so the merge has no items to compare.
    EXPECT_EQ(qv::pointless, TextMerge::merge3way(subject, passage({}, theBase), passage({}, theLeg1),
                                                  passage({}, theLeg2), result));
    EXPECT_FALSE(result);
    qv::ignoreError();
}

TEST_F(TextMergeTest, MissingVersionFailsWithNull) {
    const ObjectSPtr some = passage({"a"}, theBase);
    // Each position is empty once while the same passage fills the other two, so a check that
    // covered just one version would be noticed.
    const std::vector<std::vector<ObjectSPtr> > cases = {
        {ObjectSPtr(), some, some}, {some, ObjectSPtr(), some}, {some, some, ObjectSPtr()}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        ObjectSPtr result;
        EXPECT_EQ(qv::null, TextMerge::merge3way(subject, cases[i][0], cases[i][1], cases[i][2], result));
        EXPECT_FALSE(result);
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_NE(std::string::npos, report->messageStack().find("a text passage to merge is missing"));
    }
}

TEST_F(TextMergeTest, DiffWorkLimitAnswersUnable) {
    // Leg 1 replaces two words, which takes more work than the lowered limit of 5 allows. The
    // limit is global, so the code is stored and the limit put back before anything is checked.
    setDiffCoordinateLimit(5);
    ObjectSPtr result;
    const qv::ECode code = TextMerge::merge3way(subject, passage({"a b c d e f"}, theBase),
                                                passage({"a x c d y f"}, theLeg1), passage({"a b c d e f"}, theLeg2),
                                                result);
    setDiffCoordinateLimit(theDiffCoordinateLimit);
    EXPECT_EQ(qv::unable, code);
    EXPECT_FALSE(result);
    qv::ignoreError();
}

// Texts that could be cut into more items than the limit allows are not cut
// at all: qv::unable, so that a coarser merge takes over, with a message
// naming the limit; the limit counts the three versions together.
TEST_F(TextMergeTest, TextsLongerThanTheLimitAnswerUnable) {
    const std::string longText(TextMerge::theTextLimit - 3, 'a');
    const std::string limitText = "limit = " + std::to_string(TextMerge::theTextLimit);
    struct Row {
        // Each paragraph counts one more than its bytes. In the first row that is (limit - 3) + 1
        // + 1 bytes and 3 paragraphs, limit + 2; in the second 1 + 1 + 1 + (limit - 3) bytes and 4
        // paragraphs, limit + 4. No version goes over the limit by itself, so a check made per
        // version would let both rows through.
        std::vector<std::string> base, leg2;
        std::string size;
    } rows[] = {
        {{longText}, {"c"}, "size = " + std::to_string(TextMerge::theTextLimit + 2)},
        {{"b"}, {"c", longText}, "size = " + std::to_string(TextMerge::theTextLimit + 4)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.size);
        ObjectSPtr result;
        EXPECT_EQ(qv::unable, TextMerge::merge3way(subject, passage(row.base, theBase), passage({"b"}, theLeg1),
                                                   passage(row.leg2, theLeg2), result));
        EXPECT_FALSE(result);
        // Takes the report out, so the loop can go on to the next row and TearDown() finds
        // nothing.
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_NE(std::string::npos, report->messageStack().find("too long for a word-level merge"));
        EXPECT_NE(std::string::npos, report->messageStack().find(row.size));
        EXPECT_NE(std::string::npos, report->messageStack().find(limitText));
    }
}

// Edit scripts written out: '=' an unchanged item, 'x' a word replaced
// (deleted and added), 'M' an unchanged paragraph mark.
struct Script {
    TextMerge::EditScript script;
    // The leg's items in order, one for each character of the pattern; convert() takes them beside
    // the script.
    std::vector<TextItemSPtr> legItems;
    // Owns the two paragraphs the items were cut from for as long as the script is in use.
    std::vector<TextParagraphSPtr> keep;
};

// Pattern character i stands for the item that covers byte i of a paragraph. The base consists of
// b and the leg of l, so a replaced word differs in text, while an unchanged item or mark is the
// same object on both sides.
Script makeScript(const std::string& pattern) {
    Script result;
    const TextParagraphSPtr base = paragraph(std::string(pattern.size(), 'b'), theBase);
    const TextParagraphSPtr leg = paragraph(std::string(pattern.size(), 'l'), theLeg1);
    result.keep = {base, leg};
    // Positions start at 1, as they are incremented before use. After four unchanged items, an x
    // gets position 5 in both the base and the leg.
    long long baseIndex = 0, legIndex = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const auto segmentOf = [i](const TextParagraphSPtr& p) -> TextItemSPtr {
            return TextSegmentPartial::Builder().set_paragraph(p).set_start(i).set_end(i + 1).finalize();
        };
        if (pattern[i] == 'x') {
            // A replaced word takes two entries, the deletion before the addition. Each names a
            // position on its own side and 0 for the other; an unchanged item has one entry with
            // both positions.
            result.script.emplace_back(segmentOf(base), dtl::eleminfo{++baseIndex, 0, sesDelete});
            result.legItems.push_back(segmentOf(leg));
            result.script.emplace_back(result.legItems.back(), dtl::eleminfo{++legIndex, 0, sesAdd});
            continue;
        }
        const TextItemSPtr item = pattern[i] == 'M'
                                      ? TextItemSPtr(TextParagraphMarkPartial::Builder().set_paragraph(base).finalize())
                                      : segmentOf(base);
        result.legItems.push_back(item);
        ++baseIndex;
        result.script.emplace_back(item, dtl::eleminfo{baseIndex, ++legIndex, sesCommon});
    }
    return result;
}

// Maximal runs of changed entries in a change list.
int changeRuns(const TextMerge::ChangeList& list) {
    int runs = 0;
    bool inRun = false;
    for (const auto& element : list) {
        if (element.type != 0 && !inRun)
            ++runs;
        inRun = element.type != 0;
    }
    return runs;
}

TEST_F(TextMergeTest, HolesBetweenChanges) {
    struct Case {
        const char* name;
        const char* pattern;
        unsigned long hole;
        int blocks;
    };
    // An unchanged stretch shorter than the hole size is taken into the change around it: at size
    // 4 a stretch of 3 is bridged and one of 4 is not. A paragraph mark prevents this, although
    // x=M=x has just 3 items between its changes. So does the nearness of the end in =========x=x,
    // where the gap is a single item.
    const std::vector<Case> cases = {
        {"a hole of 3 joins", "====x===x=====M", 4, 1},
        {"a hole of 4 does not", "====x====x=====M", 4, 2},
        {"a paragraph mark does not", "====x=M=x=====M", 4, 2},
        {"a hole near the end does not", "=========x=x", 4, 2},
        {"hole size 0 joins nothing", "====x=x=========M", 0, 2},
        {"a hole of 1 joins with hole size 2", "====x=x=========M", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextMergeOptions options;
        options.minSizeOfChangesHole = c.hole;
        const Script script = makeScript(c.pattern);
        TextMerge::ChangeList list;
        TextMerge::BaseToLegMap map;
        ASSERT_EQ(qv::ok, TextMerge::convert(options, script.script, script.legItems, list, map));
        EXPECT_EQ(c.blocks, changeRuns(list));
        // Bridged items are removed and added again, never mapped.
        std::size_t unchanged = 0;
        for (const auto& element : list)
            unchanged += element.type == 0 ? 1 : 0;
        // The map has to hold one entry for each unchanged element; a bridged item that kept its
        // entry would make it larger.
        EXPECT_EQ(unchanged, map.size());
    }
}

TEST_F(TextMergeTest, BlockKeepsEqualTailUnchanged) {
    // "x=" bridged into "x=x" whose last pair is equal again: it stays unchanged.
    Script script = makeScript("====x=x=====M");
    // Make the second replacement an equal word: leg's item shares the base bytes.
    const TextItemSPtr baseItem = script.script[8].first; // the deleted base item of the second 'x'
    script.script[9].first = baseItem;
    script.legItems[6] = baseItem;
    TextMerge::ChangeList list;
    TextMerge::BaseToLegMap map;
    ASSERT_EQ(qv::ok, TextMerge::convert(TextMergeOptions(), script.script, script.legItems, list, map));
    // One digit for each element shows the whole order at once: four unchanged items, the bridged
    // x=x as three elements of type 1 and three of type 2, then the five equal items and the mark.
    std::string types;
    for (const auto& element : list)
        types += char('0' + element.type);
    EXPECT_EQ("0000" "111" "222" "0" "00000", types);
}

TEST_F(TextMergeTest, MergedPassageKeepsRemovedWordsWithDetailStyles) {
    ObjectSPtr result;
    ASSERT_EQ(qv::ok, TextMerge::merge3way(subject, passage({"a b c", "d"}, theBase),
                                           passage({"a X c", "d"}, theLeg1), passage({"a Y c", "d"}, theLeg2), result));
    const TextPassageSPtr merged = TextPassage::downcast(result);
    ASSERT_EQ(2u, merged->paragraphs().size());
    const TextParagraphSPtr first = merged->paragraphs()[0];
    // The removed b stays in the text ahead of its replacements; the detail styles are what marks
    // it as removed.
    EXPECT_EQ("a bXY c", first->text());
    EXPECT_EQ("EN", first->locale().name());
    std::vector<std::string> details;
    for (const TextParagraphStyleSPtr& range : first->styles()) {
        // The versions have no styles of their own, so the ranges here can come from the merge
        // details alone. Unchanged words get no such range, which leaves three.
        ASSERT_EQ(TextMerge::desc::mergeDetailStyle, range->style()->descriptor());
        const MergeDetail& d = MergeDetailStyle::downcast(range->style())->detail();
        details.push_back(std::to_string(range->start().value()) + "-" + std::to_string(range->end().value()) + " " +
                          d.action().shortName() + " " + d.source().shortName() + (d.conflict() ? " conflict" : ""));
    }
    EXPECT_EQ((std::vector<std::string>{"2-3 removed legs conflict", "3-4 added leg1 conflict",
                                        "4-5 added leg2 conflict"}),
              details);
    // Every mark carries its merge detail first.
    for (const TextParagraphSPtr& p : merged->paragraphs()) {
        ASSERT_EQ(1u, p->markStyles().size());
        EXPECT_EQ(EMergeAction::no(), MergeDetailStyle::downcast(p->markStyles()[0])->detail().action());
    }
    // These are item numbers: a and the space are items 0 and 1, so b, X and Y are items 2 to 4.
    // They agree with the byte ranges above because each of these items is one byte long.
    EXPECT_EQ((std::vector<std::pair<std::size_t, std::size_t> >{{2, 5}}), observer->itemConflicts);
    EXPECT_TRUE(observer->styleConflicts.empty());
}

// The value styles of a paragraph as "start-end:value", merge-detail styles left out.
std::vector<std::string> valueRanges(const TextParagraphSPtr& p) {
    std::vector<std::string> result;
    for (const TextParagraphStyleSPtr& range : p->styles())
        if (range->style()->descriptor() == theValueKind)
            result.push_back(std::to_string(range->start().value()) + "-" + std::to_string(range->end().value()) +
                             ":" + std::to_string(ValueStyle::value(range->style())));
    return result;
}

// Neighbouring pieces of text whose merged style is the same object become one range, so 2-8:0
// spans cd, ef and the spaces before them. A style that starts or ends inside a word splits that
// word into several ranges, as in 0-1:0 and 1-2:7 for ab.
TEST_F(TextMergeTest, StylesMergePerRun) {
    struct Case {
        const char* name;
        std::vector<Range> base, leg1, leg2;
        std::vector<std::string> expected;
    };
    // Base "ab cd ef", leg 1 "ab cd EF": the styles ride along with the words.
    // The empty styles of the added word (leg 1 alone) merge to another
    // object than those of the unchanged words: styles without a crc are
    // never shared.
    const std::vector<Case> cases = {
        {"a style range inside a word keeps its place",
         {{1, 2, 7}},
         {{1, 2, 7}},
         {{1, 2, 7}},
         {"0-1:0", "1-2:7", "2-8:0", "8-10:0"}},
        {"a style range beginning inside a word",
         {{1, 5, 7}},
         {{1, 5, 7}},
         {{1, 5, 7}},
         {"0-1:0", "1-5:7", "5-8:0", "8-10:0"}},
        {"one leg restyles a word", {}, {}, {{3, 5, 9}}, {"0-3:0", "3-5:9", "5-8:0", "8-10:0"}},
        {"both legs restyle a word alike", {}, {{3, 5, 9}}, {{3, 5, 9}}, {"0-3:0", "3-5:9", "5-8:0", "8-10:0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The observer lives through the whole loop, so notices of an earlier row would otherwise
        // be counted for this one.
        observer->styleConflicts.clear();
        ObjectSPtr result;
        ASSERT_EQ(qv::ok, TextMerge::merge3way(subject, passage({paragraph("ab cd ef", theBase, c.base)}),
                                               passage({paragraph("ab cd EF", theLeg1, c.leg1)}),
                                               passage({paragraph("ab cd ef", theLeg2, c.leg2)}), result));
        const TextParagraphSPtr p = TextPassage::downcast(result)->paragraphs().at(0);
        // The removed ef stays at bytes 6 to 8 and the added EF follows at 8 to 10, so styles on
        // ab and cd keep the offsets they had in the base.
        EXPECT_EQ("ab cd efEF", p->text());
        EXPECT_EQ(c.expected, valueRanges(p));
        EXPECT_TRUE(observer->styleConflicts.empty());
    }
}

// Value 1 in the base against 2 and 3 in the legs makes ValueStyle::merge3way() fail although the
// word itself is unchanged. The merge then treats the word as if both legs had replaced it:
// removed once and added twice, each copy with the style of its own version, which gives bbb.
TEST_F(TextMergeTest, WordRestyledIncompatiblyByBothLegsIsSplit) {
    ObjectSPtr result;
    ASSERT_EQ(qv::ok, TextMerge::merge3way(subject, passage({paragraph("a b c", theBase, {{2, 3, 1}})}),
                                           passage({paragraph("a b c", theLeg1, {{2, 3, 2}})}),
                                           passage({paragraph("a b c", theLeg2, {{2, 3, 3}})}), result));
    // The failed style merge gives one style notice, and the three items made from the word give
    // one item notice for their run.
    EXPECT_EQ((std::vector<std::size_t>{1}), observer->styleConflicts);
    EXPECT_EQ((std::vector<std::pair<std::size_t, std::size_t> >{{2, 5}}), observer->itemConflicts);
    const TextParagraphSPtr p = TextPassage::downcast(result)->paragraphs().at(0);
    EXPECT_EQ("a bbb c", p->text());
    EXPECT_EQ((std::vector<std::string>{"0-2:0", "2-3:1", "3-4:2", "4-5:3", "5-7:0"}), valueRanges(p));
    std::vector<std::string> details;
    for (const TextParagraphStyleSPtr& range : p->styles()) {
        if (range->style()->descriptor() != TextMerge::desc::mergeDetailStyle)
            continue;
        const MergeDetail& d = MergeDetailStyle::downcast(range->style())->detail();
        details.push_back(std::to_string(range->start().value()) + " " + d.action().shortName() + " " +
                          d.source().shortName() + (d.conflict() ? " conflict" : ""));
    }
    EXPECT_EQ((std::vector<std::string>{"2 removed legs conflict", "3 added leg1 conflict", "4 added leg2 conflict"}),
              details);
}

TEST_F(TextMergeTest, ItemsThatCannotBeSplitFurtherAreFlagged) {
    // Style kinds that cannot merge what the split leaves: the walk must end,
    // with the item kept once and flagged, one notice each.
    struct Case {
        const char* name;
        // `singleFails` concerns an item that one leg alone has, `twinsFail` one that both legs
        // have without a base. The second text is chosen so that the added word is of the matching
        // sort.
        bool singleFails, twinsFail;
        const char* leg2;
    };
    const std::vector<Case> cases = {
        {"a word of one leg whose single style does not merge", true, false, "a c"},
        {"a word both legs added alike whose twin styles do not merge", false, true, "a X c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ValueStyle::singleFails = c.singleFails;
        ValueStyle::twinsFail = c.twinsFail;
        observer->styleConflicts.clear();
        observer->itemConflicts.clear();
        // The style has to cover the whole of leg 2, which is 3 or 5 bytes long depending on the
        // row.
        const std::size_t leg2Size = std::string(c.leg2).size();
        ObjectSPtr result;
        ASSERT_EQ(qv::ok, TextMerge::merge3way(subject, passage({paragraph("a c", theBase, {{0, 3, 1}})}),
                                               passage({paragraph("a X c", theLeg1, {{0, 5, 1}})}),
                                               passage({paragraph(c.leg2, theLeg2, {{0, leg2Size, 1}})}), result));
        const TextParagraphSPtr p = TextPassage::downcast(result)->paragraphs().at(0);
        EXPECT_EQ("a X c", p->text());
        // "X" and the space added with it.
        EXPECT_EQ(2u, observer->styleConflicts.size());
        // The two flagged items are neighbours, 2 and 3, so they form one run: two style notices
        // but a single item notice.
        EXPECT_EQ((std::vector<std::pair<std::size_t, std::size_t> >{{2, 4}}), observer->itemConflicts);
    }
}

TEST_F(TextMergeTest, MarkStylesMerge) {
    struct Case {
        const char* name;
        int base, leg1, leg2;
        int merged;          // value of the merged mark style; -1 the error style
        std::size_t notices; // text-style conflict notices
    };
    const std::vector<Case> cases = {
        {"unchanged", 4, 4, 4, 4, 0},
        {"one leg changes", 4, 5, 4, 5, 0},
        {"both legs change differently", 4, 5, 6, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        observer->styleConflicts.clear();
        ObjectSPtr result;
        ASSERT_EQ(qv::ok, TextMerge::merge3way(subject, passage({paragraph("a b", theBase, {}, c.base)}),
                                               passage({paragraph("a b", theLeg1, {}, c.leg1)}),
                                               passage({paragraph("a b", theLeg2, {}, c.leg2)}), result));
        EXPECT_EQ(c.notices, observer->styleConflicts.size());
        const TextPassageSPtr merged = TextPassage::downcast(result);
        // Base 4 with legs 5 and 6 has no merged value, so this row offers no mark style to
        // compare and ends after the paragraph count.
        if (c.merged < 0) {
            // The mark is split into its three versions: three paragraphs end here.
            ASSERT_EQ(3u, merged->paragraphs().size());
            continue;
        }
        ASSERT_EQ(1u, merged->paragraphs().size());
        const std::vector<TextStyleSPtr>& marks = merged->paragraphs()[0]->markStyles();
        // The merge detail comes first and the merged value style second. The size is asserted
        // because marks[1] is read below, and value() casts it without a check.
        ASSERT_EQ(2u, marks.size());
        EXPECT_EQ(TextMerge::desc::mergeDetailStyle, marks[0]->descriptor());
        EXPECT_EQ(c.merged, ValueStyle::value(marks[1]));
    }
}

} // namespace
} // namespace orvek_test

namespace orvek_test {
namespace text_merge_test {

TEST_F(TextMergeTest, ConflictRunsAreReportedOnce) {
    struct Case {
        const char* flags; // '1' a conflicting item
        std::vector<std::pair<std::size_t, std::size_t> > runs;
    };
    // The end of a run is the index behind its last flagged item, so single flags at 0 and 3 give
    // {0, 1} and {3, 4}. In 0111 the run is still open when the list ends and has to be reported
    // all the same.
    const std::vector<Case> cases = {
        {"", {}},
        {"000", {}},
        {"0110", {{1, 3}}},
        {"1001", {{0, 1}, {3, 4}}},
        {"0111", {{1, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        observer->itemConflicts.clear();
        std::vector<TextItemSPtr> items;
        for (const char* flag = c.flags; *flag; ++flag) {
            // The items are given a detail and nothing else, so notifyConflicts() has to manage
            // without a representative item.
            MergedTextItemPartial::Builder builder;
            builder.set_detail(MergeDetail().set_conflict(*flag == '1'));
            items.push_back(builder.finalize());
        }
        EXPECT_EQ(qv::ok, TextMerge::notifyConflicts(subject, items));
        EXPECT_EQ(c.runs, observer->itemConflicts);
        // A missing subject is accepted: there is nobody to notify, and the answer stays ok.
        EXPECT_EQ(qv::ok, TextMerge::notifyConflicts(MergeObjectsSubjectSPtr(), items));
    }
}

// Goes through the passage's own merge3way() instead of calling TextMerge. The result holds the
// removed "two" directly before the added "2", which shows that words were merged and not whole
// paragraphs. The change of leg 2 lies behind an unchanged word, so there is no conflict.
TEST_F(TextMergeTest, PassageMergeUsesTheWordMerge) {
    const ObjectSPtr base = passage({"one two three"}, theBase);
    ObjectSPtr result;
    ASSERT_EQ(qv::ok, base->merge3way(subject, passage({"one 2 three"}, theLeg1),
                                      passage({"one two three four"}, theLeg2), result));
    const TextPassageSPtr merged = TextPassage::downcast(result);
    ASSERT_EQ(1u, merged->paragraphs().size());
    EXPECT_EQ("one two2 three four", merged->paragraphs()[0]->text());
    EXPECT_TRUE(observer->itemConflicts.empty());
}

} // namespace
} // namespace orvek_test

namespace orvek_test {
namespace text_merge_test {

TEST_F(TextMergeTest, ParagraphTakesTheLanguageOfItsLastKnownWord) {
    // Base and leg 2 are both given de_DE, so fr_FR in the result can have come from leg 1 alone,
    // whose added c is the last word.
    const auto withLocale = [](const char* text, const char* locale) {
        TextParagraphPartial::Builder builder;
        builder.set_text(text);
        builder.set_locale(i18n::UnderscoreLocale(locale));
        return builder.finalize();
    };
    ObjectSPtr result;
    ASSERT_EQ(qv::ok, TextMerge::merge3way(subject, passage({withLocale("a b", "de_DE")}),
                                           passage({withLocale("a b c", "fr_FR")}),
                                           passage({withLocale("a b", "de_DE")}), result));
    // The base words come from the German base, the added ones from leg 1.
    EXPECT_EQ("fr_FR", TextPassage::downcast(result)->paragraphs().at(0)->locale().name());
}

TEST_F(TextMergeTest, StyleKindWithoutEmptyStyleFallsBack) {
    // The root style kind cannot make an empty style: the word merge gives
    // up with qv::unable so that a coarser merge takes over.
    class Plain : public TextStyle {};
    ObjectPartial::Builder builder(new Plain);
    // Borrows the descriptor of the value styles although the class is another one, so
    // ValueStyle::value() must not be called on this style.
    builder.set_descriptor(theValueKind);
    const TextStyleSPtr plain = TextStylePartial::downcast(builder.finalize());
    TextParagraphPartial::Builder styled;
    styled.set_text("a b");
    // Only the base's mark has a style. The marks of the legs lack one, so the merge has to ask
    // this style kind for an empty style to set against it.
    styled.set_markStyles({plain});
    ObjectSPtr result;
    EXPECT_EQ(qv::unable, TextMerge::merge3way(subject, passage({styled.finalize()}), passage({"a b"}, theLeg1),
                                               passage({"a c"}, theLeg2), result));
    EXPECT_FALSE(result);
    qv::ignoreError();
}

} // namespace
} // namespace orvek_test
