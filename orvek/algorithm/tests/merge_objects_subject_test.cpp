/*
 * Exercises MergeObjectsSubject through its conflict, packing, preprocessing and notice calls,
 * with fakes as the observers. The fixture subscribes one recorder to each of three source
 * objects, so a test can see both what the subject returned and whom it told that a result is
 * prepared. The fakes are steered through fields: a test sets an answer or a failure code, calls
 * the subject, then reads the logged calls and arguments. A provoked failure leaves a report
 * behind, which the test must collect with qv::handleError() before TearDown looks for leftovers.
 */
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/tests/subject_fakes.h"
#include "orvek/object/data_binary.h"
#include "orvek/system/tests/engine_environment.h"

#include "core/thread_pool/thread_pool.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <functional>

namespace merge_objects_subject_test {

using orvek::ObjectSPtr;
using orvek_test::FakeMergeObjects;
using orvek_test::FakePolicy;
using orvek_test::PreparedRecorder;

// Each call finalizes a new object. The pointers are what the tests compare, so two results with
// the same empty content can still be told apart.
ObjectSPtr object() { return orvek::ObjectPartial::Builder().finalize(); }

class SubjectTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running on objects whose notices nobody
    // records.
    void SetUp() override {
        base = object();
        leg1 = object();
        leg2 = object();
        ASSERT_EQ(qv::ok, base->subscribe(baseWatch));
        ASSERT_EQ(qv::ok, leg1->subscribe(leg1Watch));
        ASSERT_EQ(qv::ok, leg2->subscribe(leg2Watch));
    }
    // handleError() hands over the pending report and clears it, so whatever is still found here
    // was raised by a call whose test did not expect it.
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }

    orvek::MergeObjectsSubject subject;
    ObjectSPtr base, leg1, leg2;
    // The fixture owns the recorders, so they live as long as the test whichever way the objects
    // hold their subscribers.
    boost::shared_ptr<PreparedRecorder> baseWatch = boost::make_shared<PreparedRecorder>();
    boost::shared_ptr<PreparedRecorder> leg1Watch = boost::make_shared<PreparedRecorder>();
    boost::shared_ptr<PreparedRecorder> leg2Watch = boost::make_shared<PreparedRecorder>();
};

TEST_F(SubjectTest, WithoutObserversEveryConflictRequestFailsWithNotFound) {
    ObjectSPtr out;
    // The lambdas run later, in the loop, and share `out` by reference; it must stay declared
    // before them.
    const std::function<qv::ECode()> requests[] = {
        [&] { return subject.notifyCollision(base, leg1, leg2, out); },
        [&] { return subject.notifyMissingChange(base, leg1, out); },
        [&] { return subject.notifyEvilTwins(leg1, leg2, out); },
        [&] { return subject.notifyUnmergeableSingle(base, out); },
    };
    for (const auto& request : requests) {
        EXPECT_EQ(qv::notFound, request());
        // Collected inside the loop, so each request has to raise a report of its own; one check
        // after the loop would accept a single report for all four.
        EXPECT_TRUE(qv::handleError());
    }
    EXPECT_TRUE(baseWatch->prepared.empty());
}

