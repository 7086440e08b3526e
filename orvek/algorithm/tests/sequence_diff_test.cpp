/*
 * Checks the steps that turn the changes of two legs into one marked result: ordering and pairing
 * the entries of a combined script, classifying them, finding conflicts among neighbouring
 * changes, and numbering the items in diffLegs. A script entry has two levels: its first part says
 * what happened to an item, its second which leg's list it came from. Most tests build such
 * scripts by hand, so each step is tried without running a diff. The entries hold plain pointers,
 * so the blobs in a test must outlive its scripts.
 */
#include "orvek/algorithm/sequence_diff.h"
#include "orvek/algorithm/conflict_marking.h"
#include "orvek/algorithm/dtl_ex/dtl_ex.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/tests/sequence_support.h"
#include "orvek/system/tests/engine_environment.h"

#include <gtest/gtest.h>

namespace sequence_diff_test {

using orvek::BlobSPtr;
using orvek::ChangeScript;
using orvek::EMergeAction;
using orvek::EMergeSource;
using orvek::MergeDetail;
using orvek::SequenceDiffElement;
using orvek_test::Items;

class SequenceDiffTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }
    Items items;
};

// One second-level entry: a change of `changeType` at `position`, in the
// lists given by `legType` (0 both, 1 leg 1 only, 2 leg 2 only).
ChangeScript::value_type entry(int legType, int changeType, long long position, const BlobSPtr& item) {
    // The change types used in the tables are 0 for kept, 1 for removed and 2 for added. An
    // addition has no base item and therefore fills `legItem`; the other two fill `baseItem`. The
    // readers below depend on one of the two being set.
    SequenceDiffElement change;
    change.type = changeType;
    change.position = position;
    if (changeType == orvek::sesAdd)
        change.legItem = item.get();
    else
        change.baseItem = item.get();
    // The list indexes stay 0, as ordering is tested without them; `indexed` fills them in for the
    // pairing tests.
    return ChangeScript::value_type(change, dtl::eleminfo{0, 0, legType});
}

// An item kept by both legs parts the script into stretches, each ordered on its own. In the last
// row x is such an item: "a b" before it becomes "b a", and "c e d" after it puts both of leg 1's
// additions ahead of leg 2's.
TEST_F(SequenceDiffTest, StretchesOfBothLegsLayEachOverlapLegByLegAndOthersKeepTheirOrder) {
    // These named pointers keep the blobs alive while the scripts refer to them by plain pointer.
    const BlobSPtr a = items("a"), b = items("b"), c = items("c"), d = items("d"), e = items("e");
    const BlobSPtr x = items("x"), y = items("y"), z = items("z");
    // In the overlap row leg 1 replaces y z and leg 2 only z, so the base entries come first, then
    // a, then b. In the row without overlap b follows y directly and z comes after it. In the one
    // for one row y pairs with c and z with d, so leg 2's b fits in between. The first row stays
    // unsorted although its positions fall from 5 to 1, since only one leg has entries there.
    struct Row {
        const char* name;
        ChangeScript script;
        const char* order;
    } rows[] = {
        {"a stretch of leg 1 alone keeps the script order",
         {entry(1, 2, 5, a), entry(1, 1, 2, b), entry(1, 2, 1, c)},
         "a b c"},
        {"additions at one place: leg 1's first, each leg in its own order",
         {entry(2, 2, 2, b), entry(1, 2, 2, a), entry(1, 2, 2, c)},
         "a c b"},
        // Base x y z: leg 1 replaces y z by a, leg 2 replaces z by b.
        {"a change inside the other leg's replacement follows the whole of it",
         {entry(0, 0, 1, x), entry(1, 1, 2, y), entry(2, 0, 2, y), entry(0, 1, 3, z), entry(2, 2, 3, b),
          entry(1, 2, 2, a)},
         "x y y z a b"},
        // Base x y z: leg 1 replaces z by c, leg 2 replaces y by b.
        {"changes that do not overlap keep base order, kept items before removed ones",
         {entry(0, 0, 1, x), entry(1, 0, 2, y), entry(1, 1, 3, z), entry(1, 2, 3, c), entry(2, 1, 2, y),
          entry(2, 2, 2, b), entry(2, 0, 3, z)},
         "x y y b z z c"},
        // Base x y z: leg 1 replaces y z by c d, leg 2 replaces y by b.
        {"in a replacement one for one, each item is a stretch of its own",
         {entry(0, 0, 1, x), entry(0, 1, 2, y), entry(1, 1, 3, z), entry(1, 2, 2, c), entry(1, 2, 3, d),
          entry(2, 2, 2, b), entry(2, 0, 3, z)},
         "x y c b z z d"},
        {"each stretch is ordered on its own",
         {entry(2, 2, 1, a), entry(1, 2, 1, b), entry(0, 0, 1, x), entry(1, 2, 2, c), entry(1, 2, 3, e),
          entry(2, 2, 2, d)},
         "b a x c e d"},
    };
    // The rows are not const because the script is reordered in place.
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        orvek::orderRuns(row.script);
        std::vector<BlobSPtr> order;
        // Reads the base item if there is one and the leg item otherwise, the reverse of how
        // `entry` chose where to store it.
        for (const auto& e : row.script)
            order.push_back(orvek::sharedItem(e.first.baseItem ? e.first.baseItem : e.first.legItem));
        EXPECT_EQ(row.order, items.names(order));
    }
}

