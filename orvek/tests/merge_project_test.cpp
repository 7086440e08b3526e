/*
 * Runs a merge project over three scripted documents and checks the returned code, the output
 * object, the conflict count and the calls that each document logged. In a full run the documents
 * produce their objects on the pool, the base version merges with both legs, and the base document
 * makes the output. When a merge answers that it is unable, the policies are asked first; then the
 * project has the documents explain their versions, merges the explanations one level down and has
 * the result packed. Some tests call the project's handlers directly, without execute, to reach a
 * single step. Answers have to be scripted before the call that uses them, and a test that expects
 * a failure has to take its report before it ends.
 */
#include "orvek/merge_project.h"

#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/tests/subject_fakes.h"
#include "orvek/system/tests/engine_environment.h"
#include "orvek/tests/scripted.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <condition_variable>
#include <thread>
#include <vector>

namespace merge_project_test {

using orvek::ObjectSPtr;
using orvek_test::Answer;
using orvek_test::PreparedRecorder;
using orvek_test::ScriptedDocument;
using orvek_test::ScriptedObjectSPtr;
using orvek_test::Source;
using orvek_test::scripted;

// Compares whole entries, so looking for "explain b" does not match "explain bx".
bool contains(const std::vector<std::string>& log, const std::string& entry) {
    return std::find(log.begin(), log.end(), entry) != log.end();
}

class MergeProjectTest : public ::testing::Test {
protected:
    // Connects the documents to their top objects and to the project. One test calls it again by
    // hand after replacing those members, so it must work from whatever they currently hold.
    void SetUp() override {
        base->production.result = b;
        leg1->production.result = l1;
        leg2->production.result = l2;
        project->setBaseDocument(base);
        project->setLeg1Document(leg1);
        project->setLeg2Document(leg2);
    }
    // Fails a test that caused an error and did not take the report.
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }

    // The versions of one object as each document explains it.
    void explainAll(const ObjectSPtr& eb, const ObjectSPtr& e1, const ObjectSPtr& e2) {
        // Explanations are scripted per object. Passing a null version here still means success:
        // the document took the object and explained it into nothing, which is different from
        // declining it.
        base->explainAs(b, Answer{qv::ok, eb});
        leg1->explainAs(l1, Answer{qv::ok, e1});
        leg2->explainAs(l2, Answer{qv::ok, e2});
    }

    std::string outputOf(const orvek::OutputDocumentSPtr& output) {
        // The cast gives null both for a missing output and for one of another type, and both read
        // as "(no output)".
        auto* recorded = dynamic_cast<orvek_test::RecordedOutput*>(output.get());
        return recorded ? orvek_test::nameOf(recorded->merged) : "(no output)";
    }

    boost::shared_ptr<ScriptedDocument> base = boost::make_shared<ScriptedDocument>();
    boost::shared_ptr<ScriptedDocument> leg1 = boost::make_shared<ScriptedDocument>();
    boost::shared_ptr<ScriptedDocument> leg2 = boost::make_shared<ScriptedDocument>();
    // The sources matter: the handlers use them to find the document that an object belongs to.
    ScriptedObjectSPtr b = scripted("b", Source::base());
    ScriptedObjectSPtr l1 = scripted("l1", Source::leg1());
    ScriptedObjectSPtr l2 = scripted("l2", Source::leg2());
    boost::shared_ptr<orvek::MergeProject> project = boost::make_shared<orvek::MergeProject>();
};

TEST_F(MergeProjectTest, SettingDocumentsMarksTheirSourcesAndSharesTheDescriptorManager) {
    EXPECT_EQ(Source::base(), base->source());
    EXPECT_EQ(Source::leg1(), leg1->source());
    EXPECT_EQ(Source::leg2(), leg2->source());
    // Checked first because two null managers would also compare equal below.
    ASSERT_TRUE(base->descriptorManager());
    EXPECT_EQ(project->descriptorManager(), base->descriptorManager());
    EXPECT_EQ(project->descriptorManager(), leg2->descriptorManager());
}

