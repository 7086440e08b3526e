/*
 * Runs three-way merges of short item lists and compares the outcome as text. The fixture turns
 * space-separated names into three sequences, tags them as base, leg 1 and leg 2, and calls the
 * merge through one subject that reports to two observers: a recorder of conflict notices and a
 * merger that is offered whole stretches. The merged sequence is read back as "name:action:source"
 * with "!" for a conflict, where removed items still appear. Observers must be subscribed before a
 * merge runs, and their records add up until a test clears them. A test that provokes a failure
 * has to fetch the error report, because the teardown rejects one that is left over.
 */
#include "orvek/algorithm/sequence_merge.h"
#include "orvek/algorithm/dtl_ex/dtl_ex.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/tests/sequence_support.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/sub_sequence.h"
#include "orvek/results/sources_merged_blob.h"
#include "orvek/system/tests/engine_environment.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace sequence_merge_test {

using orvek::BlobSPtr;
using orvek::ObjectSPtr;
using orvek::SequenceSPtr;
using orvek_test::Items;
using orvek_test::SequenceShape;

// Resolves sub-sequences as told and records them as
// "event base=from-to leg1=from-to leg2=from-to" ("-" for a missing one).
class DetailedMerger : public orvek::IMergeObjectsObserver {
public:
    // Empty unless a test sets it; the offer is then still recorded, but the call fails with
    // qv::notFound. The first argument holds the sub-sequences in the order of the event's
    // parameters, so for a collision index 0 is the base, 1 is leg 1 and 2 is leg 2.
    std::function<qv::ECode(const std::vector<ObjectSPtr>&, ObjectSPtr&)> resolve;
    // Grows over all merges of a test, so a loop that counts offers has to clear it between
    // rounds.
    std::vector<std::string> offers;

    qv::ECode onCollision(const ObjectSPtr& b, const ObjectSPtr& l1, const ObjectSPtr& l2, ObjectSPtr& out) override {
        return take("collision", {b, l1, l2}, out);
    }
    qv::ECode onMissingChange(const ObjectSPtr& b, const ObjectSPtr& l, ObjectSPtr& out) override {
        return take("missingChange", {b, l}, out);
    }
    qv::ECode onEvilTwins(const ObjectSPtr& l1, const ObjectSPtr& l2, ObjectSPtr& out) override {
        return take("evilTwins", {l1, l2}, out);
    }
    qv::ECode onUnmergeableSingle(const ObjectSPtr& o, ObjectSPtr& out) override {
        return take("single", {o}, out);
    }
    // Hands the merged object straight back and records nothing, so offers holds sub-sequence
    // events alone.
    qv::ECode onPackage(const ObjectSPtr& merged, ObjectSPtr& out) override {
        out = merged;
        return qv::ok;
    }

private:
    // Records first and resolves afterwards, so an offer whose resolution fails still shows up in
    // offers. For the stretch "x y" of "a x y c" in all three versions the entry reads "collision
    // base=1-2 leg1=1-2 leg2=1-2".
    qv::ECode take(const char* event, const std::vector<ObjectSPtr>& subs, ObjectSPtr& out) {
        std::string text = event;
        for (const ObjectSPtr& object : subs) {
            const orvek::SubSequenceSPtr sub = orvek::SubSequence::downcast(object);
            // The role comes from the source the sub-sequence carries and not from its position in
            // subs, so a version tagged with the wrong source would show in the text. Value 1 is
            // the base, 2 is leg 1, and anything else prints as leg2. Both indices are inclusive.
            text += " " + std::string(orvek::ObjectPartial::ESourceId(sub->source()).value() == 1   ? "base"
                                      : orvek::ObjectPartial::ESourceId(sub->source()).value() == 2 ? "leg1"
                                                                                                    : "leg2") +
                    "=" + std::to_string(sub->fromIndex()) + "-" + std::to_string(sub->toIndex());
        }
        offers.push_back(text);
        if (!resolve)
            return QV_FAIL(qv::notFound, "no resolution");
        return resolve(subs, out);
    }
};

class SequenceMergeTest : public ::testing::Test {
protected:
    // Both observers hang on the same subject, which every merge here is given; without the second
    // subscription the resolver would never be asked.
    void SetUp() override {
        ASSERT_EQ(qv::ok, subject->subscribeActivity(conflicts));
        ASSERT_EQ(qv::ok, subject->subscribeMergeObjects(merger));
    }
    // Fetching a report also takes it away, so this passes for tests that provoke an error only if
    // they called qv::handleError() themselves after it.
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }

    // The three versions, each with its own source and the given settings.
    qv::ECode merge(const std::string& base, const std::string& leg1, const std::string& leg2,
                    SequenceShape shape = SequenceShape()) {
        return merge(base, leg1, leg2, shape, shape, shape);
    }
    qv::ECode merge(const std::string& base, const std::string& leg1, const std::string& leg2, SequenceShape baseShape,
                    SequenceShape leg1Shape, SequenceShape leg2Shape) {
        // The shapes are parameters by value, so a caller can pass one shape for all three
        // versions and use it again later; the sources set here stay local. They overwrite
        // whatever source the caller put in.
        baseShape.source = orvek::ObjectPartial::ESourceId::base();
        leg1Shape.source = orvek::ObjectPartial::ESourceId::leg1();
        leg2Shape.source = orvek::ObjectPartial::ESourceId::leg2();
        // The sequences stay in the fixture so that a test can compare the result with the very
        // objects that went in. Each version is built from its own list, so equal names in two
        // versions are separate objects, which the source checks of the trackable tests depend on.
        b = orvek_test::sequence(items.list(base), baseShape);
        l1 = orvek_test::sequence(items.list(leg1), leg1Shape);
        l2 = orvek_test::sequence(items.list(leg2), leg2Shape);
        // Cleared so that a failed merge, which leaves its output alone, is seen as a null result
        // and not as the result of the merge before.
        result.reset();
        return orvek::SequenceMerge::merge3way(subject, b, l1, l2, result);
    }
    std::string merged() const { return items.merged(result); }

    // Its kind decides what sort of blob a name becomes, and it stays as set until the test
    // changes it.
    Items items;
    orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
    boost::shared_ptr<orvek_test::ConflictRecorder> conflicts = boost::make_shared<orvek_test::ConflictRecorder>();
    boost::shared_ptr<DetailedMerger> merger = boost::make_shared<DetailedMerger>();
    SequenceSPtr b, l1, l2;
    ObjectSPtr result;
};