// (leg type, change type, position, item) with the list indexes of a
// second-level entry.
ChangeScript::value_type indexed(int legType, int changeType, long long position, const BlobSPtr& item,
                                 long long before, long long after) {
    // An entry of one leg carries its index in `beforeIdx` and 0 in `afterIdx`, for leg 2 as well
    // as leg 1. An entry of both legs has leg 1's index in `beforeIdx` and leg 2's in `afterIdx`.
    ChangeScript::value_type e = entry(legType, changeType, position, item);
    e.second.beforeIdx = before;
    e.second.afterIdx = after;
    return e;
}

// Writes each entry as name:leg type:before:after. The change type is left out, so an expected
// text shows who holds an item and where, but not what happened to it.
std::string describe(const Items& items, const ChangeScript& script) {
    std::string text;
    for (const auto& e : script)
        text += (text.empty() ? "" : " ") + items.name(orvek::sharedItem(e.first.baseItem ? e.first.baseItem : e.first.legItem)) +
                ":" + std::to_string(e.second.type) + ":" + std::to_string(e.second.beforeIdx) + ":" +
                std::to_string(e.second.afterIdx);
    return text;
}

// Two entries pair when they name the same base item and the same change. For y, removed at index
// 4 in leg 1 and 1 in leg 2, the result is y:0:4:1 even though leg 2's entry came first. When one
// leg kept x and the other removed it, the changes differ and both entries stay.
TEST_F(SequenceDiffTest, EntriesOfOneBaseItemThatTheDiffLeftUnpairedArePairedAgain) {
    const BlobSPtr x = items("x"), y = items("y"), a = items("a");
    struct Row {
        const char* name;
        ChangeScript script;
        const char* paired;
    } rows[] = {
        {"kept by both legs, paired crossing additions between",
         {indexed(1, 0, 1, x, 1, 0), indexed(0, 2, 2, a, 2, 1), indexed(2, 0, 1, x, 2, 0)},
         "x:0:1:2 a:0:2:1"},
        {"removed by both legs", {indexed(2, 1, 3, y, 1, 0), indexed(1, 1, 3, y, 4, 0)}, "y:0:4:1"},
        {"kept by one leg, removed by the other: left alone",
         {indexed(1, 0, 1, x, 1, 0), indexed(2, 1, 1, x, 1, 0)},
         "x:1:1:0 x:2:1:0"},
        {"additions are never paired", {indexed(1, 2, 1, a, 1, 0), indexed(2, 2, 1, a, 1, 0)}, "a:1:1:0 a:2:1:0"},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Pairing edits the script in place and shortens it: in the first row three entries become
        // two, and the shared addition between the halves does not prevent the match.
        orvek::pairAlikeEntries(row.script);
        EXPECT_EQ(row.paired, describe(items, row.script));
    }
}