TEST(MergeProject, AnUnsetDocumentGivesNullAndStartsNothing) {
    // Each round leaves out another document: 0 is the base, 1 is leg 1 and 2 is leg 2.
    for (int unset = 0; unset < 3; ++unset) {
        SCOPED_TRACE(unset);
        auto project = boost::make_shared<orvek::MergeProject>();
        std::vector<boost::shared_ptr<ScriptedDocument>> documents;
        for (int i = 0; i < 3; ++i)
            documents.push_back(boost::make_shared<ScriptedDocument>());
        if (unset != 0)
            project->setBaseDocument(documents[0]);
        if (unset != 1)
            project->setLeg1Document(documents[1]);
        if (unset != 2)
            project->setLeg2Document(documents[2]);
        orvek::OutputDocumentSPtr output;
        EXPECT_EQ(qv::null, project->execute(output));
        // Takes the report within the round, so that the next one starts without it.
        EXPECT_TRUE(qv::handleError());
        EXPECT_FALSE(output);
        // The two documents that were set must have an empty log as well, so the check for missing
        // documents comes before any production.
        for (auto& document : documents)
            EXPECT_TRUE(document->log().empty());
    }
}

TEST_F(MergeProjectTest, TheFirstFailedProductionWinsAfterAllHaveEnded) {
    // Written on a pool thread and read by the test, hence atomic.
    std::atomic<bool> legEnded{false};
    base->production.code = qv::notFound;
    leg1->duringProduction = [&] {
        // Keeps leg 1 busy while the other two productions fail, so that an execute that did not
        // wait for it would return with the flag still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        legEnded = true;
    };
    leg2->production.code = qv::unexpected;
    orvek::OutputDocumentSPtr output;
    // The base and leg 2 both fail, with different codes. The base's notFound is the one returned.
    EXPECT_EQ(qv::notFound, project->execute(output));
    EXPECT_TRUE(legEnded);
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    // The report belongs to the same failure as the returned code, not to leg 2's.
    EXPECT_EQ(qv::notFound, report->code());
    EXPECT_FALSE(output);
    // One failed production is enough to keep the top merge from being tried.
    EXPECT_EQ(0, b->merges.load());
}

// The productions are pool tasks that run side by side, not one after the
// other: each waits (a bounded while) until another one has started too.
TEST_F(MergeProjectTest, TheProductionsRunSideBySideOnThePool) {
    // Guards running and mostAtOnce. The count of productions on the calling thread is raised
    // before the lock is taken, so it is atomic instead.
    std::mutex mutex;
    std::condition_variable changed;
    int running = 0;
    int mostAtOnce = 0;
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> onCaller{0};
    auto overlap = [&] {
        if (std::this_thread::get_id() == caller)
            ++onCaller;
        std::unique_lock<std::mutex> lock(mutex);
        ++running;
        // The maximum does not fall again. A production that wakes late still sees 2, even if the
        // one it overlapped with has already left.
        mostAtOnce = std::max(mostAtOnce, running);
        changed.notify_all();
        // Waiting releases the lock, which lets another production enter and raise the count. If
        // they ran one after the other, each would give up after five seconds and the check below
        // would fail instead of the test hanging.
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return mostAtOnce >= 2; });
        --running;
    };
    base->duringProduction = overlap;
    leg1->duringProduction = overlap;
    leg2->duringProduction = overlap;
    // Gives the top merge an answer, so that execute can reach its end with ok.
    b->on3way = Answer{qv::ok, l1};
    orvek::OutputDocumentSPtr output;
    ASSERT_EQ(qv::ok, project->execute(output));
    // Two at once prove the overlap. The third may start later, for instance when the pool has
    // fewer free threads.
    EXPECT_GE(mostAtOnce, 2);
    EXPECT_EQ(0, onCaller.load());
}

