/*
 * Tests how blobs merge, through the objects' own merge operations and through BlobMerge directly.
 * In-memory blobs have readable bytes, while blobs on a nonexistent path make a needed comparison
 * fail, which reveals whether a case compares at all. Results are checked as pointers, to tell
 * which version was returned and not just its content. Each expected failure leaves a report that
 * the test must take with qv::handleError() before the fixture's teardown checks for leftovers.
 */
#include "orvek/algorithm/blob_merge.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/tests/subject_fakes.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/file_binary.h"
#include "orvek/system/tests/engine_environment.h"

#include "core/thread_pool/thread_pool.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace blob_merge_test {

using orvek::ObjectSPtr;

// Each call makes a new object, so two blobs with the same text are equal in content but differ as
// pointers.
ObjectSPtr bytes(const std::string& text) {
    return orvek::DataBinaryPartial::Builder().set_data(primitive::DataFactory::create(text)).finalize();
}

// A file binary whose file does not exist: any comparison that needs its
// bytes fails with qv::systemError.
ObjectSPtr unreadable(const char* name) {
    return orvek::FileBinaryPartial::Builder()
        .set_path(primitive::LocalPathFactory::create(std::string("/nonexistent/") + name))
        .finalize();
}

// Rebuilds the blob with the given value as its whole property set, not added to the old one;
// callers must pass every bit they want. 0 gives a blob that is not canonical.
ObjectSPtr withProperties(const ObjectSPtr& object, std::int64_t properties) {
    orvek::BlobPartial::Builder builder(*orvek::BlobPartial::downcast(object));
    builder.set_properties(orvek::BlobPartial::EProperties(properties));
    return builder.finalize();
}

class BlobMergeTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }
    // No project is subscribed at first, so a merge that needs one fails with qv::notFound until a
    // test subscribes its own.
    orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
};