// The last row has two faults at once, a base of the wrong type and no leg 2, and pins down which
// one is reported: the wrong type of the base wins over the missing leg.
TEST_F(SequenceMergeTest, MissingVersionsAreNullAndOtherObjectsAreUnexpected) {
    const SequenceSPtr s = orvek_test::sequence(items.list("a"));
    const ObjectSPtr none, blob = items("a");
    struct Row {
        const char* name;
        ObjectSPtr base, leg1, leg2;
        qv::ECode code;
    } rows[] = {
        {"no base", none, s, s, qv::null},
        {"no leg 1", s, none, s, qv::null},
        {"no leg 2", s, s, none, qv::null},
        {"a blob for leg 1", s, blob, s, qv::unexpected},
        {"a blob for the base, and no leg 2", blob, s, none, qv::unexpected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A marker in the output shows that a rejected call does not touch it; starting from null
        // could not tell "untouched" from "reset".
        const ObjectSPtr kept = items("kept");
        ObjectSPtr out = kept;
        EXPECT_EQ(row.code, orvek::SequenceMerge::merge3way(subject, row.base, row.leg1, row.leg2, out));
        EXPECT_EQ(kept, out);
        // Also takes the report away, so the next row proves that it raised its own.
        EXPECT_TRUE(qv::handleError());
    }
}

// Notices read "from-to/size", counted in the merged sequence with its removed items. With x
// replaced both ways the result is a, x, x1, x2, c: the conflict covers indices 1 to 3 of 5
// entries, hence "1-3/5". The two separate conflicts yield 8 entries, with a, b1, b2 at 0-2 and d,
// d1, d2 at 5-7.
TEST_F(SequenceMergeTest, BasicMergeCases) {
    struct Row {
        const char* name;
        const char* base;
        const char* leg1;
        const char* leg2;
        const char* merged;
        std::vector<std::string> notices;
    } rows[] = {
        {"three equal sequences", "a b c", "a b c", "a b c", "a:no:all b:no:all c:no:all", {}},
        {"three empty sequences", "", "", "", "", {}},
        {"leg 1 removes an item leg 2 kept", "a b c", "a c", "a b c", "a:no:all b:removed:leg1 c:no:all", {}},
        {"both legs insert the same item at one place", "a c", "a b c", "a b c", "a:no:all b:added:legs c:no:all",
         {}},
        {"both legs remove the same item", "a b c", "a c", "a c", "a:no:all b:removed:legs c:no:all", {}},
        {"x replaced by x1 in leg 1 and by x2 in leg 2", "a x c", "a x1 c", "a x2 c",
         "a:no:all x:removed:legs! x1:added:leg1! x2:added:leg2! c:no:all", {"1-3/5"}},
        {"both legs append different items", "a", "a b", "a c", "a:no:all b:added:leg1! c:added:leg2!", {"1-2/3"}},
        {"leg 1 removes what leg 2 changed", "a x c", "a c", "a x2 c", "a:no:all x:removed:legs! x2:added:leg2! c:no:all",
         {"1-2/4"}},
        {"changes of the two legs apart", "a b c d e", "a b1 c d e", "a b c d e1",
         "a:no:all b:removed:leg1 b1:added:leg1 c:no:all d:no:all e:removed:leg2 e1:added:leg2", {}},
        {"an item both legs kept between additions that cross", "x", "x a", "a x",
         "a:added:leg2 x:no:all a:added:leg1", {}},
        {"two separate conflicts", "a b c d", "b1 b c d1", "b2 b c d2",
         "a:removed:legs! b1:added:leg1! b2:added:leg2! b:no:all c:no:all d:removed:legs! d1:added:leg1! d2:added:leg2!",
         {"0-2/8", "5-7/8"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The recorder keeps notices from earlier rows, which would otherwise be compared with
        // this row's list.
        conflicts->notices.clear();
        ASSERT_EQ(qv::ok, merge(row.base, row.leg1, row.leg2));
        EXPECT_EQ(row.merged, merged());
        EXPECT_EQ(row.notices, conflicts->notices);
        EXPECT_FALSE(orvek::SequencePartial::downcast(result)->exist_properties());
    }
}

// Many scattered edits make the second-level diff long enough for the
// library to restart on the rest; no item may be lost or doubled.
TEST_F(SequenceMergeTest, ScatteredEditsOfBothLegsAllArriveInALongSequence) {
    const int count = 20000;
    std::string base, leg1, leg2, expected;
    // A fixed start value makes the edits the same in every run. The generator relies on unsigned
    // arithmetic wrapping around, and drops the low 8 bits before taking the remainder.
    unsigned seed = 11;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 100; };
    // Odd places are never edited, so an untouched item stands between any edit of leg 1 and the
    // next one of leg 2. No two edits can meet, which is why the expected text can be put together
    // item by item and no conflict may be reported.
    for (int i = 0; i < count; ++i) {
        const std::string item = "i" + std::to_string(i);
        base += " " + item;
        // Leg 1 edits places 0 mod 4, leg 2 places 2 mod 4: 5% of the items each.
        const int leg = i % 4 == 0 ? 1 : i % 4 == 2 ? 2 : 0;
        // A roll is drawn just for places a leg may edit; 99 lies above every threshold below and
        // so means "keep". Of the drawn rolls 0-6 replace, 7-13 remove and 14-19 insert, 20 of
        // 100. With a quarter of the places open to each leg this gives the 5%.
        const unsigned roll = leg ? next() : 99;
        std::string edited = " " + item;
        if (roll < 7)
            edited = " " + item + "x" + std::to_string(leg); // replaced
        else if (roll < 14)
            edited = ""; // removed
        else if (roll < 20)
            edited += " n" + std::to_string(i); // an item inserted after it
        leg1 += leg == 1 ? edited : " " + item;
        leg2 += leg == 2 ? edited : " " + item;
        // The edited text goes in whichever leg made it; for a place nobody edits it is the plain
        // item.
        expected += edited;
    }
    ASSERT_EQ(qv::ok, merge(base, leg1, leg2));
    std::string kept;
    // The result still lists removed items, marked by their action, so they are filtered out
    // before the comparison.
    for (const BlobSPtr& value : orvek::SequencePartial::downcast(result)->values()) {
        const orvek::MergedBlobSPtr item = orvek::MergedBlobPartial::downcast(value);
        if (item->detail().action() != orvek::EMergeAction::removed())
            kept += " " + items.name(item->blob());
    }
    // Compared as a boolean, so that a failure prints the message and not two strings of about
    // 20000 items.
    EXPECT_TRUE(kept == expected) << "the merged items differ from the expected merge";
    EXPECT_TRUE(conflicts->notices.empty());
}

// Lines are diffed by numbers standing for their bytes; the merge must be
// the one that blobs of the same values get, kept items, conflicts and
// notices alike, also where lines repeat and where checksums are mixed.
TEST_F(SequenceMergeTest, LinesMergeAsBlobsOfTheSameValues) {
    // The fixed rows cover known shapes; the long one lets edits of both legs fall on the same or
    // neighbouring places, so it exercises conflicts as well as clean merges.
    std::string longBase, longLeg1, longLeg2;
    unsigned seed = 5;
    auto next = [&seed](unsigned range) { return seed = seed * 1103515245u + 12345u, (seed >> 8) % range; };
    for (int i = 0; i < 3000; ++i) {
        // A small alphabet: lines repeat, and many edits meet.
        const std::string line = "l" + std::to_string(next(40));
        longBase += " " + line;
        for (std::string* leg : {&longLeg1, &longLeg2}) {
            // Each leg rolls for itself. Below 5 the line is dropped, 5-9 puts another line in its
            // place, and the rest keep it. The replacement comes from 60 names while the base uses
            // 40, so it may be a line the base has elsewhere or one it lacks.
            const unsigned roll = next(100);
            *leg += roll < 5 ? "" : roll < 10 ? " l" + std::to_string(next(60)) : " " + line;
            // These rolls kept the line above, so the new line is a pure insertion after it. With
            // just five names, both legs now and then insert the same one.
            if (roll >= 95)
                *leg += " n" + std::to_string(next(5));
        }
    }
    struct Row {
        const char* name;
        std::string base, leg1, leg2;
    } rows[] = {
        {"edits apart", "a b c d e", "a b1 c d e", "a b c d e1"},
        {"crossing additions around a kept item", "x", "x a", "a x"},
        {"repeated lines, one of them changed", "a b a b a", "a b a c a", "a b a b a d"},
        {"two conflicts", "a b c d", "b1 b c d1", "b2 b c d2"},
        {"long, with repeats and meeting edits", longBase, longLeg1, longLeg2},
    };
    for (const Row& row : rows) {
        for (const bool trackable : {false, true}) {
            SequenceShape spec;
            spec.trackable = trackable;
            // Set again in every round, because the loop below leaves the kind at the last line
            // variety. The merge of blobs gives the reference that all line kinds are held to, so
            // it has to run first.
            items.kind = Items::blobs;
            conflicts->notices.clear();
            ASSERT_EQ(qv::ok, merge(row.base, row.leg1, row.leg2, spec));
            const std::string expected = merged();
            const std::vector<std::string> expectedNotices = conflicts->notices;
            for (const Items::Kind kind : {Items::lines, Items::checksummedLines, Items::mixedLines}) {
                SCOPED_TRACE(std::string(row.name) + (trackable ? ", trackable" : "") + ", kind " +
                             std::to_string(kind));
                items.kind = kind;
                conflicts->notices.clear();
                ASSERT_EQ(qv::ok, merge(row.base, row.leg1, row.leg2, spec));
                EXPECT_EQ(expected, merged());
                EXPECT_EQ(expectedNotices, conflicts->notices);
            }
        }
    }
}

// The same object at two places of the base is two items to the merge;
// lines and blobs agree on it.
TEST_F(SequenceMergeTest, AnObjectTwiceInTheBaseMergesAlikeAsLineAndAsBlob) {
    std::string expected;
    for (const Items::Kind kind : {Items::blobs, Items::lines}) {
        SCOPED_TRACE(kind);
        items.kind = kind;
        const std::vector<BlobSPtr> a = items.list("a x b");
        // Built by hand to put the same two objects in twice, giving a, x, b, x, a. A text passed
        // to merge() could not say that the second x is the first one again.
        b = orvek_test::sequence({a[0], a[1], a[2], a[1], a[0]});
        l1 = orvek_test::sequence(items.list("a x b x"));
        l2 = orvek_test::sequence(items.list("a y b x a c"));
        ASSERT_EQ(qv::ok, orvek::SequenceMerge::merge3way(subject, b, l1, l2, result));
        // The first round, with blobs, sets the reference and so compares it with itself; the
        // round with lines is the real comparison.
        if (expected.empty())
            expected = merged();
        EXPECT_EQ(expected, merged());
    }
    // A find result of 0 means the text starts with this part; what follows is left open. It shows
    // that the x at index 1 is removed while the same object at index 3 stays.
    EXPECT_EQ(0u, expected.find("a:no:all x:removed:leg2 y:added:leg2 b:no:all x:no:all")) << expected;
}

// Leg 2 drops b, yet the result has two entries, since a removed item remains in it. Leg 1 holds
// an equal b, so the comparison by object proves that the entry was taken from the base.
TEST_F(SequenceMergeTest, TheResultCarriesTheBasesDescriptorAndTheBaseItems) {
    SequenceShape shape;
    shape.descriptor = orvek::DescriptorFactory::create("body");
    ASSERT_EQ(qv::ok, merge("a b", "a b", "a", shape));
    const SequenceSPtr out = orvek::SequencePartial::downcast(result);
    EXPECT_EQ(shape.descriptor, out->descriptor());
    ASSERT_EQ(2u, out->values().size());
    EXPECT_EQ(b->values()[1], orvek::MergedBlobPartial::downcast(out->values()[1])->blob())
        << "a removed item is the base's";
}

TEST_F(SequenceMergeTest, RangesMergeAsOneItemAndUnfoldInTheResult) {
    SequenceShape ranged;
    // First and last index, both inclusive: items 1 to 3 are r1, r2 and r3, and the same range is
    // set on all three versions. In the row where leg 1 turns r2 into R, the run counts as one
    // changed item, so r1 and r3 are also listed as removed and added again although they are
    // equal.
    ranged.ranges = {{1, 3}};
    struct Row {
        const char* name;
        const char* base;
        const char* leg1;
        const char* leg2;
        const char* merged;
    } rows[] = {
        {"a run kept by both legs", "a r1 r2 r3 b", "a r1 r2 r3 b", "a r1 r2 r3 b",
         "a:no:all r1:no:all r2:no:all r3:no:all b:no:all"},
        {"a run one leg changed inside is replaced as a whole", "a r1 r2 r3 b", "a r1 R r3 b", "a r1 r2 r3 b",
         "a:no:all r1:removed:leg1 r2:removed:leg1 r3:removed:leg1 r1:added:leg1 R:added:leg1 r3:added:leg1 "
         "b:no:all"},
        {"a run one leg removed", "a r1 r2 r3 b", "a x y z b", "a r1 r2 r3 b",
         "a:no:all r1:removed:leg1 r2:removed:leg1 r3:removed:leg1 x:added:leg1 y:added:leg1 z:added:leg1 "
         "b:no:all"},
        {"a run that ends at the last item", "a r1 r2 r3", "a r1 r2 r3", "a r1 r2 r3",
         "a:no:all r1:no:all r2:no:all r3:no:all"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(qv::ok, merge(row.base, row.leg1, row.leg2, ranged));
        EXPECT_EQ(row.merged, merged());
    }
}

// Three items have the indices 0 to 2, so the range 2-3 ends one past the last. Base and leg 1
// have valid ranges, which shows that the check reaches leg 2 as well.
TEST_F(SequenceMergeTest, ARangePastTheLastItemIsUnexpected) {
    SequenceShape ranged, past;
    ranged.ranges = {{1, 2}};
    past.ranges = {{2, 3}};
    EXPECT_EQ(qv::unexpected, merge("a b c", "a b c", "a b c", ranged, ranged, past));
    EXPECT_TRUE(qv::handleError());
    EXPECT_FALSE(result);
}

// The kept items a and c bound the stretch. It covers y too, although leg 2 kept it, because leg 1
// changed it. What the resolver returns stands in for the whole stretch, so two entries marked as
// submerged replace x and y and no conflict is reported.
TEST_F(SequenceMergeTest, StretchesBetweenKeptItemsAreOfferedForADetailedMerge) {
    SequenceShape detailed;
    // This descriptor on the sequence is what turns the offers on, and the offered sub-sequences
    // carry it themselves.
    detailed.subsequenceDescriptor = orvek::DescriptorFactory::create("paragraphs");
    const std::vector<BlobSPtr> resolvedItems = items.list("m1 m2");
    // Holds on to the offered objects so that they can be examined after the merge has returned.
    std::vector<ObjectSPtr> seen;
    merger->resolve = [&](const std::vector<ObjectSPtr>& subs, ObjectSPtr& out) {
        seen = subs;
        out = orvek_test::sequence(resolvedItems);
        return qv::ok;
    };
    ASSERT_EQ(qv::ok, merge("a x y c", "a x1 y1 c", "a x2 y c", detailed));
    EXPECT_EQ(std::vector<std::string>{"collision base=1-2 leg1=1-2 leg2=1-2"}, merger->offers);
    EXPECT_EQ("a:no:all m1:submerge:multiple m2:submerge:multiple c:no:all", merged());
    EXPECT_TRUE(conflicts->notices.empty());
    // Each sub-sequence names its own version, with its source and the descriptor.
    ASSERT_EQ(3u, seen.size());
    const SequenceSPtr versions[] = {b, l1, l2};
    for (std::size_t i = 0; i < 3; ++i) {
        const orvek::SubSequenceSPtr sub = orvek::SubSequence::downcast(seen[i]);
        EXPECT_EQ(versions[i], sub->sequence());
        EXPECT_EQ(versions[i]->source(), sub->source());
        EXPECT_EQ(detailed.subsequenceDescriptor, sub->descriptor());
    }
}

// The run r1 r2 is one entry to the merge, but an offer counts in items. The changed entries are
// the run (leg 2) and x (leg 1), which are items 1-2 and 3, hence 1-3 in every version and not
// 1-2.
TEST_F(SequenceMergeTest, ADetailedStretchCoversFoldedRangesWhole) {
    SequenceShape detailed;
    detailed.subsequenceDescriptor = orvek::DescriptorFactory::create("paragraphs");
    detailed.ranges = {{1, 2}};
    merger->resolve = [&](const std::vector<ObjectSPtr>&, ObjectSPtr& out) {
        out = orvek_test::sequence(items.list("m"));
        return qv::ok;
    };
    ASSERT_EQ(qv::ok, merge("a r1 r2 x c", "a r1 r2 x1 c", "a q1 q2 x c", detailed));
    EXPECT_EQ(std::vector<std::string>{"collision base=1-3 leg1=1-3 leg2=1-3"}, merger->offers);
    EXPECT_EQ("a:no:all m:submerge:multiple c:no:all", merged());
}

// Whatever a conflict keeps, the items neither leg touched come out once
// each, in the base's order, and an item both legs added alike once; also
// when the stretch was offered for a detailed merge that gave up.
TEST_F(SequenceMergeTest, ConflictsKeepUntouchedItemsOnceInBaseOrder) {
    // In the first row leg 2 drops d from the middle of a stretch where both legs made the same
    // replacements. The entry d must still appear once, between q1 and p3, as removed by leg 2
    // alone, while p1 and p3 are removed by both. In the last row n is listed once although the
    // legs place it at different ends of p2.
    struct Row {
        const char* name;
        const char* base;
        const char* leg1;
        const char* leg2;
        const char* merged;
    } rows[] = {
        {"leg 2 replaces a stretch whole, leg 1 item by item keeping one", "k0 p1 d p3 k4", "k0 q1 d q3 k4",
         "k0 q1 q3 k4",
         "k0:no:all p1:removed:legs! q1:added:legs! d:removed:leg2! p3:removed:legs! q3:added:legs! k4:no:all"},
        {"leg 1 changes an item leg 2 removes", "k0 d k2 k3", "k0 d1 k2 k3", "k0 k2 k3",
         "k0:no:all d:removed:legs! d1:added:leg1! k2:no:all k3:no:all"},
        {"leg 1 changes an item leg 2 removes with its neighbour changed", "k0 p1 d k3 k4", "k0 p1 d1 k3 k4",
         "k0 q1 k3 k4", "k0:no:all p1:removed:leg2! d:removed:legs! d1:added:leg1! q1:added:leg2! k3:no:all k4:no:all"},
        {"each leg removes one of two neighbours", "k0 p1 p2 k3", "k0 p2 k3", "k0 p1 k3",
         "k0:no:all p1:removed:leg1! p2:removed:leg2! k3:no:all"},
        {"both legs add alike where their removals cross", "k0 p1 p2 p3 k4", "k0 n p2 k4", "k0 p1 n k4",
         "k0:no:all p1:removed:leg1! n:added:legs! p2:removed:leg2! p3:removed:legs! k4:no:all"},
    };
    SequenceShape detailed;
    detailed.subsequenceDescriptor = orvek::DescriptorFactory::create("paragraphs");
    // Gives up on every offer, so the detailed shape has to reach the same text through the
    // fallback as the plain shape does without offers.
    merger->resolve = [](const std::vector<ObjectSPtr>&, ObjectSPtr&) { return QV_FAIL(qv::pointless, nullptr); };
    for (const Row& row : rows) {
        for (const SequenceShape& shape : {SequenceShape(), detailed}) {
            SCOPED_TRACE(std::string(row.name) + (shape.subsequenceDescriptor ? ", offered in detail" : ""));
            ASSERT_EQ(qv::ok, merge(row.base, row.leg1, row.leg2, shape));
            EXPECT_EQ(row.merged, merged());
        }
    }
}

// Where one leg's change lies inside the other's, leg 1's whole version of
// the stretch stands first, then leg 2's, at the stretch's place; a stretch
// replaced one for one is that per item. Changes that do not overlap keep
// base order. Basic and trackable merges alike.
TEST_F(SequenceMergeTest, OverlappingChangesLayLegOnesWholeVersionBeforeLegTwos) {
    // Two rows show the rule. Leg 1 turns a b c into the single N while leg 2 changes b to X: the
    // counts differ, so N comes whole, then X. When leg 1 turns a b c d into A B C D, item matches
    // item, so X lands right behind B and the order is A, B, X, C, D.
    struct Row {
        const char* name;
        const char* base;
        const char* leg1;
        const char* leg2;
        const char* shown; // the items not removed, "name:source", "!" for a conflict
    } rows[] = {
        {"leg 1 replaces every item, leg 2 the last", "r0 r1 r2 r3 r4", "R0 R1 R2 R3 R4", "r0 r1 r2 r3 TWO",
         "R0:leg1! R1:leg1! R2:leg1! R3:leg1! R4:leg1! TWO:leg2!"},
        {"leg 1 replaces every item one for one, leg 2 one in the middle", "a b c d", "A B C D", "a X c d",
         "A:leg1! B:leg1! X:leg2! C:leg1! D:leg1!"},
        {"leg 2 replaces every item one for one, leg 1 one in the middle", "a b c d", "a X c d", "A B C D",
         "A:leg2! X:leg1! B:leg2! C:leg2! D:leg2!"},
        {"leg 1 replaces a stretch by fewer items, leg 2 one inside it", "k a b c z", "k N z", "k a X c z",
         "k:all N:leg1! X:leg2! z:all"},
        {"leg 1 replaces a stretch by more items, leg 2 the first of it", "k a b z", "k P Q R z", "k A b z",
         "k:all P:leg1! Q:leg1! R:leg1! A:leg2! z:all"},
        {"leg 2 inserts inside leg 1's replacement", "k a b c z", "k A B C z", "k a n b c z",
         "k:all A:leg1! n:leg2! B:leg1! C:leg1! z:all"},
        {"leg 2 inserts before leg 1's replacement and changes inside it", "k a b z", "k A B z", "k n a b2 z",
         "k:all n:leg2! A:leg1! B:leg1! b2:leg2! z:all"},
        {"neighbouring changes keep base order", "k a b z", "k a B z", "k A b z", "k:all A:leg2! B:leg1! z:all"},
        {"one item replaced both ways", "a x c", "a x1 c", "a x2 c", "a:all x1:leg1! x2:leg2! c:all"},
        {"both legs insert at one place", "a c", "a b1 b2 c", "a n c", "a:all b1:leg1! b2:leg1! n:leg2! c:all"},
        {"leg 1 changes every slide, leg 2 the fourth", "s1 s2 s3 s4 s5", "S1 S2 S3 S4 S5", "s1 s2 s3 T4 s5",
         "S1:leg1! S2:leg1! S3:leg1! S4:leg1! T4:leg2! S5:leg1!"},
    };
    // The trackable merge is checked against the same table, so both kinds of merge must lay out
    // the remaining items alike.
    SequenceShape trackable;
    trackable.trackable = true;
    for (const Row& row : rows) {
        for (const SequenceShape& shape : {SequenceShape(), trackable}) {
            SCOPED_TRACE(std::string(row.name) + (shape.trackable ? ", trackable" : ""));
            ASSERT_EQ(qv::ok, merge(row.base, row.leg1, row.leg2, shape));
            std::string shown;
            for (const BlobSPtr& value : orvek::SequencePartial::downcast(result)->values()) {
                const orvek::MergedBlobSPtr item = orvek::MergedBlobPartial::downcast(value);
                // Left out because this table is about the order of what remains; the tests that
                // compare the full text cover where removals stand.
                if (item->detail().action() == orvek::EMergeAction::removed())
                    continue;
                shown += (shown.empty() ? "" : " ") + items.name(item->blob()) + ":" +
                         item->detail().source().shortName() + (item->detail().conflict() ? "!" : "");
            }
            EXPECT_EQ(row.shown, shown);
        }
    }
}

// These two codes mean "no detailed result" and do not end the merge. The expected text and notice
// are the ones the basic merge gives for the same three versions, and the single offer shows that
// the stretch is not offered again afterwards.
TEST_F(SequenceMergeTest, AStretchThatCannotBeMergedInDetailIsMergedItemByItem) {
    SequenceShape detailed;
    detailed.subsequenceDescriptor = orvek::DescriptorFactory::create("paragraphs");
    for (const qv::ECode code : {qv::pointless, qv::unable}) {
        SCOPED_TRACE(code);
        // Both observers carry over from the first code, and the offer count below is exact.
        merger->offers.clear();
        conflicts->notices.clear();
        merger->resolve = [code](const std::vector<ObjectSPtr>&, ObjectSPtr&) {
            return QV_FAIL(code, "too different");
        };
        ASSERT_EQ(qv::ok, merge("a x c", "a x1 c", "a x2 c", detailed));
        EXPECT_EQ(1u, merger->offers.size());
        EXPECT_EQ("a:no:all x:removed:legs! x1:added:leg1! x2:added:leg2! c:no:all", merged());
        EXPECT_EQ(std::vector<std::string>{"1-3/5"}, conflicts->notices);
        EXPECT_FALSE(qv::handleError()) << "the fallback drops the report";
    }
}

// Counterpart of the fallback: any of these outcomes stops the outer merge. A code returned by the
// resolver comes through unchanged, as with qv::notFound and qv::reject, while success with a blob
// or with nothing at all becomes qv::unexpected.
TEST_F(SequenceMergeTest, ADetailedMergeThatFailsOtherwiseOrGivesNoSequenceEndsTheMerge) {
    SequenceShape detailed;
    detailed.subsequenceDescriptor = orvek::DescriptorFactory::create("paragraphs");
    struct Row {
        const char* name;
        std::function<qv::ECode(const std::vector<ObjectSPtr>&, ObjectSPtr&)> resolve;
        qv::ECode code;
    } rows[] = {
        {"no observer takes it", nullptr, qv::notFound},
        {"a rejected input", [](const std::vector<ObjectSPtr>&, ObjectSPtr&) { return QV_FAIL(qv::reject, nullptr); },
         qv::reject},
        {"a blob", [this](const std::vector<ObjectSPtr>&, ObjectSPtr& out) {
             out = items("blob");
             return qv::ok;
         },
         qv::unexpected},
        {"nothing", [](const std::vector<ObjectSPtr>&, ObjectSPtr& out) {
             out.reset();
             return qv::ok;
         },
         qv::unexpected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        merger->resolve = row.resolve;
        EXPECT_EQ(row.code, merge("a x c", "a x1 c", "a x2 c", detailed));
        EXPECT_FALSE(result);
        // Takes this row's report, so that the next row cannot pass on an old one.
        EXPECT_TRUE(qv::handleError());
    }
}

// In each row at most one entry changes between kept items. No resolver is set, so an offer would
// show twice: in the recorded offers and as a merge failing with qv::notFound.
TEST_F(SequenceMergeTest, OnlyStretchesOfTwoEntriesOrMoreAreOffered) {
    SequenceShape detailed;
    detailed.subsequenceDescriptor = orvek::DescriptorFactory::create("paragraphs");
    struct Row {
        const char* name;
        const char* base;
        const char* leg1;
        const char* leg2;
        const char* merged;
    } rows[] = {
        {"one leg inserts one item", "a c", "a b c", "a c", "a:no:all b:added:leg1 c:no:all"},
        {"both legs remove one item", "a b c", "a c", "a c", "a:no:all b:removed:legs c:no:all"},
        {"nothing changed", "a b", "a b", "a b", "a:no:all b:no:all"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(qv::ok, merge(row.base, row.leg1, row.leg2, detailed));
        EXPECT_EQ(row.merged, merged());
        EXPECT_TRUE(merger->offers.empty());
    }
}

// Restores the process-wide diff limit.
class MergeLimitGuard {
public:
    // The old limit is read in the initializer, before the body replaces it. Guards that are
    // nested unwind in reverse order and so end at the outermost value.
    explicit MergeLimitGuard(std::uint64_t limit) : saved_(orvek::diffCoordinateLimit()) {
        orvek::setDiffCoordinateLimit(limit);
    }
    ~MergeLimitGuard() { orvek::setDiffCoordinateLimit(saved_); }

private:
    std::uint64_t saved_;
};

// The detailed merge of a long stretch is itself a sequence merge; under a
// lowered limit its diff stops with qv::unable and the outer merge falls back.
TEST_F(SequenceMergeTest, ADetailedMergeAtTheDiffLimitFallsBackToTheItemByItemMerge) {
    // The versions share nothing but "start" and "end", so the items 1 to 300 of each form one
    // single stretch with no kept item to split it.
    SequenceShape detailed;
    detailed.subsequenceDescriptor = orvek::DescriptorFactory::create("paragraphs");
    std::string base = "start", leg1 = "start", leg2 = "start";
    for (int i = 0; i < 300; ++i) {
        base += " b" + std::to_string(i);
        leg1 += " l" + std::to_string(i);
        leg2 += " r" + std::to_string(i);
    }
    base += " end";
    leg1 += " end";
    leg2 += " end";

    // Merges the stretch's items as plain sequences under a small limit.
    auto stretch = [](const ObjectSPtr& object) {
        const orvek::SubSequenceSPtr sub = orvek::SubSequence::downcast(object);
        const std::vector<BlobSPtr>& values = sub->sequence()->values();
        // The end index of a sub-sequence is inclusive while an iterator range ends one past its
        // last item, hence the + 1. Without it the last item would be missing from the inner
        // merge.
        return orvek_test::sequence(std::vector<BlobSPtr>(values.begin() + sub->fromIndex(),
                                                          values.begin() + sub->toIndex() + 1));
    };
    // Kept outside the resolver because the outer merge swallows this code when it falls back; it
    // proves that the limit was really hit.
    qv::ECode inner = qv::ok;
    merger->resolve = [&](const std::vector<ObjectSPtr>& subs, ObjectSPtr& out) {
        // Lives just for this call, so the outer merge's own diff runs under the normal limit.
        MergeLimitGuard guard(10000);
        inner = orvek::SequenceMerge::merge3way(subject, stretch(subs[0]), stretch(subs[1]), stretch(subs[2]), out);
        return inner;
    };
    ASSERT_EQ(qv::ok, merge(base, leg1, leg2, detailed));
    EXPECT_EQ(qv::unable, inner);
    const SequenceSPtr out = orvek::SequencePartial::downcast(result);
    // The 902 entries are "start" and "end", 300 removed base items and 300 added items from each
    // leg. All but the two ends are in conflict, which gives indices 1 to 900.
    ASSERT_EQ(2u + 3 * 300, out->values().size());
    EXPECT_EQ(std::vector<std::string>{"1-900/902"}, conflicts->notices);
}

// A merged item lists each version's object that stands behind it. When leg 1 removes b and leg 2
// keeps it, the removed entry has b from the base and from leg 2. An item moved by leg 1 becomes
// two entries: the removal with the sources base and leg 2, and the addition with leg 1 as its one
// source.
TEST_F(SequenceMergeTest, TrackableMergeKeepsEveryVersionOfEachItem) {
    SequenceShape trackable;
    trackable.trackable = true;
    struct Row {
        const char* name;
        const char* base;
        const char* leg1;
        const char* leg2;
        const char* merged;
        const char* sources; // per merged item, separated by "|"
        std::vector<std::string> notices;
    } rows[] = {
        {"three equal sequences", "a b", "a b", "a b", "a:no:all b:no:all", "a:base a:leg1 a:leg2|b:base b:leg1 b:leg2",
         {}},
        {"removed by both legs", "a b", "a", "a", "a:no:all b:removed:legs", "a:base a:leg1 a:leg2|b:base", {}},
        {"removed by leg 1, kept by leg 2", "a b", "a", "a b", "a:no:all b:removed:leg1",
         "a:base a:leg1 a:leg2|b:base b:leg2", {}},
        {"removed by leg 2, kept by leg 1", "a b", "a b", "a", "a:no:all b:removed:leg2",
         "a:base a:leg1 a:leg2|b:base b:leg1", {}},
        {"added alike by both legs", "a", "a c", "a c", "a:no:all c:added:legs", "a:base a:leg1 a:leg2|c:leg1 c:leg2",
         {}},
        {"both legs append different items", "a", "a b", "a c", "a:no:all b:added:leg1! c:added:leg2!",
         "a:base a:leg1 a:leg2|b:leg1|c:leg2", {"1-2/3"}},
        {"leg 1 moves an item", "a b c", "b c a", "a b c", "a:removed:leg1 b:no:all c:no:all a:added:leg1",
         "a:base a:leg2|b:base b:leg1 b:leg2|c:base c:leg1 c:leg2|a:leg1", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        conflicts->notices.clear();
        ASSERT_EQ(qv::ok, merge(row.base, row.leg1, row.leg2, trackable));
        EXPECT_EQ(row.merged, merged());
        EXPECT_EQ(row.notices, conflicts->notices);
        // Which version each source is, by object.
        std::string sources;
        for (const BlobSPtr& value : orvek::SequencePartial::downcast(result)->values()) {
            // Checks the type before the downcast, since a basic merge would give another class of
            // item here.
            ASSERT_EQ(orvek::SourcesMergedBlobPartial::staticInprocId(), value->runtimeInprocId());
            const orvek::SourcesMergedBlobSPtr item = orvek::SourcesMergedBlobPartial::downcast(value);
            // The first source doubles as the item's own blob, so it is the base's object wherever
            // the base has the item.
            EXPECT_EQ(item->sources().front(), item->blob());
            std::string text;
            for (const BlobSPtr& source : item->sources()) {
                const SequenceSPtr versions[] = {b, l1, l2};
                const char* roles[] = {"base", "leg1", "leg2"};
                // The role is found by looking for the same object in each version, which works
                // because the three versions share no objects. A source that belongs to none of
                // them stays "?" and fails the comparison.
                std::string role = "?";
                for (int v = 0; v < 3; ++v)
                    if (std::find(versions[v]->values().begin(), versions[v]->values().end(), source) !=
                        versions[v]->values().end())
                        role = roles[v];
                text += (text.empty() ? "" : " ") + items.name(source) + ":" + role;
            }
            sources += (sources.empty() ? "" : "|") + text;
        }
        EXPECT_EQ(row.sources, sources);
        // The base has this property, but the merged sequence must not take it over.
        EXPECT_FALSE(orvek::SequencePartial::downcast(result)->properties().has(
            orvek::SequencePartial::EProperties::trackable()));
    }
}

// An item one leg removed comes back, beside the removal and as a conflict,
// when the other leg kept it but changed its companion (the blob in its
// metadata): that leg's version as its addition. Equal companions, or none
// on either side, leave the removal alone, and so does a removing leg that
// put another item in its place (a replacement, not a removal).
TEST_F(SequenceMergeTest, TrackableRemovalMeetsAChangedCompanionAsAConflict) {
    SequenceShape trackable;
    trackable.trackable = true;
    // Zero stands for "no companion" and gives a null blob. Each call makes a new object, so two
    // companions with checksum 7 are equal without being the same, which the row "equal, other
    // objects" needs.
    const auto companion = [](std::uint64_t crc) {
        return crc ? orvek::BlobPartial::Builder().set_crc(crc).finalize() : BlobSPtr();
    };
    // The first checksum alone makes two blobs the same item to the merge: the base's and the
    // keeping leg's blob both have 2 and still match when their companions differ.
    const auto item = [](std::uint64_t crc, const BlobSPtr& companion) {
        return orvek::BlobPartial::Builder().set_crc(crc).set_metaData(companion).finalize();
    };
    const struct {
        const char* name;
        std::uint64_t before; // the base's companion (0: none)
        std::uint64_t after;  // the keeping leg's (0: none)
        int removedBy;
        bool replaced; // the removing leg puts a new item in its place
        bool revived;
    } rows[] = {
        {"changed, leg 2 removes", 7, 8, 2, false, true},
        {"changed, leg 1 removes", 7, 8, 1, false, true},
        {"added by the keeping leg", 0, 8, 2, false, true},
        {"dropped by the keeping leg", 7, 0, 1, false, true},
        {"equal, other objects", 7, 7, 2, false, false},
        {"none on either side", 0, 0, 1, false, false},
        {"changed, leg 1 replaces", 7, 8, 1, true, false},
        {"changed, leg 2 replaces", 7, 8, 2, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        conflicts->notices.clear();
        const BlobSPtr a[] = {item(1, nullptr), item(1, nullptr), item(1, nullptr)};
        const BlobSPtr base = item(2, companion(row.before));
        const BlobSPtr kept = item(2, companion(row.after));
        SequenceShape shapes[3] = {trackable, trackable, trackable};
        shapes[0].source = orvek::ObjectPartial::ESourceId::base();
        shapes[1].source = orvek::ObjectPartial::ESourceId::leg1();
        shapes[2].source = orvek::ObjectPartial::ESourceId::leg2();
        // The leg that did not remove the item. Both numbers index versions and shapes, where 0 is
        // the base.
        const int keeper = row.removedBy == 1 ? 2 : 1;
        // Every version starts with the common item a, and the base alone has the second item so
        // far. The keeping leg gets its version next, and the removing leg stays at one item
        // unless the row asks for a replacement.
        std::vector<BlobSPtr> versions[3] = {{a[0], base}, {a[1]}, {a[2]}};
        versions[keeper].push_back(kept);
        if (row.replaced)
            versions[row.removedBy].push_back(item(3, nullptr));
        b = orvek_test::sequence(versions[0], shapes[0]);
        l1 = orvek_test::sequence(versions[1], shapes[1]);
        l2 = orvek_test::sequence(versions[2], shapes[2]);
        ASSERT_EQ(qv::ok, orvek::SequenceMerge::merge3way(subject, b, l1, l2, result));
        const std::vector<BlobSPtr>& values = orvek::SequencePartial::downcast(result)->values();
        // The entries are a and the removal, plus a third one that is either the revived version
        // or the item put in its place. No row has both.
        ASSERT_EQ(row.revived || row.replaced ? 3u : 2u, values.size());
        const orvek::SourcesMergedBlobSPtr removal = orvek::SourcesMergedBlobPartial::downcast(values[1]);
        // Lists the legs from 0, so leg numbers are lowered by one to index it.
        const orvek::EMergeSource removers[] = {orvek::EMergeSource::leg1(), orvek::EMergeSource::leg2()};
        EXPECT_EQ(orvek::EMergeAction::removed(), removal->detail().action());
        EXPECT_EQ(removers[row.removedBy - 1], removal->detail().source());
        EXPECT_EQ(row.revived, removal->detail().conflict());
        if (!row.revived) {
            // With nothing revived, the keeping leg's blob counts as a source of the removal, next
            // to the base's.
            EXPECT_EQ((std::vector<BlobSPtr>{base, kept}), removal->sources());
            EXPECT_TRUE(conflicts->notices.empty());
            if (row.replaced) {
                EXPECT_EQ(versions[row.removedBy].back(), orvek::MergedBlobPartial::downcast(values[2])->blob());
            }
            continue;
        }
        // The kept version is no source of the removal, so its part is not dropped.
        EXPECT_EQ(std::vector<BlobSPtr>{base}, removal->sources());
        const orvek::SourcesMergedBlobSPtr back = orvek::SourcesMergedBlobPartial::downcast(values[2]);
        EXPECT_EQ(orvek::EMergeAction::added(), back->detail().action());
        EXPECT_EQ(removers[keeper - 1], back->detail().source());
        EXPECT_TRUE(back->detail().conflict());
        EXPECT_EQ(kept, back->blob());
        EXPECT_EQ(std::vector<BlobSPtr>{kept}, back->sources());
        // The removal at index 1 and the revived item at index 2 form one conflict out of 3
        // entries.
        EXPECT_EQ(std::vector<std::string>{"1-2/3"}, conflicts->notices);
    }
}

// Which merge ran is read from the class of the first merged item. The settings are swapped
// between base and legs in the two calls, so a merge that looked at a leg would fail one of them.
TEST_F(SequenceMergeTest, TheBaseAloneChoosesTheMerge) {
    SequenceShape plain, trackable;
    trackable.trackable = true;
    trackable.ranges = {{0, 1}};
    // A trackable base ignores ranges and gives source-tracking items.
    ASSERT_EQ(qv::ok, merge("a b", "a b", "a b", trackable, plain, plain));
    EXPECT_EQ(orvek::SourcesMergedBlobPartial::staticInprocId(),
              orvek::SequencePartial::downcast(result)->values()[0]->runtimeInprocId());
    // A plain base is merged by the basic merge whatever the legs carry.
    ASSERT_EQ(qv::ok, merge("a b", "a b", "a b", plain, trackable, trackable));
    EXPECT_EQ(orvek::MergedBlobPartial::staticInprocId(),
              orvek::SequencePartial::downcast(result)->values()[0]->runtimeInprocId());
}

// Leg 1 has no item in common with the base, so their diff is as long as it can be for eight items
// each. There is no outer merge to fall back here, so qv::unable reaches the caller.
TEST_F(SequenceMergeTest, ADiffAtTheLimitEndsTheMergeWithUnable) {
    MergeLimitGuard guard(50);
    EXPECT_EQ(qv::unable, merge("a b c d e f g h", "s t u v w x y z", "a b c d e f g h"));
    // Kept and not just tested, because its location stack is examined next; fetching it also
    // satisfies the teardown.
    const qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_NE(std::string::npos, report->locationStack().find("sequence_merge.cpp"));
    EXPECT_FALSE(result);
}

// The lines of a text, each ended by a line feed.
std::string textOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// Bases of a tiny alphabet (blank lines, braces, dashes, x), so with runs of
// equal lines, and one edit in each leg (a line replaced, inserted or
// removed) three lines or more apart from the other's: wherever git's
// merge-file gives both edits applied to the base without a conflict, the
// merge of the lines gives the same lines without a conflict. The inputs
// are drawn at run time; a failure names the seed, which
// DOVETEL_TEST_SEED replays.
TEST_F(SequenceMergeTest, EditsApartInRunsOfEqualLinesMergeAsBothEditsApplied) {
    namespace fs = boost::filesystem;
    if (std::system("git --version > /dev/null 2>&1") != 0) {
        // With CI set to "true" a missing git fails the test, so the comparison cannot drop out
        // unnoticed there; elsewhere the test is skipped.
        const char* const ci = std::getenv("CI");
        if (ci && std::strcmp(ci, "true") == 0)
            FAIL() << "no git: scripts/install-deps.sh installs it";
        GTEST_SKIP() << "no git: scripts/install-deps.sh installs it";
    }
    const char* const given = std::getenv("DOVETEL_TEST_SEED");
    // A given value that does not start with a number reads as 0. The same seed draws the same
    // cases with the same standard library; how the distribution maps the random numbers is left
    // to the library.
    const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (DOVETEL_TEST_SEED replays it)");
    std::mt19937 random(seed);
    // Gives 0 to n - 1. It needs n of at least 1, because n - 1 wraps around for 0.
    const auto below = [&random](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };

    const fs::path folder = fs::temp_directory_path() / fs::unique_path("sequence-merge-%%%%-%%%%-%%%%");
    ASSERT_TRUE(fs::create_directories(folder));
    // Deletes the folder on every way out of the test, including a failed ASSERT. The overload
    // with an error code is used so that a failing removal does not throw from the destructor.
    const struct Removal {
        fs::path folder;
        ~Removal() {
            boost::system::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } removal{folder};
    const auto write = [&folder](const char* name, const std::vector<std::string>& lines) {
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before git reads it. Binary mode keeps the line feeds as they are.
        std::ofstream((folder / name).string(), std::ios::binary) << textOf(lines);
    };
    const std::vector<std::string> alphabet = {"", "}", "-", "x"};
    enum Edit { replace, insert, remove };
    // Takes the lines by value, so the caller's list stays as it was and one base serves both
    // legs. An insertion goes before the line at the index, and the line argument is unused for a
    // removal.
    const auto edit = [](std::vector<std::string> lines, Edit kind, std::size_t at, const std::string& line) {
        if (kind == replace)
            lines[at] = line;
        else if (kind == insert)
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), line);
        else
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
        return lines;
    };

    int compared = 0;
    // Ends at 200 compared cases, at 2000 draws or at the first failure, whichever comes first.
    // Draws that are skipped below count towards the 2000 alone.
    for (int drawn = 0; drawn < 2000 && compared < 200 && !HasFailure(); ++drawn) {
        // Gives 6 to 24 lines.
        const std::size_t size = 6 + below(19);
        // The base draws from the first 1 to 3 entries of the alphabet. With 1 every line is
        // blank, the longest run of equal lines there can be.
        const std::size_t letters = 1 + below(3);
        std::vector<std::string> base;
        for (std::size_t i = 0; i < size; ++i)
            base.push_back(alphabet[below(letters)]);
        const std::size_t at1 = below(size), at2 = below(size);
        // The larger index comes first in the subtraction because the type is unsigned: 2 - 5
        // would wrap to a huge number and pass as far apart.
        if ((at1 > at2 ? at1 - at2 : at2 - at1) < 3)
            continue;
        const Edit kind1 = static_cast<Edit>(below(3)), kind2 = static_cast<Edit>(below(3));
        // Seven times in ten the line is a marker found nowhere in the base. Otherwise it comes
        // from the alphabet and may lengthen a run, or equal the line it replaces, so that the leg
        // changes nothing.
        const std::string line1 = below(10) < 7 ? "one" : alphabet[below(alphabet.size())];
        const std::string line2 = below(10) < 7 ? "two" : alphabet[below(alphabet.size())];
        const std::vector<std::string> leg1 = edit(base, kind1, at1, line1), leg2 = edit(base, kind2, at2, line2);
        // The later place first, so that the earlier one keeps its index.
        const std::vector<std::string> both =
            at1 > at2 ? edit(leg1, kind2, at2, line2) : edit(leg2, kind1, at1, line1);

        write("base", base);
        write("leg1", leg1);
        write("leg2", leg2);
        // The -p option sends the merge to standard output, so the file leg1 is not overwritten.
        // The arguments are one leg, the base, then the other leg.
        const std::string command = "cd '" + folder.string() + "' && git merge-file -p leg1 base leg2 > git 2> /dev/null";
        const int status = std::system(command.c_str());
        std::ifstream in((folder / "git").string(), std::ios::binary);
        std::stringstream gitResult;
        gitResult << in.rdbuf();
        // An exit status of 0 means git found no conflict. Its text must also equal both edits
        // applied, since in runs of equal lines a clean merge may still place an edit elsewhere;
        // such a draw proves nothing here and is dropped.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || gitResult.str() != textOf(both))
            continue;
        ++compared;

        // As lines, diffed by numbers as a text file's, and as blobs, by their comparison.
        for (const Items::Kind kind : {Items::lines, Items::blobs}) {
            // Has to be set before the sequences are built, as it decides what items() makes of a
            // line.
            items.kind = kind;
            // Builds the sequence from single lines and not through merge(), whose space-separated
            // text has no way to write a blank line.
            const auto sequenceOf = [this](const std::vector<std::string>& lines,
                                           const orvek::ObjectPartial::ESourceId& source) {
                std::vector<BlobSPtr> values;
                for (const std::string& line : lines)
                    values.push_back(items(line));
                SequenceShape shape;
                shape.source = source;
                return orvek_test::sequence(values, shape);
            };
            b = sequenceOf(base, orvek::ObjectPartial::ESourceId::base());
            l1 = sequenceOf(leg1, orvek::ObjectPartial::ESourceId::leg1());
            l2 = sequenceOf(leg2, orvek::ObjectPartial::ESourceId::leg2());
            // Done by hand here because this path does not go through merge(), which resets the
            // result itself.
            conflicts->notices.clear();
            result.reset();
            ASSERT_EQ(qv::ok, orvek::SequenceMerge::merge3way(subject, b, l1, l2, result));
            std::vector<std::string> kept;
            for (const BlobSPtr& value : orvek::SequencePartial::downcast(result)->values()) {
                const orvek::MergedBlobSPtr item = orvek::MergedBlobPartial::downcast(value);
                if (item->detail().action() != orvek::EMergeAction::removed())
                    kept.push_back(items.name(item->blob()));
            }
            if (kept != both || !conflicts->notices.empty()) {
                // Brackets make blank lines visible and countable: {"", "}"} prints as "[][}]".
                const auto shown = [](const std::vector<std::string>& lines) {
                    std::string text;
                    for (const std::string& line : lines)
                        text += "[" + line + "]";
                    return text;
                };
                ADD_FAILURE() << (kind == Items::lines ? "as lines" : "as blobs") << "\nbase     " << shown(base)
                              << "\nleg 1    " << shown(leg1) << "\nleg 2    " << shown(leg2) << "\nmerged   "
                              << shown(kept) << " with " << conflicts->notices.size() << " conflicts\nexpected "
                              << shown(both);
                // Leaves the loop over the kinds; the recorded failure then ends the outer loop
                // through HasFailure(), so one case is printed and not hundreds.
                break;
            }
        }
    }
    // At least 101 cases must have been compared, so the test cannot pass by skipping nearly
    // everything. After a failure the count says nothing, because the loop stopped early.
    if (!HasFailure()) {
        EXPECT_LT(100, compared) << "too few cases that git merges as both edits";
    }
}

} // namespace sequence_merge_test
