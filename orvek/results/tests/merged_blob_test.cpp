/*
 * Tests merge details, merged blobs and the source-tracking variant: fields read back, dump text,
 * copying through builders, factory ancestry and equality. Objects are made with the builders, and
 * where both blob types must behave alike they run through the same checks. The fixture's teardown
 * fails a test that leaves an error report pending.
 */
#include "orvek/object/object_factory.h"
#include "orvek/results/merged_blob.h"
#include "orvek/results/sources_merged_blob.h"

#include "core/error/qverror.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace merged_blob_test {

using orvek::BlobSPtr;
using orvek::EMergeAction;
using orvek::EMergeSource;
using orvek::MergeDetail;

// The checksum is the one field set, so two calls with the same number give separate objects with
// the same content.
BlobSPtr blob(std::uint64_t crc) { return orvek::BlobPartial::Builder().set_crc(crc).finalize(); }

class MergedBlobTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }
};

// Every action, source and flag reads back as set, each apart from the
// others, and two details are equal only when all three are.
TEST_F(MergedBlobTest, ADetailKeepsEveryActionSourceAndFlag) {
    const EMergeAction actions[] = {EMergeAction::invalid(), EMergeAction::no(), EMergeAction::added(),
                                    EMergeAction::removed(), EMergeAction::submerge()};
    const EMergeSource sources[] = {EMergeSource(),         EMergeSource::all(),  EMergeSource::leg1(),
                                    EMergeSource::leg2(),   EMergeSource::legs(), EMergeSource::multiple()};
    EXPECT_EQ(EMergeAction::no(), MergeDetail().action());
    EXPECT_EQ(EMergeSource(), MergeDetail().source());
    EXPECT_FALSE(MergeDetail().conflict());
    // 5 actions, 6 sources and 2 flag values give 60 details, collected for the pairwise
    // comparison below.
    std::vector<MergeDetail> all;
    for (const EMergeAction& action : actions)
        for (const EMergeSource& source : sources)
            for (const bool conflict : {false, true}) {
                // Names the combination in a failure message, for instance "removed/leg1"; for the
                // unset source nothing follows the slash.
                SCOPED_TRACE(std::string(action.shortName()) + "/" + source.shortName());
                const MergeDetail detail = MergeDetail().set_action(action).set_source(source).set_conflict(conflict);
                EXPECT_EQ(action, detail.action());
                EXPECT_EQ(source, detail.source());
                EXPECT_EQ(conflict, detail.conflict());
                all.push_back(detail);
            }
    // All 3600 ordered pairs are compared. The 60 details differ in at least one part, so equality
    // may hold only for i == j; a part left out of the comparison would make some other pair
    // equal.
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = 0; j < all.size(); ++j)
            EXPECT_EQ(i == j, all[i] == all[j]) << i << " " << j;
}

TEST_F(MergedBlobTest, DumpWritesSourceActionAndTheChosenBlob) {
    const BlobSPtr chosen = blob(7);
    std::ostringstream chosenDump;
    // The expected text comes from the blob's own dump, so the test does not depend on how a plain
    // blob is written.
    ASSERT_EQ(qv::ok, chosen->dump(chosenDump));

    const MergeDetail removedByLeg1 =
        MergeDetail().set_action(EMergeAction::removed()).set_source(EMergeSource::leg1());
    // Both types are held to one expected text. The second carries two sources, and any trace of
    // them in its dump would fail the comparison.
    const orvek::ObjectSPtr results[] = {
        orvek::MergedBlobPartial::Builder().set_detail(removedByLeg1).set_blob(chosen).finalize(),
        orvek::SourcesMergedBlobPartial::Builder()
            .set_detail(removedByLeg1)
            .set_blob(chosen)
            .set_sources({blob(1), blob(2)})
            .finalize(),
    };
    for (const orvek::ObjectSPtr& result : results) {
        std::ostringstream out;
        EXPECT_EQ(qv::ok, result->dump(out));
        EXPECT_EQ("Source: leg1\nAction: removed\n" + chosenDump.str(), out.str());
    }

    // With nothing set, source value 0 gives an empty name after "Source: ", the default action
    // reads "no", and the null blob becomes "<null>".
    std::ostringstream out;
    EXPECT_EQ(qv::ok, orvek::MergedBlobPartial::Builder().finalize()->dump(out));
    EXPECT_EQ("Source: \nAction: no\n<null>\n", out.str());
}