// The blocks build on each other: they share both fakes, `decide` stays false from the second
// block on, and the logs are cleared by hand where needed. Reordering the blocks changes what they
// prove.
TEST_F(SubjectTest, PoliciesAreAskedFirst) {
    auto policy = boost::make_shared<FakePolicy>();
    auto project = boost::make_shared<FakeMergeObjects>();
    ASSERT_EQ(qv::ok, subject.subscribeMergePolicy(policy));
    ASSERT_EQ(qv::ok, subject.subscribeMergeObjects(project));
    // A repeated subscription is refused and also leaves a report, which has to be taken here so
    // that it does not surface in TearDown.
    EXPECT_EQ(qv::alreadyExists, subject.subscribeMergeObjects(project));
    EXPECT_TRUE(qv::handleError());
    const ObjectSPtr decided = object();
    const ObjectSPtr explained = object();
    // The two choices are different objects, so `out` shows which observer's answer was used.
    policy->choice = decided;
    project->choice = explained;

    {
        SCOPED_TRACE("a policy that decides");
        ObjectSPtr out;
        ASSERT_EQ(qv::ok, subject.notifyCollision(base, leg1, leg2, out));
        EXPECT_EQ(decided, out);
        EXPECT_TRUE(project->calls.empty());
        // Every source is told that the policy's result is prepared.
        for (auto* watch : {baseWatch.get(), leg1Watch.get(), leg2Watch.get()}) {
            ASSERT_EQ(1u, watch->prepared.size());
            EXPECT_EQ(decided, watch->prepared[0]);
        }
    }
    {
        SCOPED_TRACE("a policy that answers 100 without deciding");
        // The policy still succeeds, but its answer no longer counts as a decision, so the request
        // goes on to the project. The log needs no clearing, as the first block showed it empty.
        policy->decide = false;
        ObjectSPtr out;
        ASSERT_EQ(qv::ok, subject.notifyMissingChange(base, leg2, out));
        EXPECT_EQ(explained, out);
        EXPECT_EQ(std::vector<std::string>{"missingChange"}, project->calls);
        EXPECT_EQ((std::vector<ObjectSPtr>{base, leg2}), project->arguments);
    }
    {
        SCOPED_TRACE("a policy that is not interested");
        // qv::notInterested passes the request on without making it fail: the call returns ok and
        // no report has to be collected.
        policy->code = qv::notInterested;
        project->calls.clear();
        ObjectSPtr out;
        ASSERT_EQ(qv::ok, subject.notifyEvilTwins(leg1, leg2, out));
        EXPECT_EQ(explained, out);
        EXPECT_EQ(std::vector<std::string>{"evilTwins"}, project->calls);
    }
    {
        SCOPED_TRACE("a failing policy ends the request");
        // This code, unlike qv::notInterested, goes straight back to the caller. The project is
        // not asked and no result is announced.
        policy->code = qv::notInitialized;
        project->calls.clear();
        // The first block already announced a result to base, so the recorder must be emptied
        // before its silence means anything.
        baseWatch->prepared.clear();
        ObjectSPtr out;
        EXPECT_EQ(qv::notInitialized, subject.notifyCollision(base, leg1, leg2, out));
        EXPECT_TRUE(qv::handleError());
        EXPECT_TRUE(project->calls.empty());
        EXPECT_TRUE(baseWatch->prepared.empty());
    }
}

TEST_F(SubjectTest, ADiscontinueRetiresAPolicyForThatEventOnly) {
    auto policy = boost::make_shared<FakePolicy>();
    auto project = boost::make_shared<FakeMergeObjects>();
    ASSERT_EQ(qv::ok, subject.subscribeMergePolicy(policy));
    ASSERT_EQ(qv::ok, subject.subscribeMergeObjects(project));
    // Discontinuing is no failure. The first collision reaches the policy and then the project,
    // the second only the project: one logged call against two.
    policy->code = qv::discontinue;
    ObjectSPtr out;
    ASSERT_EQ(qv::ok, subject.notifyCollision(base, leg1, leg2, out));
    ASSERT_EQ(qv::ok, subject.notifyCollision(base, leg1, leg2, out));
    EXPECT_EQ(std::vector<std::string>{"collision"}, policy->calls);
    EXPECT_EQ((std::vector<std::string>{"collision", "collision"}), project->calls);
    // Still asked to pack.
    ASSERT_EQ(qv::ok, subject.notifyPackage(base, out));
    // The fake answers packing by its own `packCode`, not by `code`, so the policy takes part here
    // as if it had not discontinued.
    EXPECT_EQ((std::vector<std::string>{"collision", "package"}), policy->calls);
}