// Additions have no base item to match by, so they pair by equal content within a stretch. A
// removal shared by both legs does not end a stretch, but an item both kept does.
TEST_F(SequenceDiffTest, EqualAdditionsOfBothLegsBetweenTwoKeptItemsArePaired) {
    // n1 and n2 are separate objects with the same name, as are m1 and m2, so a match here cannot
    // come from comparing pointers.
    const BlobSPtr k = items("k"), p = items("p"), n1 = items("n"), n2 = items("n"), m1 = items("m"),
                   m2 = items("m"), o = items("o");
    // In the second row leg 1 adds n then m and leg 2 adds m then n. Pairing both would make the
    // pairs cross (1 with 2 and 2 with 1), so n is paired and each m remains an entry of its own
    // leg.
    struct Row {
        const char* name;
        ChangeScript script;
        const char* paired;
    } rows[] = {
        {"across a removal both legs share",
         {indexed(1, 2, 1, n1, 2, 0), indexed(0, 1, 3, p, 3, 2), indexed(2, 2, 1, n2, 3, 0)},
         "n:0:2:3 p:0:3:2"},
        {"pairs keep both legs' orders",
         {indexed(1, 2, 1, n1, 1, 0), indexed(1, 2, 2, m1, 2, 0), indexed(2, 2, 1, m2, 1, 0),
          indexed(2, 2, 2, n2, 2, 0)},
         "n:0:1:2 m:1:2:0 m:2:1:0"},
        {"an item both kept parts the stretches",
         {indexed(1, 2, 1, n1, 1, 0), indexed(0, 0, 1, k, 2, 1), indexed(2, 2, 2, n2, 2, 0)},
         "n:1:1:0 k:0:2:1 n:2:2:0"},
        {"different items stay apart", {indexed(1, 2, 1, n1, 1, 0), indexed(2, 2, 1, o, 1, 0)}, "n:1:1:0 o:2:1:0"},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        orvek::pairAlikeAdditions(row.script);
        EXPECT_EQ(row.paired, describe(items, row.script));
    }
}

// An item that only one leg's entry keeps gives no result. Where one leg kept an item and the
// other removed it, the removal entry alone therefore supplies the merged item, and it is not
// listed twice.
TEST_F(SequenceDiffTest, ClassificationOfSecondLevelEntries) {
    const BlobSPtr a = items("a");
    struct Row {
        int legType, changeType;
        bool kept;
        const char* action;
        const char* source;
    } rows[] = {
        {0, 0, true, "no", "all"},        {0, 1, true, "removed", "legs"}, {0, 2, true, "added", "legs"},
        {1, 1, true, "removed", "leg1"},  {1, 2, true, "added", "leg1"},   {2, 1, true, "removed", "leg2"},
        {2, 2, true, "added", "leg2"},    {1, 0, false, "", ""},           {2, 0, false, "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.legType) + "/" + std::to_string(row.changeType));
        MergeDetail detail;
        // The expectation covers the return value too; the detail is read only if the entry was
        // kept, as the rows that are not kept give no action or source to compare.
        ASSERT_EQ(row.kept, orvek::classify(entry(row.legType, row.changeType, 1, a), detail));
        if (row.kept) {
            EXPECT_STREQ(row.action, detail.action().shortName());
            EXPECT_STREQ(row.source, detail.source().shortName());
        }
    }
}

// The two sides of a change are compared differently: base items must be the very same object,
// while leg items need only be equal. That is why x1 against `base` differs, but x1 against x2
// matches.
TEST_F(SequenceDiffTest, ChangeEntriesCompareSymmetrically) {
    const BlobSPtr base = items("x"), x1 = items("x"), x2 = items("x"), y = items("y");
    // The elements take plain pointers, so the blobs declared above must live until the loop is
    // done. A nullptr argument becomes an empty shared pointer and leaves that side unset.
    auto change = [](int type, const BlobSPtr& baseItem, const BlobSPtr& legItem) {
        SequenceDiffElement element;
        element.type = type;
        element.baseItem = baseItem.get();
        element.legItem = legItem.get();
        return element;
    };
    struct Row {
        const char* name;
        SequenceDiffElement x, y;
        bool equal;
    } rows[] = {
        {"the same base item", change(1, base, nullptr), change(1, base, nullptr), true},
        {"an equal but other base item", change(1, base, nullptr), change(1, x1, nullptr), false},
        {"different types", change(0, base, nullptr), change(1, base, nullptr), false},
        {"equal leg items", change(2, nullptr, x1), change(2, nullptr, x2), true},
        {"unequal leg items", change(2, nullptr, x1), change(2, nullptr, y), false},
        {"one leg item missing", change(0, base, x1), change(0, base, nullptr), false},
    };
    const orvek::SequenceDiffCompare compare;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.equal, compare.impl(row.x, row.y));
        // Repeated with the sides swapped. The row with one leg item missing needs this most,
        // since a comparison that looked only at its first argument's leg item could answer
        // differently each way.
        EXPECT_EQ(row.equal, compare.impl(row.y, row.x));
    }
}