TEST_F(MergeProjectTest, AMergeThatSucceedsTellsTheInputsAndMakesTheOutput) {
    // Subscribed to the base version, which learns through it which object the merge prepared.
    auto watch = boost::make_shared<PreparedRecorder>();
    ASSERT_EQ(qv::ok, b->subscribe(watch));
    b->on3way = Answer{qv::ok, l2};
    orvek::OutputDocumentSPtr output;
    ASSERT_EQ(qv::ok, project->execute(output));
    EXPECT_EQ("l2", outputOf(output));
    EXPECT_EQ(std::vector<ObjectSPtr>{l2}, watch->prepared);
    EXPECT_FALSE(project->hasConflicts());
    // The complete log of the base document: a merge that succeeds at the top level needs no
    // explanation and no packing.
    EXPECT_EQ((std::vector<std::string>{"getObject", "output l2"}), base->log());

    // The date of the run is the time execute started.
    boost::posix_time::ptime date;
    EXPECT_EQ(qv::ok, project->onNeedCurrentDate(date));
    // A default constructed ptime is not_a_date_time, which is special, so this fails if the
    // handler left the date untouched.
    EXPECT_FALSE(date.is_special());
}

// Documents store the date with a "Z": it is UTC, not the local time (here
// fourteen hours ahead of it).
TEST_F(MergeProjectTest, TheDateOfTheRunIsInUtc) {
    b->on3way = Answer{qv::ok, l2};
    const char* const zone = std::getenv("TZ");
    // Copied because setenv may invalidate the text that getenv returned. After this the pointer
    // serves just to tell a variable that was unset from one that was empty.
    const std::string saved = zone ? zone : "";
    // POSIX zone strings count westwards, so the minus sign puts local time fourteen hours ahead
    // of UTC.
    setenv("TZ", "XYZ-14", 1);
    tzset();
    // The two UTC readings enclose the run. A date taken from the local clock would lie about
    // fourteen hours after the second one and break the upper bound.
    const boost::posix_time::ptime before = boost::posix_time::microsec_clock::universal_time();
    orvek::OutputDocumentSPtr output;
    const qv::ECode code = project->execute(output);
    const boost::posix_time::ptime after = boost::posix_time::microsec_clock::universal_time();
    // The zone is put back before the first assertion, because a failing ASSERT returns at once
    // and would leave the changed zone to the tests that follow.
    if (zone)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_EQ(qv::ok, code);
    boost::posix_time::ptime date;
    EXPECT_EQ(qv::ok, project->onNeedCurrentDate(date));
    EXPECT_LE(before, date);
    EXPECT_LE(date, after);
}

// Memory that ran out passes up as a reject does: no policy settles it.
TEST_F(MergeProjectTest, ARejectOrExhaustedMemoryFromTheMergePassesUpAndMakesNoOutput) {
    for (const qv::ECode code : {qv::reject, qv::allocationFailed}) {
        SCOPED_TRACE(qv::codeName(code));
        // Logs, scripted answers and error state belong to these objects, so each code gets a new
        // set. Otherwise the exact log expected below would hold entries of the round before.
        base = boost::make_shared<ScriptedDocument>();
        leg1 = boost::make_shared<ScriptedDocument>();
        leg2 = boost::make_shared<ScriptedDocument>();
        b = scripted("b", Source::base());
        l1 = scripted("l1", Source::leg1());
        l2 = scripted("l2", Source::leg2());
        project = boost::make_shared<orvek::MergeProject>();
        // Called by hand because the new project has no documents yet, and executing it like that
        // would answer null instead of the code under test.
        SetUp();
        b->on3way = Answer{code, ObjectSPtr()};
        orvek::OutputDocumentSPtr output;
        EXPECT_EQ(code, project->execute(output));
        EXPECT_TRUE(qv::handleError());
        EXPECT_FALSE(output);
        EXPECT_FALSE(contains(base->log(), "explain b"));
        // The single entry shows that neither an explanation nor an output was asked for. An
        // answer of unable at this point would have started the collision handling instead.
        EXPECT_EQ(std::vector<std::string>{"getObject"}, base->log());
    }
}