TEST_F(SubjectTest, PackingAsksThePoliciesFirstAndAlwaysEmptiesTheResult) {
    auto policy = boost::make_shared<FakePolicy>();
    auto project = boost::make_shared<FakeMergeObjects>();
    ASSERT_EQ(qv::ok, subject.subscribeMergePolicy(policy));
    ASSERT_EQ(qv::ok, subject.subscribeMergeObjects(project));
    const ObjectSPtr byPolicy = object();
    const ObjectSPtr byProject = object();
    project->packed = byProject;

    // With both fakes holding a packed object, the policy's wins and the project is not even
    // called.
    policy->packed = byPolicy;
    ObjectSPtr out;
    ASSERT_EQ(qv::ok, subject.notifyPackage(base, out));
    EXPECT_EQ(byPolicy, out);
    EXPECT_TRUE(project->calls.empty());

    // An empty result with a successful code means the policy leaves the packing to the next
    // observer.
    policy->packed.reset();
    ASSERT_EQ(qv::ok, subject.notifyPackage(base, out));
    EXPECT_EQ(byProject, out);

    // The project could still supply `byProject`, but a failing policy ends the packing before
    // that.
    policy->packCode = qv::unable;
    // Filled beforehand, so that finding it empty afterwards shows the subject resets the result
    // even when it fails.
    out = base;
    EXPECT_EQ(qv::unable, subject.notifyPackage(base, out));
    EXPECT_TRUE(qv::handleError());
    EXPECT_FALSE(out);
    // Packing tells nobody that anything is prepared.
    EXPECT_TRUE(baseWatch->prepared.empty());
}

