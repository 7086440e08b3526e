/*
 * Checks how runs of item indexes are stored in a RangeManager and what SequenceMerge makes of
 * them when it prepares a sequence for merging. Runs are joined as they are added, each stored run
 * is then folded into one complex blob, and positions in the folded list can be mapped back to
 * item indexes. Preprocessing through a subject belongs to the same preparation, so one test
 * combines both and shows when the sequence's own vector is read instead of a copy. Results are
 * compared as text, with a folded blob written in brackets.
 */
#include "orvek/algorithm/range_manager.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/sequence_merge.h"
#include "orvek/algorithm/tests/sequence_support.h"
#include "orvek/algorithm/tests/subject_fakes.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/system/tests/engine_environment.h"

#include <gtest/gtest.h>

namespace range_manager_test {

using orvek::BlobSPtr;
using orvek_test::Items;
using orvek_test::SequenceShape;

// First and last index of a run, 0-based and both included: {2, 4} covers i2, i3 and i4.
typedef std::vector<std::pair<unsigned long, unsigned long>> Ranges;

// Copies the stored ranges into plain pairs, keeping the manager's order, so that a whole list can
// be compared at once.
Ranges read(const orvek::RangeManager& manager) {
    Ranges ranges;
    for (const orvek::RangeManager::Range& range : manager.ranges())
        ranges.emplace_back(range.lower(), range.upper());
    return ranges;
}

// A canonical blob with the `preprocess` property.
BlobSPtr askingToBePreprocessed() {
    return orvek::BlobPartial::Builder()
        .set_crc(7)
        .set_properties(orvek::BlobPartial::EProperties(orvek::BlobPartial::EProperties::canonical().value() |
                                                         orvek::BlobPartial::EProperties::preprocess().value()))
        .finalize();
}

class RangeTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }
    // Makes blobs from names and names from blobs, which lets a table state its expected lists as
    // text.
    Items items;
};