TEST_F(MergeProjectTest, ACollisionIsOfferedToThePoliciesThenExplainedMergedAndPacked) {
    auto policy = boost::make_shared<orvek_test::FakePolicy>();
    policy->code = qv::notInterested;
    ASSERT_EQ(qv::ok, project->subject()->subscribeMergePolicy(policy));
    // One recorder watches the top base version and one the explained base version, so that the
    // notices of the two levels can be told apart.
    auto topWatch = boost::make_shared<PreparedRecorder>();
    auto explainedWatch = boost::make_shared<PreparedRecorder>();
    ASSERT_EQ(qv::ok, b->subscribe(topWatch));

    // These form the second level: eb, e1 and e2 are what the documents explain b, l1 and l2 as.
    const ScriptedObjectSPtr eb = scripted("eb", Source::base()), e1 = scripted("e1", Source::leg1()),
                             e2 = scripted("e2", Source::leg2());
    const ScriptedObjectSPtr merged = scripted("merged", Source::merger());
    const ScriptedObjectSPtr packed = scripted("packed", Source::merger());
    ASSERT_EQ(qv::ok, eb->subscribe(explainedWatch));
    // The top merge is unable, which makes it a collision, while the merge of the explained
    // versions succeeds. The path is b, then eb, then merged, then packed.
    b->on3way = Answer{qv::unable, ObjectSPtr()};
    eb->on3way = Answer{qv::ok, merged};
    explainAll(eb, e1, e2);
    // The base document is the one scripted to pack, and it also makes the output, so both steps
    // appear in its log.
    base->packAs(merged, packed);

    orvek::OutputDocumentSPtr output;
    ASSERT_EQ(qv::ok, project->execute(output));
    EXPECT_EQ("packed", outputOf(output));
    EXPECT_EQ((std::vector<std::string>{"collision", "package"}), policy->calls);
    // The order matters: the version is explained before the nested merge, and what goes into the
    // output is the packed object.
    EXPECT_EQ((std::vector<std::string>{"getObject", "explain b", "pack merged", "output packed"}), base->log());
    EXPECT_EQ((std::vector<std::string>{"getObject", "explain l1"}), leg1->log());
    // The explained versions learn of their merge; the top versions of the
    // settled collision, once, from the subject.
    EXPECT_EQ(std::vector<ObjectSPtr>{merged}, explainedWatch->prepared);
    // The recorder holds the merged object and not the packed one that reaches the output.
    EXPECT_EQ(std::vector<ObjectSPtr>{merged}, topWatch->prepared);
    EXPECT_FALSE(project->hasConflicts());
}

TEST_F(MergeProjectTest, ACollisionThatNoDocumentExplainsKeepsLeg1AndIsCounted) {
    auto policy = boost::make_shared<orvek_test::FakePolicy>();
    policy->code = qv::notInterested;
    ASSERT_EQ(qv::ok, project->subject()->subscribeMergePolicy(policy));
    // No explanation is scripted for b, l1 or l2, so the documents decline them and the handler
    // has nothing to merge one level down.
    b->on3way = Answer{qv::unable, ObjectSPtr()};
    orvek::OutputDocumentSPtr output;
    ASSERT_EQ(qv::ok, project->execute(output));
    EXPECT_EQ("l1", outputOf(output));
    EXPECT_TRUE(project->hasConflicts());
    // The conflict is counted although execute returned ok, so a caller has to ask the project for
    // conflicts and cannot rely on the code.
    EXPECT_EQ(1u, project->conflictCount());
    EXPECT_EQ((std::vector<std::string>{"collision", "package"}), policy->calls);
    // Kept whole, so never packed.
    EXPECT_FALSE(contains(base->log(), "pack l1"));
}

// Documents that take their versions and explain them into nothing say the
// object has no merged form: no result, nothing kept, no conflict.
TEST_F(MergeProjectTest, ACollisionExplainedIntoNothingHasNoResult) {
    explainAll(ObjectSPtr(), ObjectSPtr(), ObjectSPtr());
    // Starts out filled, to show that the handler clears it and does not merely leave it alone.
    ObjectSPtr out = l2;
    ASSERT_EQ(qv::ok, project->onCollision(b, l1, l2, out));
    EXPECT_FALSE(out);
    EXPECT_FALSE(project->hasConflicts());

    // One document that declines: the versions are kept whole as before.
    leg2->explainAs(l2, Answer{qv::notInterested, ObjectSPtr()});
    // The base and leg 1 still explain into nothing. Leg 2 declining is enough to change the
    // outcome from no result to leg 1's version.
    ASSERT_EQ(qv::ok, project->onCollision(b, l1, l2, out));
    EXPECT_EQ(l1, out);
    // The count goes from 0 to 1 here, which also shows that the first call added nothing.
    EXPECT_EQ(1u, project->conflictCount());
}

