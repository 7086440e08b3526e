/*
 * The tests build small sequences from space-separated item names, copy or merge them, and read
 * the result back as one line of names, actions and sources. The fixture gives each test its own
 * item source and merge subject, and after the test it demands that no error report is pending. A
 * test that provokes a failure must therefore take the report with qv::handleError before it ends.
 * One result pointer often serves several merges in a row, so the order of calls and checks
 * matters.
 */
#include "orvek/object/sequence.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/tests/sequence_support.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/sub_sequence.h"
#include "orvek/results/sources_merged_blob.h"
#include "orvek/system/tests/engine_environment.h"

#include <gtest/gtest.h>

namespace sequence_test {

using orvek::BlobSPtr;
using orvek::ObjectPartial;
using orvek::ObjectSPtr;
using orvek::SequenceSPtr;
using orvek_test::Items;
using orvek_test::SequenceShape;

class SequenceTest : public ::testing::Test {
protected:
    // The error tests get true from handleError right after a failure, and this check still
    // expects false afterwards, so the call also takes the report away.
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }

    // The `source` argument overwrites whatever source the shape carries. The shape is taken by
    // value, so one shape can serve several calls.
    SequenceSPtr make(const std::string& names, ObjectPartial::ESourceId source, SequenceShape shape = SequenceShape()) {
        shape.source = source;
        return orvek_test::sequence(items.list(names), shape);
    }

    // All sequences of a test draw their items from this object, which also turns merge results
    // back into names.
    Items items;
    orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
};

// Each optional part of the shape is filled in, so that a part lost in the copy shows up as a
// difference.
TEST_F(SequenceTest, AnEmptyCopyKeepsEverythingButTheItemsAndTheRanges) {
    SequenceShape shape;
    shape.trackable = true;
    shape.ranges = {{0, 2}};
    shape.descriptor = orvek::DescriptorFactory::create("body");
    shape.subsequenceDescriptor = orvek::DescriptorFactory::create("paragraphs");
    const SequenceSPtr original = make("a b c", ObjectPartial::ESourceId::leg2(), shape);
    const SequenceSPtr copy = original->emptyCopy();
    EXPECT_NE(original, copy);
    EXPECT_TRUE(copy->values().empty());
    // Ranges refer to item positions, and an empty copy has no positions left, so the range
    // manager must be null and not merely empty.
    EXPECT_FALSE(copy->rangeManager());
    EXPECT_EQ(ObjectPartial::ESourceId::leg2(), copy->source());
    // Shared pointers compare by address: the copy has to hold the very same descriptors, not
    // equal ones.
    EXPECT_EQ(shape.descriptor, copy->descriptor());
    EXPECT_EQ(shape.subsequenceDescriptor, copy->subsequenceDescriptor());
    EXPECT_TRUE(copy->properties().has(orvek::SequencePartial::EProperties::trackable()));
    EXPECT_EQ(3u, original->values().size()) << "the original is untouched";
    EXPECT_TRUE(original->rangeManager());
}