// Runs touch when they share an index: {2, 4} and {4, 7} become {2, 7}, while {2, 4} and {5, 7}
// stay apart although no item lies between them. Runs that store nothing, such as {3, 3} or {5,
// 2}, are still accepted with qv::ok.
TEST_F(RangeTest, AddRangeJoinsRunsThatOverlapOrTouchAndDropsEmptyOnes) {
    struct Row {
        const char* name;
        Ranges added;
        Ranges expected;
    } rows[] = {
        {"a run of one item or a reversed run stores nothing", {{3, 3}, {5, 2}}, {}},
        {"touching runs join", {{2, 4}, {4, 7}}, {{2, 7}}},
        {"a gap of one index keeps two runs", {{2, 4}, {5, 7}}, {{2, 4}, {5, 7}}},
        {"a run inside another adds nothing", {{2, 6}, {3, 4}}, {{2, 6}}},
        {"added out of order, read in order", {{5, 6}, {1, 2}}, {{1, 2}, {5, 6}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new manager for each row, since runs left from another row would join with the new
        // ones.
        orvek::RangeManager manager;
        for (const auto& range : row.added)
            EXPECT_EQ(qv::ok, manager.addRange(range.first, range.second));
        EXPECT_EQ(row.expected, read(manager));
    }
}

// Folding shortens the list: {1, 2} and {5, 6} turn eight items into six entries. Items outside
// the ranges keep their places between the folded ones.
TEST_F(RangeTest, FoldingReplacesEachRangeByOneComplexBlobFromItsFirstToItsLastItem) {
    const orvek::DescriptorSPtr internal = orvek::DescriptorFactory::create("internal");
    struct Row {
        const char* name;
        Ranges ranges;
        const char* folded;
    } rows[] = {
        {"no range manager", {}, "i0 i1 i2 i3 i4 i5 i6 i7"},
        {"only empty ranges", {{3, 3}}, "i0 i1 i2 i3 i4 i5 i6 i7"},
        {"one range", {{2, 4}}, "i0 i1 [i2 i3 i4] i5 i6 i7"},
        {"two ranges", {{1, 2}, {5, 6}}, "i0 [i1 i2] i3 i4 [i5 i6] i7"},
        {"a range from the first item", {{0, 1}}, "[i0 i1] i2 i3 i4 i5 i6 i7"},
        {"a range that ends at the last item", {{6, 7}}, "i0 i1 i2 i3 i4 i5 [i6 i7]"},
        {"every item", {{0, 7}}, "[i0 i1 i2 i3 i4 i5 i6 i7]"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SequenceShape shape;
        shape.ranges = row.ranges;
        const orvek::SequenceSPtr sequence =
            orvek_test::sequence(items.list("i0 i1 i2 i3 i4 i5 i6 i7"), shape);
        std::vector<BlobSPtr> folded;
        // Without a subject nothing is preprocessed, so the ranges alone account for any change in
        // the list.
        ASSERT_EQ(qv::ok, orvek::SequenceMerge::getRangeMergeVector(orvek::MergeObjectsSubjectSPtr(), sequence,
                                                                    internal, folded));
        EXPECT_EQ(row.folded, items.names(folded));
        for (const BlobSPtr& item : folded) {
            // Plain items pass through as they are; only the blobs made by folding must carry the
            // descriptor that was handed in and a checksum.
            if (item->runtimeInprocId() == orvek::ComplexBlobPartial::staticInprocId()) {
                EXPECT_EQ(internal, item->descriptor());
                EXPECT_TRUE(item->exist_crc()) << "checksummed from its members";
            }
        }
    }
}

// The items read in place are those a folded copy holds; a copy is made
// only when a range folds items or an item is preprocessed.
TEST_F(RangeTest, MergeItemsAreTheFoldedVectorsAndReadInPlaceWhenNothingChanges) {
    const orvek::DescriptorSPtr internal = orvek::DescriptorFactory::create("internal");
    const BlobSPtr asks = askingToBePreprocessed();
    // One subject serves all rows. It can change only an item that asks for it, so the rows
    // without `asks` are unaffected by its presence.
    const orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
    const auto document = boost::make_shared<orvek_test::FakeMergeObjects>();
    ASSERT_EQ(qv::ok, subject->subscribeMergeObjects(document));
    document->preprocessed = items("replacement");
    struct Row {
        const char* name;
        Ranges ranges;
        bool preprocessed;
        bool inPlace;
    } rows[] = {
        {"plain items", {}, false, true},
        {"only empty ranges", {{3, 3}}, false, true},
        {"a range", {{1, 2}}, false, false},
        {"an item to preprocess", {}, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SequenceShape shape;
        shape.ranges = row.ranges;
        std::vector<BlobSPtr> values = items.list("i0 i1 i2 i3");
        // i2 gives way to the blob that asks, which makes preprocessing the only reason for a copy
        // in that row.
        if (row.preprocessed)
            values[2] = asks;
        const orvek::SequenceSPtr sequence = orvek_test::sequence(values, shape);
        // `copy` starts with one empty entry, so finding it empty later shows that the call
        // cleared it and did not merely leave it alone.
        std::vector<BlobSPtr> folded, copy(1);
        // The call points this at the items to read. In the in-place case that is the sequence's
        // own vector, so the pointer must not outlive the sequence.
        const std::vector<BlobSPtr>* read = nullptr;
        ASSERT_EQ(qv::ok, orvek::SequenceMerge::getRangeMergeVector(subject, sequence, internal, folded));
        ASSERT_EQ(qv::ok, orvek::SequenceMerge::getRangeMergeItems(subject, sequence, internal, copy, read));
        ASSERT_TRUE(read);
        EXPECT_EQ(items.names(folded), items.names(*read));
        // Compares addresses, not contents: an equal copy would not count as reading in place.
        EXPECT_EQ(row.inPlace, read == &sequence->values());
        EXPECT_EQ(row.inPlace, copy.empty());
    }
}

TEST_F(RangeTest, FoldingARangePastTheLastItemIsUnexpectedAndReadsNothing) {
    // The last of the eight items has index 7. {6, 8} ends one past it, {8, 9} starts past it, and
    // {2, 100} starts inside but ends far beyond.
    for (const auto& range : Ranges{{6, 8}, {8, 9}, {2, 100}}) {
        SCOPED_TRACE(std::to_string(range.first) + "," + std::to_string(range.second));
        SequenceShape shape;
        // The valid range comes first, so the bad one has to be noticed even after a range that
        // could be folded.
        shape.ranges = {{0, 1}, range};
        const orvek::SequenceSPtr sequence =
            orvek_test::sequence(items.list("i0 i1 i2 i3 i4 i5 i6 i7"), shape);
        std::vector<BlobSPtr> folded;
        EXPECT_EQ(qv::unexpected, orvek::SequenceMerge::getRangeMergeVector(
                                      orvek::MergeObjectsSubjectSPtr(), sequence,
                                      orvek::DescriptorFactory::create("internal"), folded));
        // Taken into a variable because handleError() gives the report away; a second call would
        // not return it again.
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_NE(std::string::npos, report->messageStack().find("a range reaches past the last item"));
    }
}

// `from` becomes the first item of its folded entry and `to` the last. With {1, 2} and {5, 6} the
// folded list is i0 [i1 i2] i3 i4 [i5 i6] i7, so position 5 is the second range and gives 5 to 6,
// while 2 to 4 runs from i1 to i4 and gives 1 to 4.
TEST_F(RangeTest, UpdateRangeMapsFoldedPositionsToItemIndexes) {
    struct Row {
        const char* name;
        Ranges ranges;
        unsigned long from, to;         // 1-based folded positions
        unsigned long itemFrom, itemTo; // 0-based item indexes
    } rows[] = {
        {"no ranges: one less", {}, 3, 5, 2, 4},
        {"on the second folded range", {{1, 2}, {5, 6}}, 5, 5, 5, 6},
        {"from the first folded range to an item", {{1, 2}, {5, 6}}, 2, 4, 1, 4},
        {"before every range", {{1, 2}, {5, 6}}, 1, 1, 0, 0},
        {"after every range", {{1, 2}, {5, 6}}, 6, 6, 7, 7},
        {"across both ranges", {{1, 2}, {5, 6}}, 1, 6, 0, 7},
        {"a range that ends at the last item", {{6, 7}}, 7, 7, 6, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Stays empty for the row without ranges. The mapping then only turns 1-based positions
        // into 0-based indexes: 3 and 5 become 2 and 4.
        orvek::RangeManagerSPtr manager;
        if (!row.ranges.empty()) {
            manager = boost::make_shared<orvek::RangeManager>();
            for (const auto& range : row.ranges)
                ASSERT_EQ(qv::ok, manager->addRange(range.first, range.second));
        }
        // Both values are changed in place, so the call works on copies and the row keeps its
        // input.
        unsigned long from = row.from, to = row.to;
        orvek::SequenceMerge::updateRange(manager, from, to);
        EXPECT_EQ(row.itemFrom, from);
        EXPECT_EQ(row.itemTo, to);
    }
}

TEST_F(RangeTest, ItemsArePreprocessedOnlyWhenTheyAskAndASubjectIsGiven) {
    const BlobSPtr plain = items("plain");
    const BlobSPtr asks = askingToBePreprocessed();
    const BlobSPtr replacement = items("replacement");
    const orvek::SequenceSPtr sequence = orvek_test::sequence({plain, asks});

    std::vector<BlobSPtr> out;
    // With no subject even the item that asks comes back unchanged.
    ASSERT_EQ(qv::ok, orvek::SequenceMerge::getMergeVector(orvek::MergeObjectsSubjectSPtr(), sequence, out));
    EXPECT_EQ(sequence->values(), out);

    const orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
    const auto document = boost::make_shared<orvek_test::FakeMergeObjects>();
    ASSERT_EQ(qv::ok, subject->subscribeMergeObjects(document));
    document->preprocessed = replacement;
    // `out` still holds two items from the call above; two in the result, not four, shows that the
    // vector is replaced and not appended to.
    ASSERT_EQ(qv::ok, orvek::SequenceMerge::getMergeVector(subject, sequence, out));
    EXPECT_EQ((std::vector<BlobSPtr>{plain, replacement}), out);
    // A single logged call for two items: the plain one was not offered to the observer.
    EXPECT_EQ(std::vector<std::string>{"preprocess"}, document->calls);

    // A failing preprocessing passes up.
    document->code = qv::notFound;
    // The observer's code reaches the caller unchanged, together with a report.
    EXPECT_EQ(qv::notFound, orvek::SequenceMerge::getMergeVector(subject, sequence, out));
    EXPECT_TRUE(qv::handleError());
}

} // namespace range_manager_test