TEST_F(MergeProjectTest, AFailedNestedMergeIsResolvedOneLevelDown) {
    const ScriptedObjectSPtr eb = scripted("eb", Source::base()), e1 = scripted("e1", Source::leg1()),
                             e2 = scripted("e2", Source::leg2());
    // Both levels fail: b cannot merge and is explained as eb, which cannot merge either. The
    // handler then runs again for eb, e1 and e2, where no document has an explanation.
    b->on3way = Answer{qv::unable, ObjectSPtr()};
    eb->on3way = Answer{qv::unable, ObjectSPtr()};
    explainAll(eb, e1, e2);
    orvek::OutputDocumentSPtr output;
    ASSERT_EQ(qv::ok, project->execute(output));
    // Nobody explains the explained versions: leg 1's stays, one conflict.
    EXPECT_EQ("e1", outputOf(output));
    // One and not two, because the outer collision was settled by the result of the inner one. The
    // count rises where a version is kept whole.
    EXPECT_EQ(1u, project->conflictCount());
    EXPECT_TRUE(contains(base->log(), "explain eb"));
}

TEST_F(MergeProjectTest, ExplanationsThatDoNotFitTogether) {
    // In the first row leg 1 is explained while the base declines, which is impossible. In the
    // second the base and leg 1 are explained but leg 2 declines, so a version is missing and the
    // answer is null.
    struct Row {
        const char* name;
        bool explainBase, explainLeg1, explainLeg2;
        qv::ECode code;
    } rows[] = {
        {"a leg without its base", false, true, false, qv::impossible},
        {"the base without a leg", true, true, false, qv::null},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // These locals hide the fixture's members of the same names, so each row has documents
        // without explanations from the row before. The top objects b, l1 and l2 are shared by the
        // rows.
        auto project = boost::make_shared<orvek::MergeProject>();
        auto base = boost::make_shared<ScriptedDocument>();
        auto leg1 = boost::make_shared<ScriptedDocument>();
        auto leg2 = boost::make_shared<ScriptedDocument>();
        base->production.result = b;
        leg1->production.result = l1;
        leg2->production.result = l2;
        project->setBaseDocument(base);
        project->setLeg1Document(leg1);
        project->setLeg2Document(leg2);
        b->on3way = Answer{qv::unable, ObjectSPtr()};
        // An explanation that is not scripted here counts as declined by its document.
        if (row.explainBase)
            base->explainAs(b, Answer{qv::ok, scripted("eb")});
        if (row.explainLeg1)
            leg1->explainAs(l1, Answer{qv::ok, scripted("e1")});
        if (row.explainLeg2)
            leg2->explainAs(l2, Answer{qv::ok, scripted("e2")});
        orvek::OutputDocumentSPtr output;
        EXPECT_EQ(row.code, project->execute(output));
        qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        // The failed top merge's report is appended to the resolve failure.
        EXPECT_NE(std::string::npos, report->messageStack().find("scripted failure"));
        EXPECT_FALSE(output);
    }
}