TEST_F(SequenceTest, MissingVersionsAreEmptyCopies) {
    const ObjectPartial::ESourceId base = ObjectPartial::ESourceId::base();
    const ObjectPartial::ESourceId leg1 = ObjectPartial::ESourceId::leg1();
    const ObjectPartial::ESourceId leg2 = ObjectPartial::ESourceId::leg2();
    SequenceShape ranged;
    ranged.ranges = {{0, 1}};
    ObjectSPtr out;

    // Two ways: the leg takes leg 1's place, so leg 2 removed every item.
    ASSERT_EQ(qv::ok, make("a b", base)->merge2way(subject, make("a b c", leg2), out));
    // Items a and b are in the base and the leg but not in the empty leg 2, hence removed by leg2.
    // Item c is only in the leg and reads leg1, although its sequence was made with leg2 as
    // source.
    EXPECT_EQ("a:removed:leg2! b:removed:leg2! c:added:leg1!", items.merged(out));

    // Twins: the base had nothing, so even the common item is an addition.
    ASSERT_EQ(qv::ok, make("a b", leg1)->mergeTwins(subject, make("a c", leg2), out));
    // Item a is in both legs and is credited to `legs`; b and c are each in one leg and carry that
    // leg's name.
    EXPECT_EQ("a:added:legs! b:added:leg1! c:added:leg2!", items.merged(out));

    // Single: the sequence takes the place of its own source.
    ASSERT_EQ(qv::ok, make("a b", leg2)->mergeSingle(subject, out));
    EXPECT_EQ("a:added:leg2 b:added:leg2", items.merged(out));
    ASSERT_EQ(qv::ok, make("a b", base)->mergeSingle(subject, out));
    // With only the base present both legs are empty, so each item counts as removed by both.
    EXPECT_EQ("a:removed:legs b:removed:legs", items.merged(out));
    // The merger source is neither base nor leg, which leaves three empty inputs and a result
    // without items.
    ASSERT_EQ(qv::ok, make("a b", ObjectPartial::ESourceId::merger())->mergeSingle(subject, out));
    EXPECT_EQ("", items.merged(out)) << "a source that is no input fills no place";

    // The empty copies carry no ranges, so a ranged sequence merges alone.
    ASSERT_EQ(qv::ok, make("a b c", base, ranged)->merge2way(subject, make("a b", leg1, ranged), out));
    // Items a and b are missing only from the empty leg 2; c is missing from leg 1 as well, so its
    // removal belongs to both legs.
    EXPECT_EQ("a:removed:leg2! b:removed:leg2! c:removed:legs!", items.merged(out));
}

// Only leg 1 is trackable here: one trackable side is enough to choose the trackable merge.
TEST_F(SequenceTest, TwinsOfATrackableLegRunTheTrackableMerge) {
    SequenceShape trackable;
    trackable.trackable = true;
    ObjectSPtr out;
    ASSERT_EQ(qv::ok, make("a", ObjectPartial::ESourceId::leg1(), trackable)
                          ->mergeTwins(subject, make("a", ObjectPartial::ESourceId::leg2()), out));
    const SequenceSPtr merged = orvek::SequencePartial::downcast(out);
    // This must be an ASSERT, because the next line reads the first item.
    ASSERT_EQ(1u, merged->values().size());
    // The type of the merged item reveals which merge ran, since the names alone would look the
    // same.
    EXPECT_EQ(orvek::SourcesMergedBlobPartial::staticInprocId(), merged->values()[0]->runtimeInprocId());
}

// With both ends included, the range 2 to 2 over a b c d holds exactly one item, c.
TEST_F(SequenceTest, ASubSequenceHoldsItsItemsBothIncludedAndIsNeverMergedByItself) {
    const SequenceSPtr whole = make("a b c d", ObjectPartial::ESourceId::leg1());
    const orvek::DescriptorSPtr descriptor = orvek::DescriptorFactory::create("paragraphs");
    const orvek::SubSequenceSPtr sub = orvek::SubSequence::Builder()
                                           .set_source(whole->source())
                                           .set_descriptor(descriptor)
                                           .set_sequence(whole)
                                           .set_fromIndex(2)
                                           .set_toIndex(2)
                                           .finalize();
    EXPECT_EQ("c", items.name(sub->sequence()->values()[sub->fromIndex()]));
    EXPECT_EQ(sub->fromIndex(), sub->toIndex());

    const ObjectSPtr clone(orvek::ObjectFactory::cloneObject(*sub));
    EXPECT_EQ(orvek::SubSequence::staticInprocId(), clone->runtimeInprocId());
    EXPECT_EQ(whole, orvek::SubSequence::downcast(clone)->sequence()) << "clones share the sequence";
    EXPECT_TRUE(orvek::ObjectFactory::isA(*sub, ObjectPartial::staticInprocId()));

    ObjectSPtr out;
    // Each of the four merges fails and leaves its own report. Taking it straight after the call
    // proves that this very call reported, and leaves nothing for TearDown to find.
    EXPECT_EQ(qv::notImplemented, sub->merge3way(subject, sub, sub, out));
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(qv::notImplemented, sub->merge2way(subject, sub, out));
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(qv::notImplemented, sub->mergeTwins(subject, sub, out));
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(qv::notImplemented, sub->mergeSingle(subject, out));
    EXPECT_TRUE(qv::handleError());
    // The same pointer went through all four failed calls, so none of them may have stored a
    // result.
    EXPECT_FALSE(out);
}

} // namespace sequence_test