// Builders of merged items, one per letter: a unchanged (all), 1 added by
// leg 1, 2 added by leg 2, l removed by both legs, m a detailed merge's
// item, u unchanged but with source leg 1.
std::vector<boost::shared_ptr<orvek::MergedBlob::Builder>> builders(Items& items, const std::string& kinds) {
    // The builders are handed on unfinished, because the conflict check still has to set a flag in
    // each detail before the items are finalized.
    std::vector<boost::shared_ptr<orvek::MergedBlob::Builder>> result;
    for (char kind : kinds) {
        MergeDetail detail;
        switch (kind) {
        case 'a':
            detail.set_action(EMergeAction::no()).set_source(EMergeSource::all());
            break;
        case '1':
            detail.set_action(EMergeAction::added()).set_source(EMergeSource::leg1());
            break;
        case '2':
            detail.set_action(EMergeAction::added()).set_source(EMergeSource::leg2());
            break;
        case 'l':
            detail.set_action(EMergeAction::removed()).set_source(EMergeSource::legs());
            break;
        case 'm':
            detail.set_action(EMergeAction::submerge()).set_source(EMergeSource::multiple());
            break;
        // Reached by `u`, but also by a letter that has no case above, so a typing error in a
        // table would pass for an unchanged item of leg 1.
        default:
            detail.set_action(EMergeAction::no()).set_source(EMergeSource::leg1());
            break;
        }
        const auto builder = boost::make_shared<orvek::MergedBlob::Builder>();
        // The letter also names the blob, so equal letters give items of equal name.
        builder->set_blob(items(std::string(1, kind))).set_detail(detail);
        result.push_back(builder);
    }
    return result;
}