// Missing changes and evil twins answer as the collision rows do: a later
// version explained without the first does not fit, the first without the
// others is missing them; neither is settled nor counted.
TEST_F(MergeProjectTest, TwoVersionExplanationsThatDoNotFitTogether) {
    // The flag twins selects the handler: two leg versions without a base, or a base version with
    // one changed leg.
    struct Row {
        const char* name;
        bool twins;
        bool explainFirst, explainSecond;
        qv::ECode code;
    } rows[] = {
        {"missing change: the leg without its base", false, false, true, qv::impossible},
        {"missing change: the base without its leg", false, true, false, qv::null},
        {"evil twins: leg 2 without leg 1", true, false, true, qv::impossible},
        {"evil twins: leg 1 without leg 2", true, true, false, qv::null},
    };
    // Kept to the end: the documents script explanations by object address.
    std::vector<ScriptedObjectSPtr> versions;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The source of the first version decides which document is asked about it: leg 1 for
        // twins, the base for a missing change. The second version comes from leg 2 in every row.
        const ScriptedObjectSPtr first = row.twins ? scripted("t1", Source::leg1()) : scripted("mb", Source::base());
        const ScriptedObjectSPtr second = scripted(row.twins ? "t2" : "ml", Source::leg2());
        // If a row's objects were freed, a later row could get a new object at the same address
        // and find the old explanation for it.
        versions.insert(versions.end(), {first, second});
        // Has to match the source given to the first version above, or the explanation would be
        // scripted on a document that is not asked.
        ScriptedDocument& firstDocument = row.twins ? *leg1 : *base;
        if (row.explainFirst)
            firstDocument.explainAs(first, Answer{qv::ok, scripted("e1")});
        if (row.explainSecond)
            leg2->explainAs(second, Answer{qv::ok, scripted("e2")});
        ObjectSPtr out;
        const qv::ECode code =
            row.twins ? project->onEvilTwins(first, second, out) : project->onMissingChange(first, second, out);
        EXPECT_EQ(row.code, code);
        EXPECT_TRUE(qv::handleError());
        EXPECT_FALSE(out);
        // The project is shared by the rows, so a conflict counted in one of them would show in
        // all that follow.
        EXPECT_FALSE(project->hasConflicts());
    }
}

TEST_F(MergeProjectTest, AFailingExplanationEndsTheHandlerAfterAllExplanationsEnded) {
    b->on3way = Answer{qv::unable, ObjectSPtr()};
    // The base and leg 2 would explain their versions, so leg 1's failure alone decides the code.
    base->explainAs(b, Answer{qv::ok, scripted("eb")});
    leg1->explainAs(l1, Answer{qv::invalidDataFormat, ObjectSPtr()});
    leg2->explainAs(l2, Answer{qv::ok, scripted("e2")});
    orvek::OutputDocumentSPtr output;
    EXPECT_EQ(qv::invalidDataFormat, project->execute(output));
    EXPECT_TRUE(qv::handleError());
    // Leg 2 was still asked although leg 1 failed. A handler that stopped at the first failure
    // could leave this entry out.
    EXPECT_TRUE(contains(leg2->log(), "explain l2"));
}

TEST_F(MergeProjectTest, MissingChangeExplainsTheLegWithItsOwnDocument) {
    const ScriptedObjectSPtr eb = scripted("eb", Source::base()), el = scripted("el", Source::leg2());
    const ScriptedObjectSPtr merged = scripted("merged");
    base->explainAs(b, Answer{qv::ok, eb});
    leg2->explainAs(l2, Answer{qv::ok, el});
    // With one leg there is no three-way merge, so the explained base is scripted to answer the
    // two-way one.
    eb->on2way = Answer{qv::ok, merged};
    ObjectSPtr out;
    ASSERT_EQ(qv::ok, project->onMissingChange(b, l2, out));
    EXPECT_EQ(merged, out);
    // The changed version comes from leg 2, so leg 1 is not asked. Execute was not called, which
    // is why its log has no production either.
    EXPECT_TRUE(leg1->log().empty());
    EXPECT_TRUE(contains(leg2->log(), "explain l2"));

    // A leg of another source starts no explanation at all.
    const ScriptedObjectSPtr stranger = scripted("stranger", Source::merger());
    // The source is checked before any document is asked. The count below stays at the one
    // explanation that the first call caused.
    EXPECT_EQ(qv::impossible, project->onMissingChange(b, stranger, out));
    EXPECT_TRUE(qv::handleError());
    const std::vector<std::string> baseLog = base->log();
    EXPECT_EQ(1, std::count(baseLog.begin(), baseLog.end(), "explain b"));

    // Nobody explains: the changed leg stays and the conflict is counted.
    const ScriptedObjectSPtr unexplainedBase = scripted("bx", Source::base());
    const ScriptedObjectSPtr unexplained = scripted("l1x", Source::leg1());
    // Neither of these two has a scripted explanation, so the handler falls back to keeping a
    // version whole.
    ASSERT_EQ(qv::ok, project->onMissingChange(unexplainedBase, unexplained, out));
    EXPECT_EQ(unexplained, out);
    // The first conflict of this test: the merged change and the refused stranger before it added
    // none.
    EXPECT_EQ(1u, project->conflictCount());
}