TEST_F(MergedBlobTest, BuilderFromAResultKeepsTheDerivedTypeAndFields) {
    orvek::SourcesMergedBlobPartial::Builder open;
    const BlobSPtr chosen = blob(3);
    open.set_blob(chosen).set_crc(3).set_sources({chosen, blob(3)});
    open.mutable_detail()->set_action(EMergeAction::added()).set_source(EMergeSource::legs());

    // Started on a result still in its builder, as the sequence merge does.
    orvek::MergedBlobPartial::Builder copy(open.build());
    // Only the flag is changed on the copy; action and source have to come over from the open
    // result.
    copy.mutable_detail()->set_conflict(true);
    const orvek::MergedBlobSPtr built = copy.finalize();
    // The builder is one for MergedBlob, yet the copy must still be a SourcesMergedBlob. ASSERT
    // stops the test here, since the downcast below relies on it.
    ASSERT_TRUE(orvek::ObjectFactory::isA(built, orvek::SourcesMergedBlobPartial::staticInprocId()));
    const auto sources = orvek::SourcesMergedBlobPartial::downcast(built);
    // This compares pointers: the copy shares the chosen blob with the open result instead of
    // cloning it.
    EXPECT_EQ(chosen, sources->blob());
    EXPECT_EQ(2u, sources->sources().size());
    EXPECT_EQ(EMergeAction::added(), sources->detail().action());
    EXPECT_EQ(EMergeSource::legs(), sources->detail().source());
    EXPECT_TRUE(sources->detail().conflict());
    EXPECT_TRUE(sources->exist_crc());

    // The open result itself is untouched by the copy.
    EXPECT_FALSE(open.build().detail().conflict());
}

TEST_F(MergedBlobTest, RegisteredWithTheirAncestors) {
    using orvek::ObjectFactory;
    const orvek::InprocId merged = orvek::MergedBlobPartial::staticInprocId();
    const orvek::InprocId sources = orvek::SourcesMergedBlobPartial::staticInprocId();
    EXPECT_TRUE(ObjectFactory::isParent(orvek::BlobPartial::staticInprocId(), merged));
    EXPECT_TRUE(ObjectFactory::isParent(orvek::ObjectPartial::staticInprocId(), merged));
    EXPECT_TRUE(ObjectFactory::isParent(merged, sources));
    EXPECT_TRUE(ObjectFactory::isParent(orvek::BlobPartial::staticInprocId(), sources));
    EXPECT_TRUE(ObjectFactory::isParent(orvek::ObjectPartial::staticInprocId(), sources));
    // Parenthood runs one way, from ancestor to descendant.
    EXPECT_FALSE(ObjectFactory::isParent(sources, merged));
}

TEST_F(MergedBlobTest, EqualityIsThatOfBlobsAndIgnoresTheDetail) {
    const auto added = MergeDetail().set_action(EMergeAction::added());
    const auto removed = MergeDetail().set_action(EMergeAction::removed()).set_conflict(true);
    // The last row has checksum 5 on both sides and still expects false: a merged blob and a
    // source-tracking one are not equal even then.
    struct Case {
        const char* name;
        BlobSPtr first, second;
        bool equal;
    } cases[] = {
        {"same checksum, different details",
         orvek::MergedBlobPartial::Builder().set_crc(5).set_detail(added).finalize(),
         orvek::MergedBlobPartial::Builder().set_crc(5).set_detail(removed).finalize(), true},
        {"different checksums", orvek::MergedBlobPartial::Builder().set_crc(5).finalize(),
         orvek::MergedBlobPartial::Builder().set_crc(6).finalize(), false},
        {"merged and source-tracking", orvek::MergedBlobPartial::Builder().set_crc(5).finalize(),
         orvek::SourcesMergedBlobPartial::Builder().set_crc(5).finalize(), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Starts at the opposite of the expected answer, so an isEqual that leaves it unwritten
        // fails the row.
        bool equal = !row.equal;
        EXPECT_EQ(qv::ok, row.first->isEqual(row.second, equal));
        EXPECT_EQ(row.equal, equal);
    }
}

} // namespace merged_blob_test
