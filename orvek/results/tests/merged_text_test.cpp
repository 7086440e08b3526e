/*
 * Tests the results of word-level merging: merged text items, merged text styles and the styles
 * that carry a merge detail. The items are built from three segments of one paragraph, owned by
 * the fixture and shared between the merged objects, so many checks can compare pointers. The
 * style tests also cover calls that must fail; each of them takes the error report with
 * qv::handleError() before going on, because the teardown fails when one is still pending.
 */
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/object_factory.h"
#include "orvek/results/merge_detail_style.h"
#include "orvek/results/merged_text_item.h"
#include "orvek/results/merged_text_style.h"
#include "orvek/text/text_item_factory.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_mark.h"
#include "orvek/text/text_segment.h"

#include "core/error/qverror.h"

#include <gtest/gtest.h>

#include <memory>

namespace merged_text_test {

using orvek::EMergeAction;
using orvek::EMergeSource;
using orvek::MergeDetail;
using orvek::TextItemSPtr;

class MergedTextTest : public ::testing::Test {
protected:
    // handleError() hands out the pending report, so a null answer here means the test body raised
    // no error or has already taken it.
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }

    // In "base word" the ranges 0 to 4, 5 to 9 and 4 to 5, end excluded, give "base", "word" and
    // the space between. Members are initialised in declaration order, so the paragraph must stay
    // above the segments that segment() builds on it.
    const orvek::TextParagraphSPtr paragraph = orvek::TextParagraphPartial::Builder().set_text("base word").finalize();
    const TextItemSPtr baseItem = segment(0, 4);
    const TextItemSPtr leg1Item = segment(5, 9);
    const TextItemSPtr leg2Item = segment(4, 5);

    TextItemSPtr segment(std::size_t start, std::size_t end) const {
        return orvek::TextSegmentPartial::Builder().set_paragraph(paragraph).set_start(start).set_end(end).finalize();
    }
};

// Any of the three versions may be null, which stands for a version that lacks the item.
orvek::MergedTextItemSPtr merged(const TextItemSPtr& base, const TextItemSPtr& leg1, const TextItemSPtr& leg2,
                                 const MergeDetail& detail = MergeDetail()) {
    return orvek::MergedTextItemPartial::Builder()
        .set_base(base)
        .set_leg1(leg1)
        .set_leg2(leg2)
        .set_detail(detail)
        .finalize();
}