TEST_F(BlobMergeTest, ThreeWayCases) {
    const ObjectSPtr a1 = bytes("a"), a2 = bytes("a"), a3 = bytes("a");
    const ObjectSPtr b = bytes("b"), c = bytes("c");
    struct Row {
        const char* name;
        ObjectSPtr base, leg1, leg2;
        // Holds several pointers where either of two equal legs is an acceptable answer.
        std::vector<ObjectSPtr> allowed;
    } rows[] = {
        {"base equals leg 1: leg 2 changed", a1, a2, b, {b}},
        {"base equals leg 2: leg 1 changed", a1, b, a2, {b}},
        {"legs equal, base differs", c, a1, a2, {a1}},
        {"all three equal: a leg, never the base", a1, a2, a3, {a2, a3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ObjectSPtr out;
        ASSERT_EQ(qv::ok, row.base->merge3way(subject, row.leg1, row.leg2, out));
        // The search compares pointers, so returning the base in the last row fails although its
        // bytes equal the legs'.
        EXPECT_NE(row.allowed.end(), std::find(row.allowed.begin(), row.allowed.end(), out));
    }
}

TEST_F(BlobMergeTest, AllThreeDifferentIsUnableAndLeavesTheResultAlone) {
    const ObjectSPtr kept = bytes("kept");
    // Set beforehand, so that a write to the result on the failing path would show in the last
    // check.
    ObjectSPtr out = kept;
    EXPECT_EQ(qv::unable, bytes("a")->merge3way(subject, bytes("b"), bytes("c"), out));
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    // The report carries no message here; its location alone tells where the merge gave up.
    EXPECT_EQ("", report->messageStack());
    EXPECT_NE(std::string::npos, report->locationStack().find("blob_merge.cpp"));
    EXPECT_EQ(kept, out);
}

TEST_F(BlobMergeTest, InputChecks) {
    const ObjectSPtr none;
    const std::int64_t preprocessOnly = orvek::BlobPartial::EProperties::preprocess().value();
    struct Row {
        const char* name;
        qv::ECode code;
        ObjectSPtr base, leg1, leg2;
    } rows[] = {
        {"missing base", qv::null, none, bytes("a"), bytes("a")},
        {"missing leg 2", qv::null, bytes("a"), bytes("a"), none},
        // Not canonical: refused before any comparison (which would fail with qv::systemError).
        {"leg 1 not canonical", qv::unable, unreadable("b"), withProperties(unreadable("l1"), 0), unreadable("l2")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ObjectSPtr out;
        // Called statically because a missing base has no object on which to call merge3way.
        EXPECT_EQ(row.code, orvek::BlobMerge::merge3way(subject, row.base, row.leg1, row.leg2, out));
        EXPECT_TRUE(qv::handleError());
        EXPECT_FALSE(out);
    }
    // A blob marked for preprocessing with nobody to preprocess it.
    ObjectSPtr out;
    // All three hold "a", yet the merge fails: the marked leg has to be preprocessed even though
    // its raw bytes equal the base's.
    EXPECT_EQ(qv::notFound, bytes("a")->merge3way(subject, withProperties(bytes("a"), preprocessOnly | 1),
                                                  bytes("a"), out));
    EXPECT_TRUE(qv::handleError());
}

TEST_F(BlobMergeTest, AFailedComparisonEndsTheMergeWithItsReport) {
    ObjectSPtr out;
    // No version can be read, so the outcome does not depend on which comparison runs or ends
    // first.
    EXPECT_EQ(qv::systemError, unreadable("b")->merge3way(subject, unreadable("l1"), unreadable("l2"), out));
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    // The location stack names both the place where reading failed and the merge that passed the
    // failure on.
    EXPECT_NE(std::string::npos, report->locationStack().find("file_binary.cpp"));
    EXPECT_NE(std::string::npos, report->locationStack().find("blob_merge.cpp"));
}

TEST_F(BlobMergeTest, PreprocessedVersionsAreComparedAndReturned) {
    auto project = boost::make_shared<orvek_test::FakeMergeObjects>();
    ASSERT_EQ(qv::ok, subject->subscribeMergeObjects(project));
    const ObjectSPtr replacement = bytes("b");
    project->preprocessed = replacement;
    // The raw text "anything" differs from the base, so a merge that skipped preprocessing would
    // return this object itself and fail the last check.
    const ObjectSPtr marked =
        withProperties(bytes("anything"), orvek::BlobPartial::EProperties::preprocess().value() | 1);
    ObjectSPtr out;
    // Leg 1's preprocessed form alone differs from the base: it is the result.
    ASSERT_EQ(qv::ok, bytes("a")->merge3way(subject, marked, bytes("a"), out));
    EXPECT_EQ(replacement, out);
}

TEST_F(BlobMergeTest, TwoWayTwinsAndSingle) {
    const ObjectSPtr base = bytes("a"), leg = bytes("b"), same = bytes("b");
    ObjectSPtr out;
    ASSERT_EQ(qv::ok, base->merge2way(subject, leg, out));
    EXPECT_EQ(leg, out);
    // No comparison: the bytes of these are never read.
    ASSERT_EQ(qv::ok, unreadable("b")->merge2way(subject, unreadable("l"), out));

    // Equal twins give the object the call was made on, not its partner.
    ASSERT_EQ(qv::ok, leg->mergeTwins(subject, same, out));
    EXPECT_EQ(leg, out);
    EXPECT_EQ(qv::unable, leg->mergeTwins(subject, base, out));
    EXPECT_TRUE(qv::handleError());
    // Unlike the two-way merge, twins must be compared, so unreadable bytes end the merge.
    EXPECT_EQ(qv::systemError, unreadable("l1")->mergeTwins(subject, unreadable("l2"), out));
    EXPECT_TRUE(qv::handleError());

    ASSERT_EQ(qv::ok, base->mergeSingle(subject, out));
    EXPECT_EQ(base, out);
    // A lone blob needs no comparison but must still be canonical.
    EXPECT_EQ(qv::unable, withProperties(bytes("x"), 0)->mergeSingle(subject, out));
    EXPECT_TRUE(qv::handleError());
}

// Merges started from pool tasks, each waiting on its own comparisons, with
// large values so that most comparisons are still running when the first
// equal answer ends the merge. Nothing may deadlock, and (under the
// sanitizers) no abandoned comparison may touch freed memory.
TEST_F(BlobMergeTest, ManyNestedMergesWithAbandonedComparisons) {
    // 1 << 20 is 1048576 bytes, and the changed copy differs in its last byte alone, so comparing
    // from the front finds no difference until the very end.
    const std::string big(1 << 20, 'x');
    std::string changed = big;
    changed.back() = 'y';
    const int merges = 24;
    // Sized once and never grown while merges run, because each of them writes its result into an
    // element of this vector.
    std::vector<ObjectSPtr> results(merges);
    std::vector<orvek::TaskFuture> done;
    for (int i = 0; i < merges; ++i) {
        const ObjectSPtr base = bytes(big);
        // Leg 1 is the base itself: that test answers at once.
        done.push_back(base->async_merge3way(subject, base, bytes(changed), results[i]));
    }
    // Polling up to a limit turns a deadlock into a failed assertion after 60 seconds, where a
    // plain wait would hang the test run.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool finished = false;
    while (!finished && std::chrono::steady_clock::now() < limit) {
        finished = std::all_of(done.begin(), done.end(), [](orvek::TaskFuture& f) { return f.is_ready(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(finished);
    for (int i = 0; i < merges; ++i) {
        EXPECT_EQ(qv::ok, tpool::waitForReport(done[i]));
        ASSERT_TRUE(results[i]);
        primitive::DataSPtr data;
        ASSERT_EQ(qv::ok, orvek::BinaryPartial::downcast(results[i])->obtainData(data));
        // A final 'y' proves that leg 2, the changed version, was returned and that its bytes are
        // still intact.
        EXPECT_EQ('y', data->bytes().back());
    }
    results.clear();
    done.clear();
}

} // namespace blob_merge_test