TEST_F(MergeProjectTest, LegObjectsAreShownToTheMainDocumentBeforeTheyMerge) {
    const ScriptedObjectSPtr e1 = scripted("e1"), e2 = scripted("e2"), single = scripted("single");
    const ScriptedObjectSPtr merged = scripted("merged");
    leg1->explainAs(l1, Answer{qv::ok, e1});
    leg2->explainAs(l2, Answer{qv::ok, e2});
    // Leg 1's explanation is asked to merge with its twin, since there is no base version to lead
    // the merge.
    e1->onTwins = Answer{qv::ok, merged};
    ObjectSPtr out;
    ASSERT_EQ(qv::ok, project->onEvilTwins(l1, l2, out));
    EXPECT_EQ(merged, out);
    // The base document is shown leg 1's version once. Leg 2's version does not appear.
    EXPECT_EQ(std::vector<std::string>{"detected l1"}, base->log());

    // A single version from a leg is detected; one from the base is not.
    leg1->explainAs(l1, Answer{qv::ok, single});
    // A version without a counterpart is still explained and then given the chance to merge by
    // itself.
    single->onSingle = Answer{qv::ok, merged};
    ASSERT_EQ(qv::ok, project->onUnmergeableSingle(l1, out));
    EXPECT_EQ(merged, out);
    base->explainAs(b, Answer{qv::ok, single});
    ASSERT_EQ(qv::ok, project->onUnmergeableSingle(b, out));
    // The second "detected l1" comes from the single version of leg 1. For b the base document
    // logs just the explanation, since the object is its own.
    EXPECT_EQ((std::vector<std::string>{"detected l1", "detected l1", "explain b"}), base->log());

    // A single version nobody explains stays as it is, and is no conflict.
    const ScriptedObjectSPtr lone = scripted("lone", Source::leg2());
    // No explanation is scripted, so the same object comes back. With nothing on the other side to
    // lose, this is not counted.
    ASSERT_EQ(qv::ok, project->onUnmergeableSingle(lone, out));
    EXPECT_EQ(lone, out);
    EXPECT_FALSE(project->hasConflicts());
    ObjectSPtr packed;
    // Without a scripted packing the object passes through unchanged.
    ASSERT_EQ(qv::ok, project->onPackage(lone, packed));
    EXPECT_EQ(lone, packed);
}

TEST_F(MergeProjectTest, Metadata) {
    const ScriptedObjectSPtr m1 = scripted("m1", Source::leg1()), m2 = scripted("m2", Source::leg2());
    const ScriptedObjectSPtr both = scripted("both");
    // Used when both legs have metadata: leg 1's object merges with leg 2's as twins.
    m1->onTwins = Answer{qv::ok, both};
    leg1->metadata.result = m1;
    leg2->metadata.result = m2;
    // Starts out filled, so that the empty result for all sources below proves it was cleared.
    ObjectSPtr out = b;
    ASSERT_EQ(qv::ok, project->obtainMetadata(orvek::EMergeSource::all(), out));
    EXPECT_FALSE(out);
    // Asking for a single leg returns that document's object as it is, without a merge.
    ASSERT_EQ(qv::ok, project->obtainMetadata(orvek::EMergeSource::leg2(), out));
    EXPECT_EQ(m2, out);
    ASSERT_EQ(qv::ok, project->obtainMetadata(orvek::EMergeSource::legs(), out));
    EXPECT_EQ(both, out);
    // Leg 1 without metadata: leg 2's stands alone.
    leg1->metadata.result.reset();
    const ScriptedObjectSPtr alone = scripted("alone");
    // With one leg's metadata gone the other is merged as a single version, so the result is what
    // that merge answers and not m2 itself.
    m2->onSingle = Answer{qv::ok, alone};
    ASSERT_EQ(qv::ok, project->obtainMetadata(orvek::EMergeSource::legs(), out));
    EXPECT_EQ(alone, out);

    // A default constructed source names none of the documents, so it is refused.
    EXPECT_EQ(qv::impossible, project->obtainMetadata(orvek::EMergeSource(), out));
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_EQ("unsupported source meta data", report->messageStack());
}