TEST_F(MergedTextTest, RepresentativeIsBaseThenLeg1ThenLeg2) {
    // The rows drop versions from the front: with base gone leg 1 is expected, with leg 1 gone too
    // leg 2, and with nothing set a null pointer.
    struct Case {
        const char* name;
        TextItemSPtr base, leg1, leg2, expected;
    } cases[] = {
        {"all three", baseItem, leg1Item, leg2Item, baseItem},
        {"base and leg 2", baseItem, nullptr, leg2Item, baseItem},
        {"legs only", nullptr, leg1Item, leg2Item, leg1Item},
        {"leg 2 only", nullptr, nullptr, leg2Item, leg2Item},
        {"none", nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Pointers are compared, so the very item that was put in must come back, not an equal
        // one.
        EXPECT_EQ(row.expected, merged(row.base, row.leg1, row.leg2)->representativeItem());
    }
}

TEST_F(MergedTextTest, DebugTextJoinsTheThreeVersions) {
    EXPECT_EQ("<null> // <null> // <null>", merged(nullptr, nullptr, nullptr)->stringValue());
    EXPECT_EQ("<null> // TextSegment: word // <null>", merged(nullptr, leg1Item, nullptr)->stringValue());
    // A segment prints as "TextSegment: " and its text; the single space held by leg 2 shows up as
    // "_".
    EXPECT_EQ("TextSegment: base // <null> // TextSegment: _", merged(baseItem, nullptr, leg2Item)->stringValue());
}

TEST_F(MergedTextTest, MergedItemsCompareByTypeOnly) {
    const auto added = MergeDetail().set_action(EMergeAction::added()).set_source(EMergeSource::leg1());
    // The two items have no version in common and carry different details, so only their type can
    // make them equal.
    const TextItemSPtr first = merged(baseItem, nullptr, nullptr);
    const TextItemSPtr second = merged(nullptr, leg1Item, leg2Item, added);
    bool equal = false;
    EXPECT_EQ(qv::ok, first->isEqual(second, equal));
    EXPECT_TRUE(equal);
    // Against a plain segment the answer is false, although `first` holds that very segment as its
    // base.
    EXPECT_EQ(qv::ok, first->isEqual(baseItem, equal));
    EXPECT_FALSE(equal);
    EXPECT_EQ(qv::ok, baseItem->isEqual(first, equal));
    EXPECT_FALSE(equal);
    EXPECT_FALSE(orvek::TextItem::Compare()(baseItem, first));
}

TEST_F(MergedTextTest, MergedItemIsARegisteredTextItem) {
    const orvek::InprocId id = orvek::MergedTextItemPartial::staticInprocId();
    EXPECT_TRUE(orvek::TextItemFactory::isParent(orvek::TextItemPartial::staticInprocId(), id));
    // A sibling type serves as the counterexample: merged items descend from the root text item,
    // not from the paragraph mark.
    EXPECT_FALSE(orvek::TextItemFactory::isParent(orvek::TextParagraphMarkPartial::staticInprocId(), id));

    // The conflict check flips the flag of results still in their builders.
    const auto added = MergeDetail().set_action(EMergeAction::added()).set_source(EMergeSource::leg2());
    orvek::MergedTextItemPartial::Builder open;
    open.set_leg2(leg2Item).set_detail(added);
    // The detail is changed in place, so the leg 2 source set just before must survive, as checked
    // after finalize.
    open.mutable_detail()->set_conflict(true);
    const orvek::MergedTextItemSPtr item = open.finalize();
    EXPECT_TRUE(item->detail().conflict());
    EXPECT_EQ(EMergeSource::leg2(), item->detail().source());
    EXPECT_FALSE(item->paragraph());

    // The copy is made through the root item's builder, which knows nothing of the merged fields.
    // It must still have the merged type and its detail, and share the same leg 2 pointer.
    const auto copy = orvek::MergedTextItemPartial::downcast(orvek::TextItemPartial::Builder(*item).finalize());
    EXPECT_EQ(id, copy->runtimeInprocId());
    EXPECT_EQ(leg2Item, copy->leg2());
    EXPECT_TRUE(copy->detail().conflict());

    // cloneItem returns a raw pointer that the caller owns, so it goes straight into a unique_ptr.
    std::unique_ptr<orvek::TextItem> owned(orvek::TextItemFactory::cloneItem(*item));
    EXPECT_EQ("<null> // <null> // TextSegment: _", owned->stringValue());
}

orvek::MergeDetailStyleSPtr detailStyle(const orvek::DescriptorSPtr& descriptor, const MergeDetail& detail) {
    return orvek::MergeDetailStylePartial::Builder().set_descriptor(descriptor).set_detail(detail).finalize();
}

TEST_F(MergedTextTest, DetailStylesCompareTheirDetailsOnly) {
    // Two separate create calls with one name supply the descriptors, so the first row can vary
    // the descriptor while the detail stays equal.
    const auto one = orvek::DescriptorFactory::create("merge detail style");
    const auto two = orvek::DescriptorFactory::create("merge detail style");
    const auto added = MergeDetail().set_action(EMergeAction::added()).set_source(EMergeSource::leg1());
    const orvek::MergeDetailStyleSPtr style = detailStyle(one, added);
    // The first row changes everything around the detail and expects true. The next three each
    // change one part of it, on a copy because the setters modify the object they are called on.
    // The last keeps descriptor and detail but uses another style type.
    struct Case {
        const char* name;
        orvek::ObjectSPtr other;
        bool equal;
    } cases[] = {
        {"same detail, other descriptor and source",
         orvek::MergeDetailStylePartial::Builder()
             .set_descriptor(two)
             .set_source(orvek::ObjectPartial::ESourceId::merger())
             .set_detail(added)
             .finalize(),
         true},
        {"conflict differs", detailStyle(one, MergeDetail(added).set_conflict(true)), false},
        {"source differs", detailStyle(one, MergeDetail(added).set_source(EMergeSource::leg2())), false},
        {"action differs", detailStyle(one, MergeDetail(added).set_action(EMergeAction::removed())), false},
        {"not a detail style",
         orvek::MergedTextStylePartial::Builder().set_descriptor(one).set_detail(added).finalize(), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Preset to the wrong answer, so a result that is not written cannot pass.
        bool equal = !row.equal;
        EXPECT_EQ(qv::ok, style->isEqual(row.other, equal));
        EXPECT_EQ(row.equal, equal);
    }

    // A null argument is an error, not "unequal": the code is qv::null and `equal` keeps the value
    // it had before the call.
    bool equal = true;
    EXPECT_EQ(qv::null, style->isEqual(orvek::ObjectSPtr(), equal));
    EXPECT_TRUE(equal);
    // Takes the report as well as checking it, which the teardown depends on.
    EXPECT_EQ(qv::null, qv::handleError()->code());

    // The static helper gives the same answer as isEqual: different descriptors, equal details, so
    // true.
    EXPECT_EQ(qv::ok, orvek::TextStyle::areEqual(style, detailStyle(two, added), equal));
    EXPECT_TRUE(equal);
}

TEST_F(MergedTextTest, EmptyDetailStyleKeepsTheDescriptor) {
    const auto descriptor = orvek::DescriptorFactory::create("merge detail style");
    // Every part of the detail is set away from its default, so the checks at the end prove that
    // the empty style was reset and not copied.
    const auto style = detailStyle(descriptor, MergeDetail()
                                                   .set_action(EMergeAction::added())
                                                   .set_source(EMergeSource::leg1())
                                                   .set_conflict(true));
    orvek::TextStyleSPtr empty;
    ASSERT_EQ(qv::ok, style->createEmpty(orvek::ObjectPartial::ESourceId::leg2(), empty));
    ASSERT_TRUE(orvek::ObjectFactory::isA(empty, orvek::MergeDetailStylePartial::staticInprocId()));
    // The empty style is a new object of the same type. It keeps the descriptor, while its source
    // is the one passed to createEmpty.
    EXPECT_NE(style, empty);
    EXPECT_EQ(descriptor, empty->descriptor());
    EXPECT_EQ(orvek::ObjectPartial::ESourceId::leg2(), empty->source());
    const MergeDetail& detail = orvek::MergeDetailStylePartial::downcast(empty)->detail();
    EXPECT_EQ(EMergeAction::no(), detail.action());
    EXPECT_EQ(EMergeSource(), detail.source());
    EXPECT_FALSE(detail.conflict());
}

TEST_F(MergedTextTest, MergedTextStyleKeepsTheBaseBehaviour) {
    const auto kind = orvek::DescriptorFactory::create("hyperlink");
    const auto kept = detailStyle(kind, MergeDetail());
    const auto detail = MergeDetail().set_source(EMergeSource::leg2());
    // The detail is assigned through the pointer from mutable_detail, replacing it whole, instead
    // of through set_detail.
    orvek::MergedTextStylePartial::Builder builder;
    builder.set_descriptor(kind).set_source(orvek::ObjectPartial::ESourceId::merger()).set_style(kept);
    *builder.mutable_detail() = detail;
    const orvek::MergedTextStyleSPtr style = builder.finalize();
    EXPECT_EQ(kept, style->style());
    EXPECT_EQ(EMergeSource::leg2(), style->detail().source());
    EXPECT_FALSE(style->exist_crc());
    EXPECT_TRUE(orvek::ObjectFactory::isParent(orvek::ObjectPartial::staticInprocId(), style->runtimeInprocId()));

    bool equal = false;
    // Even a style compared with itself answers qv::unable, so areEqual does not take a shortcut
    // for identical pointers.
    EXPECT_EQ(qv::unable, orvek::TextStyle::areEqual(style, style, equal));
    const qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    const std::string stack = report->locationStack();
    // The stack must name isEqual, where the error arose, before areEqual, which passed it on. A
    // missing areEqual would also satisfy this line, as find then returns npos, the largest value;
    // the next line rules that out.
    EXPECT_LT(stack.find("TextStyle::isEqual"), stack.find("TextStyle::areEqual"));
    EXPECT_NE(std::string::npos, stack.find("TextStyle::areEqual"));

    orvek::TextStyleSPtr empty;
    EXPECT_EQ(qv::unable, style->createEmpty(orvek::ObjectPartial::ESourceId::base(), empty));
    // A failed createEmpty leaves the output pointer null.
    EXPECT_FALSE(empty);
    EXPECT_EQ(qv::unable, qv::handleError()->code());

    orvek::ObjectSPtr merged;
    // The call fails with notImplemented even though the subject passed in is null.
    EXPECT_EQ(qv::notImplemented, style->mergeSingle(orvek::MergeObjectsSubjectSPtr(), merged));
    EXPECT_EQ(qv::notImplemented, qv::handleError()->code());
}

} // namespace merged_text_test