// An empty pointer stands for a version that does not exist. With base and leg 2 only, resolve
// raises missingChange, gets `settled`, and then has it packed, so `out` is `packed`.
TEST_F(SubjectTest, ResolveChoosesTheCaseByTheVersionsPresent) {
    auto project = boost::make_shared<FakeMergeObjects>();
    ASSERT_EQ(qv::ok, subject.subscribeMergeObjects(project));
    const ObjectSPtr settled = object();
    const ObjectSPtr packed = object();
    project->choice = settled;
    project->packed = packed;
    const ObjectSPtr none;
    struct Row {
        const char* name;
        ObjectSPtr b, l1, l2;
        const char* event;
        std::vector<ObjectSPtr> arguments;
    } rows[] = {
        {"all three", base, leg1, leg2, "collision", {base, leg1, leg2}},
        {"base and leg 1", base, leg1, none, "missingChange", {base, leg1}},
        {"base and leg 2", base, none, leg2, "missingChange", {base, leg2}},
        {"base alone", base, none, none, "unmergeableSingle", {base}},
        {"legs", none, leg1, leg2, "evilTwins", {leg1, leg2}},
        {"leg 2 alone", none, none, leg2, "unmergeableSingle", {leg2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        project->calls.clear();
        ObjectSPtr out;
        ASSERT_EQ(qv::ok, subject.resolve(row.b, row.l1, row.l2, out));
        // The order matters: the conflict is settled first and its result is packed afterwards.
        EXPECT_EQ((std::vector<std::string>{row.event, "package"}), project->calls);
        EXPECT_EQ(packed, out);
    }
    project->calls.clear();
    // Starts non-empty to show that resolving nothing succeeds, clears the result and asks nobody,
    // not even for packing.
    ObjectSPtr out = base;
    ASSERT_EQ(qv::ok, subject.resolve(none, none, none, out));
    EXPECT_FALSE(out);
    EXPECT_TRUE(project->calls.empty());
}

// This notice goes to the subscribers of the source objects themselves, so it works with no
// observer on the subject. The empty leg 1 is passed over and the sources after it are still told.
TEST_F(SubjectTest, PreparedNoticesSkipEmptySources) {
    const ObjectSPtr result = object();
    ASSERT_EQ(qv::ok, subject.notifyPrepared(base, ObjectSPtr(), leg2, result));
    EXPECT_EQ(1u, baseWatch->prepared.size());
    EXPECT_TRUE(leg1Watch->prepared.empty());
    EXPECT_EQ(1u, leg2Watch->prepared.size());
}

TEST_F(SubjectTest, PreprocessBlob) {
    auto project = boost::make_shared<FakeMergeObjects>();
    ASSERT_EQ(qv::ok, subject.subscribeMergeObjects(project));
    const orvek::BlobSPtr plain = orvek::BlobPartial::Builder().finalize();
    // The properties are bit values, so the two are joined with OR on their raw values and wrapped
    // again.
    const orvek::BlobSPtr marked =
        orvek::BlobPartial::Builder()
            .set_properties(orvek::BlobPartial::EProperties(orvek::BlobPartial::EProperties::canonical().value() |
                                                            orvek::BlobPartial::EProperties::preprocess().value()))
            .finalize();
    const orvek::BlobSPtr replacement = orvek::BlobPartial::Builder().finalize();
    project->preprocessed = replacement;

    orvek::BlobSPtr out;
    ASSERT_EQ(qv::ok, subject.preprocessBlob(plain, out));
    EXPECT_EQ(plain, out);
    ASSERT_EQ(qv::ok, subject.preprocessBlob(orvek::BlobSPtr(), out));
    // `out` still held `plain` from the call before, so this shows that an empty input overwrites
    // the result.
    EXPECT_FALSE(out);
    ASSERT_EQ(qv::ok, subject.preprocessBlob(marked, out));
    EXPECT_EQ(replacement, out);
    // One logged argument for three calls: neither the unmarked blob nor the empty one reached the
    // observer.
    EXPECT_EQ(std::vector<ObjectSPtr>{marked}, project->arguments);

    std::vector<orvek::BlobSPtr> many;
    project->code = qv::unexpected;
    // The first blob needs no observer and is stored, the marked one fails, and the third is not
    // reached. What was finished before the failure stays in `many`.
    EXPECT_EQ(qv::unexpected, subject.preprocessBlobs({plain, marked, plain}, many));
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(std::vector<orvek::BlobSPtr>{plain}, many);
}

// Overrides the blob conflict notice alone; the other notices fall to the base class's own
// answers, which the last part of the test below relies on.
class ActivityCounter : public orvek::IActivityObserver {
public:
    qv::ECode onBlobConflict(std::size_t first, std::size_t second, const std::vector<orvek::BlobSPtr>&) override {
        seen.push_back(first);
        seen.push_back(second);
        return qv::ok;
    }
    // Both numbers of a notice are appended flat, so one notice adds two entries.
    std::vector<std::size_t> seen;
};

TEST_F(SubjectTest, ActivityNotices) {
    // Nobody listening is no failure.
    EXPECT_EQ(qv::ok, subject.notifyConflict(1, 2, std::vector<orvek::BlobSPtr>()));
    auto counter = boost::make_shared<ActivityCounter>();
    ASSERT_EQ(qv::ok, subject.subscribeActivity(counter));
    // Contrast with the conflict requests, which fail with qv::notFound when nobody is there to
    // answer: a notice needs no answer.
    EXPECT_EQ(qv::ok, subject.notifyConflict(3, 4, std::vector<orvek::BlobSPtr>()));
    EXPECT_EQ((std::vector<std::size_t>{3, 4}), counter->seen);
    // An observer without text-style notices answers qv::discontinue once and is retired.
    EXPECT_EQ(qv::ok, subject.notifyTextStyleConflict(5));
    // By now the observer is retired for this notice, and a notice without listeners still
    // succeeds.
    EXPECT_EQ(qv::ok, subject.notifyTextStyleConflict(6));
}

// The failing observer is subscribed first, so the entry in the second one's log proves that the
// dispatch went on past the failure.
TEST_F(SubjectTest, DroppedGoesToEveryObserverEvenAfterAFailure) {
    auto failing = boost::make_shared<FakeMergeObjects>();
    auto second = boost::make_shared<FakeMergeObjects>();
    failing->code = qv::unable;
    ASSERT_EQ(qv::ok, subject.subscribeMergeObjects(failing));
    ASSERT_EQ(qv::ok, subject.subscribeMergeObjects(second));
    // The observer's own code, qv::unable, is not passed on; the caller sees one general code for
    // the whole dispatch.
    EXPECT_EQ(qv::unknown, subject.notifyDropped(base));
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_NE(std::string::npos, report->messageStack().find("At least one of the observers failed on dispatch"));
    EXPECT_EQ(std::vector<std::string>{"drop"}, second->calls);
}

TEST_F(SubjectTest, ObserversAreHeldWeakly) {
    auto project = boost::make_shared<FakeMergeObjects>();
    ASSERT_EQ(qv::ok, subject.subscribeMergeObjects(project));
    // This drops the last owning pointer. The subscription does not keep the observer alive, so
    // the request ends as if nobody had subscribed.
    project.reset();
    ObjectSPtr out;
    EXPECT_EQ(qv::notFound, subject.notifyUnmergeableSingle(base, out));
    EXPECT_TRUE(qv::handleError());
}

} // namespace merge_objects_subject_test