// A conflict is an unbroken run of changes with more than one source. In none, leg1, leg2, none
// the run covers indexes 1 to 2, both included. An unchanged item between the changes ends the
// run, and a run from one source alone is no conflict. Changes of both legs count as a source of
// their own: legs next to leg2 makes the range {3, 4} in the row with two conflicts.
TEST(ConflictMarkingTest, ConflictsJoinTouchingChangesOfDifferentSources) {
    using S = orvek::ChangeSource;
    struct Row {
        const char* name;
        std::vector<S> sources;
        orvek::IndexRanges expected;
        std::vector<bool> inside;
    };
    const Row rows[] = {
        {"all, leg 1, leg 2, all", {S::none, S::leg1, S::leg2, S::none}, {{1, 2}}, {false, true, true, false}},
        {"all, leg 1, all, leg 2", {S::none, S::leg1, S::none, S::leg2}, {}, {false, false, false, false}},
        {"legs, leg 1, leg 1, leg 2", {S::legs, S::leg1, S::leg1, S::leg2}, {{0, 3}}, {true, true, true, true}},
        {"one source only", {S::leg1, S::leg1, S::none, S::leg1}, {}, {false, false, false, false}},
        {"two conflicts",
         {S::leg1, S::leg2, S::none, S::legs, S::leg2, S::none},
         {{0, 1}, {3, 4}},
         {true, true, false, true, true, false}},
        {"nothing", {}, {}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const orvek::Conflicts conflicts = orvek::findConflicts(row.sources);
        EXPECT_EQ(row.expected, conflicts.ranges);
        // `inside` has one flag per source, so it repeats the ranges in a form that can be looked
        // up by index.
        EXPECT_EQ(row.inside, conflicts.inside);
    }
}

// The same rule applied to merged items, whose action and source together decide whether they
// count as changes. An unchanged item does not, even with source leg 1, nor does an item of a
// detailed merge, so "1u2" and "1m2" hold no conflict.
TEST_F(SequenceDiffTest, ConflictCheckFlagsTouchingChangesOfDifferentSourcesAndReportsEachRun) {
    struct Row {
        const char* name;
        const char* sources;
        const char* flags;
        // Each notice reads first-last/number of items: "a12a" gives "1-2/4".
        std::vector<std::string> notices;
    } rows[] = {
        {"all, leg 1, leg 2, all", "a12a", "-xx-", {"1-2/4"}},
        {"all, leg 1, all, leg 2", "a1a2", "----", {}},
        {"legs, leg 1, leg 1, leg 2", "l112", "xxxx", {"0-3/4"}},
        {"an unchanged item of leg 1 never conflicts", "1u2", "---", {}},
        {"two separate conflicts", "12a21a", "xx-xx-", {"0-1/6", "3-4/6"}},
        {"a detailed merge's items never conflict", "1m2", "---", {}},
        {"nothing", "", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new subject and recorder for each row, so that no notice is carried over into the next
        // comparison.
        const orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
        const auto recorder = boost::make_shared<orvek_test::ConflictRecorder>();
        ASSERT_EQ(qv::ok, subject->subscribeActivity(recorder));
        std::vector<BlobSPtr> out;
        // The extra parentheses keep the macro from splitting its argument at the comma between
        // the template arguments.
        ASSERT_EQ(qv::ok, (orvek::checkForConflicts<orvek::Blob, orvek::MergedBlob>(
                              subject, builders(items, row.sources), out)));
        std::string flags;
        // The flag belongs to the merged item's detail, so each blob is cast down before it can be
        // read.
        for (const BlobSPtr& item : out)
            flags += orvek::MergedBlobPartial::downcast(item)->detail().conflict() ? "x" : "-";
        EXPECT_EQ(row.flags, flags);
        EXPECT_EQ(row.notices, recorder->notices);
    }
}

TEST_F(SequenceDiffTest, ConflictCheckWithoutSubjectFlagsOnlyAndAFailedNoticeStopsTheReports) {
    std::vector<BlobSPtr> out;
    ASSERT_EQ(qv::ok, (orvek::checkForConflicts<orvek::Blob, orvek::MergedBlob>(
                          orvek::MergeObjectsSubjectSPtr(), builders(items, "12"), out)));
    // Stops the test before out[1] is read if the list is too short.
    ASSERT_EQ(2u, out.size());
    EXPECT_TRUE(orvek::MergedBlobPartial::downcast(out[1])->detail().conflict());

    const orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
    const auto recorder = boost::make_shared<orvek_test::ConflictRecorder>();
    // The recorder still logs the notice it fails on, which is how the test can tell where the
    // reports stopped.
    recorder->code = qv::invalidArgument;
    ASSERT_EQ(qv::ok, subject->subscribeActivity(recorder));
    // "12a21" holds two conflicts, at 0 to 1 and 3 to 4. The first notice fails, its code is
    // returned, and the second conflict is not reported.
    EXPECT_EQ(qv::invalidArgument, (orvek::checkForConflicts<orvek::Blob, orvek::MergedBlob>(
                                       subject, builders(items, "12a21"), out)));
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(5u, out.size()) << "every item is finalized before the first notice";
    EXPECT_EQ(std::vector<std::string>{"0-1/5"}, recorder->notices);
}

} // namespace sequence_diff_test

namespace sequence_diff_test {

// Numbers by content in order of first appearance, base first, and per
// base index the first index of the very same object.
void expectNumbering(const std::vector<BlobSPtr>* const versions[3], const orvek::ItemNumbers& numbers,
                     const Items& items) {
    // A failed ASSERT in a helper leaves only the helper. That is enough here, because the
    // comparisons below would be pointless without usable numbers.
    ASSERT_TRUE(numbers.usable);
    // Shared by all three versions, so an item of a leg gets the number its content already has in
    // the base, and only new content gets a new one.
    std::map<std::string, std::uint32_t> byName;
    const std::vector<std::uint32_t>* const got[3] = {&numbers.base, &numbers.leg1, &numbers.leg2};
    for (int v = 0; v < 3; ++v) {
        std::vector<std::uint32_t> expected;
        // emplace inserts only a name it has not seen, with the map's size before the insertion as
        // its number, and otherwise returns the earlier entry. The names a b a thus give 0 1 0.
        for (const BlobSPtr& item : *versions[v])
            expected.push_back(byName.emplace(items.name(item), static_cast<std::uint32_t>(byName.size())).first->second);
        EXPECT_EQ(expected, *got[v]) << "version " << v;
    }
    const std::vector<BlobSPtr>& base = *versions[0];
    std::vector<std::uint32_t> objects;
    for (std::size_t i = 0; i < base.size(); ++i) {
        std::size_t first = 0;
        // Compares pointers, not contents. The search needs no bound, as it stops at index i at
        // the latest.
        while (base[first] != base[i])
            ++first;
        objects.push_back(static_cast<std::uint32_t>(first));
    }
    // For the base of the test below this gives 0 to 6, then 1 8 4 10 4: a repeated object points
    // back to its first place, while an equal object of its own keeps its own index.
    EXPECT_EQ(objects, numbers.baseObjects);
}

// The legs mostly hold the base's own objects, as the lines of a text do:
// taken over in place, moved, repeated, around equal objects of their own
// and new items; the numbers are those of the items' bytes all the same.
TEST_F(SequenceDiffTest, ItemNumbersFollowTheBytesWhateverObjectsTheLegsShare) {
    // The kind matters: these items get numbers, while the kinds tried at the end of the test do
    // not.
    items.kind = Items::lines;
    std::vector<BlobSPtr> base = items.list("a b c d a e f");
    base.push_back(base[1]); // the very object twice
    base.push_back(items("c")); // an equal one
    // An equal object that is not its bytes' first, again after another.
    base.push_back(base[4]);
    // Another new object equal to a, placed between two uses of base[4]. By content all three have
    // number 0, but by object they give 4, 10 and 4.
    base.push_back(items("a"));
    base.push_back(base[4]);
    // Leg 1 keeps the base's objects in place except at index 2, where x stands, and ends with an
    // equal b of its own. x is the first new content after the base's six names and gets number 6.
    const std::vector<BlobSPtr> leg1 = {base[0], base[1], items("x"), base[3], base[4], base[5], base[6],
                                        base[7], base[8], items("b")};
    // Leg 2 moves objects about and uses base[2] twice. Its y comes after leg 1's x in the
    // numbering and gets 7.
    const std::vector<BlobSPtr> leg2 = {items("y"), base[5], base[6], base[0], base[2], base[8], base[2],
                                        items("a"), base[7]};
    const std::vector<BlobSPtr>* const versions[3] = {&base, &leg1, &leg2};
    orvek::EditScript script1, script2;
    orvek::ItemNumbers numbers;
    // The scripts are required outputs of the call, but only the numbers are examined here.
    ASSERT_EQ(qv::ok, orvek::diffLegs(base, leg1, leg2, script1, script2, numbers));
    expectNumbering(versions, numbers, items);

    // Items with nothing but a checksum, or mixed lines, get no numbers.
    for (const Items::Kind kind : {Items::blobs, Items::mixedLines}) {
        items.kind = kind;
        const std::vector<BlobSPtr> others = items.list("a b c d");
        const std::vector<BlobSPtr> leg = {others[0], others[2], others[3]};
        // `numbers` still holds the usable result from above on the first pass, so the empty
        // vectors show that the call clears what it was given.
        ASSERT_EQ(qv::ok, orvek::diffLegs(others, leg, others, script1, script2, numbers));
        // The call itself succeeds: unusable numbers are a normal outcome that a caller has to
        // check for before reading the vectors.
        EXPECT_FALSE(numbers.usable);
        EXPECT_TRUE(numbers.base.empty() && numbers.leg1.empty() && numbers.baseObjects.empty());
    }
}

} // namespace sequence_diff_test