TEST_F(MergeProjectTest, ConflictNoticesAndOtherRequests) {
    orvek::MergeObjectsSubject& subject = *project->subject();
    // Execute is not called here, so the test connects the project to its subject itself. The
    // notices below reach it through these subscriptions.
    ASSERT_EQ(qv::ok, subject.subscribeActivity(project));
    ASSERT_EQ(qv::ok, subject.subscribeMergeObjects(project));
    // A conflict in text style is accepted but not counted, unlike the two notices that follow.
    ASSERT_EQ(qv::ok, subject.notifyTextStyleConflict(0));
    EXPECT_FALSE(project->hasConflicts());
    ASSERT_EQ(qv::ok, subject.notifyConflict(0, 1, std::vector<orvek::BlobSPtr>()));
    // The overloads for blobs and for text items count one conflict each, even with empty lists,
    // which gives the 2 below.
    ASSERT_EQ(qv::ok, subject.notifyConflict(0, 1, std::vector<orvek::TextItemSPtr>()));
    EXPECT_EQ(2u, project->conflictCount());

    // Preprocessing goes to the document of the object's source.
    const ObjectSPtr preprocessed = scripted("pre");
    leg2->preprocessed = preprocessed;
    ObjectSPtr out;
    // The object's source is leg 2, so leg 2's document answers. An object made by the merger
    // belongs to no document and is refused below.
    ASSERT_EQ(qv::ok, subject.notifyPreprocess(l2, out));
    EXPECT_EQ(preprocessed, out);
    EXPECT_EQ(qv::impossible, project->onPreprocess(scripted("m", Source::merger()), out));
    EXPECT_TRUE(qv::handleError());

    // Drops go to every document in order until one fails.
    leg1->dropCode = qv::unable;
    // The subject answers unknown and not the unable that leg 1 gave.
    EXPECT_EQ(qv::unknown, subject.notifyDropped(b));
    EXPECT_TRUE(qv::handleError());
    EXPECT_TRUE(contains(base->log(), "dropped b"));
    EXPECT_TRUE(contains(leg1->log(), "dropped b"));
    // The base comes first and leg 1 fails, so leg 2 does not hear of the drop.
    EXPECT_FALSE(contains(leg2->log(), "dropped b"));
}

TEST_F(MergeProjectTest, ANewMergeThreadMergesPacksAndPrepares) {
    // The request below goes through the subject, so the project has to be subscribed to receive
    // it.
    ASSERT_EQ(qv::ok, project->subject()->subscribeMergeObjects(project));
    auto watch = boost::make_shared<PreparedRecorder>();
    const ScriptedObjectSPtr merged = scripted("merged"), packed = scripted("packed");
    ASSERT_EQ(qv::ok, merged->subscribe(watch));
    b->on2way = Answer{qv::ok, merged};
    base->packAs(merged, packed);
    ObjectSPtr out;
    // Leg 1 is null, so the base merges with leg 2 alone, using the two-way answer scripted above.
    // The merged object is then packed, and the packed one is returned.
    ASSERT_EQ(qv::ok, project->subject()->notifyNewMergeThread(b, ObjectSPtr(), l2, out));
    EXPECT_EQ(packed, out);
    // The merged object's recorder is told of the packed object, so packing comes before this
    // notice.
    EXPECT_EQ(std::vector<ObjectSPtr>{packed}, watch->prepared);
}

} // namespace merge_project_test
