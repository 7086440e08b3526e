/*
 * Exercises the merging of orvek groups with scripted members that record which merge they were
 * asked for and then succeed, fail, wait or throw as a test tells them. A test builds a base and
 * legs from such members, runs the merge, then compares the recorded events, the merged values and
 * the returned code. Conflicts go to a scripted subject, whose project keeps its own event list
 * apart from the members' log. Members of a parallel group may merge on different threads, so the
 * log is locked and event order is asserted only where the contract or a wait fixes it.
 */
#include "orvek/algorithm/group_merge.h"

#include "orvek/algorithm/tests/collection_fakes.h"
#include "orvek/object/group.h"
#include "orvek/object/i_object_observer.h"
#include "orvek/system/global_memory_manager.h"
#include "orvek/system/tests/engine_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <thread>

namespace group_merge_test {

using orvek::GroupPartial;
using orvek::ObjectPartial;
using orvek_test::ObjectSPtr;
typedef std::vector<std::string> Texts;

// Ordered record of events, shared by members and observers that may run on several threads at
// once. Readers get a copy taken under the lock, so a test can search it while merges still
// append.
class Log {
public:
    void add(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }
    Texts events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    // Gives the index of the first matching event, or the number of events when there is none.
    // Callers therefore compare the result with events().size() to tell whether something was
    // logged.
    std::size_t position(const std::string& event) {
        const Texts seen = events();
        return std::find(seen.begin(), seen.end(), event) - seen.begin();
    }

private:
    std::mutex mutex_;
    Texts events_;
};

// A member that logs its merges ("name operation other") and answers itself,
// or fails as told. Its descriptor carries its name.
class Member : public orvek::Object {
public:
    // The constructor is private, so members are made here and get their descriptor before
    // finalize. The static cast holds because the builder was handed a Member. The member keeps a
    // reference to the log, which must outlive its merges.
    static boost::shared_ptr<Member> make(const std::string& name, Log& log) {
        ObjectPartial::Builder builder(new Member(log));
        builder.set_descriptor(orvek::DescriptorFactory::create(name));
        return boost::static_pointer_cast<Member>(builder.finalize());
    }

    // Outcome of the next merges: ok makes the member answer itself, anything else is returned as
    // a failure with a report.
    qv::ECode code = qv::ok;
    // Optional hook, called on the merging thread after the start is logged and before the code is
    // looked at. Tests use it to sleep, wait for another member or throw.
    std::function<void()> during;

    qv::ECode merge3way(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                        ObjectSPtr& result) override {
        return run("merge3way " + orvek_test::text(leg1) + "," + orvek_test::text(leg2), result);
    }
    qv::ECode merge2way(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& leg, ObjectSPtr& result) override {
        return run("merge2way " + orvek_test::text(leg), result);
    }
    qv::ECode mergeTwins(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& other, ObjectSPtr& result) override {
        return run("mergeTwins " + orvek_test::text(other), result);
    }
    qv::ECode mergeSingle(const orvek::MergeObjectsSubjectSPtr&, ObjectSPtr& result) override {
        return run("mergeSingle", result);
    }

private:
    explicit Member(Log& log) : log_(log) {}

    // Shared body of the four merge overrides. A success logs two events, such as "a mergeSingle"
    // and "a done"; a failure or an exception from the hook logs just the first, so "done" proves
    // that the merge ran to its end.
    qv::ECode run(const std::string& operation, ObjectSPtr& result) {
        const std::string name = orvek::descriptorText(descriptor());
        log_.add(name + " " + operation);
        if (during)
            during();
        if (code != qv::ok)
            return QV_FAIL(code, "member failed");
        // Answering itself lets tests compare pointers in the merged group and so see which object
        // was asked to merge.
        result = shared_from_this();
        log_.add(name + " done");
        return qv::ok;
    }
    Log& log_;
};

typedef boost::shared_ptr<Member> MemberSPtr;

// Logs "prepared <name>" when a member's merged result is announced.
class PreparedLog : public orvek::IObjectObserver {
public:
    PreparedLog(const std::string& name, Log& log) : name_(name), log_(log) {}
    qv::ECode onPrepared(const ObjectSPtr&) override {
        log_.add("prepared " + name_);
        return qv::ok;
    }

private:
    std::string name_;
    Log& log_;
};

// Builds a group whose null entries stand for empty places. Position matters, because the merge
// pairs members of base and legs by index.
ObjectSPtr group(const std::vector<ObjectSPtr>& members,
                 GroupPartial::EContract contract = GroupPartial::EContract::parallel(),
                 const orvek::DescriptorSPtr& descriptor = orvek::DescriptorSPtr()) {
    return orvek::Group::Builder().set_values(members).set_contract(contract).set_descriptor(descriptor).finalize();
}

// The reference points into the merged group, so the caller must keep that group alive while using
// it.
const std::vector<ObjectSPtr>& values(const ObjectSPtr& merged) { return GroupPartial::downcast(merged)->values(); }

class GroupMergeTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A test that provokes a failure has to take its report with handleError() itself; one
        // still pending here fails the test.
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
        // Groups wait for the memory manager, which drops what is still
        // queued when it finishes: release them now.
        out.reset();
        // Draining here, while the fixture's log and observers still exist, means that released
        // groups don't linger into the next test.
        if (orvek::gMemoryManager)
            orvek::gMemoryManager->drain();
    }

    MemberSPtr member(const std::string& name) { return Member::make(name, log); }
    // Announces "prepared <name>" for this member.
    void watch(const MemberSPtr& m) {
        // The vector keeps a shared pointer to the observer until the fixture goes away, so it is
        // still there when the merge announces its result.
        observers.push_back(boost::make_shared<PreparedLog>(orvek_test::text(m), log));
        // ASSERT_EQ needs a void function and on failure leaves only this helper, not the calling
        // test.
        ASSERT_EQ(qv::ok, m->subscribe(observers.back()));
    }

    // Declared first and so destroyed last, after the observers and the result that may still lead
    // to objects referring to it.
    Log log;
    orvek_test::ScriptedSubject fixture;
    std::vector<orvek::IObjectObserverSPtr> observers;
    ObjectSPtr out;
};

// Covers six patterns of presence in one merge. The base is asked when present, with merge3way for
// two legs, merge2way for one and mergeSingle for none; without a base, leg 1 gets mergeTwins, or
// a lone leg member gets mergeSingle. Position 4 is empty everywhere and stays empty.
TEST_F(GroupMergeTest, EachPositionMergesByTheMembersPresent) {
    const MemberSPtr b0 = member("b0"), l10 = member("l10"), l20 = member("l20");
    const MemberSPtr b1 = member("b1"), l21 = member("l21");
    const MemberSPtr l22 = member("l22");
    const MemberSPtr l13 = member("l13"), l23 = member("l23");
    const MemberSPtr b5 = member("b5");
    watch(b0);
    const orvek::DescriptorSPtr descriptor = orvek::DescriptorFactory::create("document");
    const ObjectSPtr none;
    ASSERT_EQ(qv::ok, orvek::GroupMerge::merge3way(
                          fixture.subject,
                          group({b0, b1, none, none, none, b5}, GroupPartial::EContract::parallel(), descriptor),
                          group({l10, none, none, l13, none, none}), group({l20, l21, l22, l23, none, none}), out));
    // The group is parallel, so events are looked up one by one instead of being compared as a
    // sequence.
    const Texts events = log.events();
    for (const char* expected : {"b0 merge3way l10,l20", "b1 merge2way l21", "l22 mergeSingle", "l13 mergeTwins l23",
                                 "b5 mergeSingle", "prepared b0"})
        EXPECT_NE(events.end(), std::find(events.begin(), events.end(), expected)) << expected;
    // Five positions hold something to merge, giving 5 * 2 member events, plus the one notice from
    // the watched b0. The empty position 4 adds nothing.
    EXPECT_EQ(11u, events.size()) << "five merges, each started and done, and one notice";
    EXPECT_EQ((std::vector<ObjectSPtr>{b0, b1, l22, l13, none, b5}), values(out));
    EXPECT_EQ(ObjectPartial::ESourceId::merger(), out->source());
    // Only the base was given a descriptor, so the merged group must have taken it from there.
    EXPECT_EQ(descriptor, out->descriptor());
}

TEST_F(GroupMergeTest, DifferentMemberCountsAreUnableBeforeAnyMemberMerges) {
    const ObjectSPtr two = group({member("a"), member("b")});
    // Here leg 2 is shorter than the base, 1 member against 2; the two-way case below has a longer
    // leg, 3 against 2.
    EXPECT_EQ(qv::unable, orvek::GroupMerge::merge3way(fixture.subject, two, two, group({member("c")}), out));
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_EQ("", report->messageStack());
    EXPECT_EQ(qv::unable, two->merge2way(fixture.subject, group({member("c"), member("d"), member("e")}), out));
    EXPECT_TRUE(qv::handleError());
    // Counts are compared up front: not even the members at positions that both sides have were
    // asked to merge.
    EXPECT_EQ(Texts{}, log.events());
    EXPECT_FALSE(out);
}

// Position 0 succeeds and position 1 fails in each row, which shows that a conflict is settled for
// its own position while its neighbour's result is kept. The overall merge still returns ok, since
// the subject resolved the conflict.
TEST_F(GroupMergeTest, AFailedMemberIsSettledThroughTheSubjectByPresence) {
    struct Row {
        const char* name;
        bool base, leg1, leg2;
        const char* event;
    } rows[] = {
        {"all three: a collision", true, true, true, "collision b,l1,l2"},
        {"base and leg 2: a missing change", true, false, true, "missingChange b,l2"},
        {"both legs: evil twins", false, true, true, "evilTwins l1,l2"},
        {"leg 1 alone: an unmergeable single", false, true, false, "unmergeableSingle l1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        orvek_test::ScriptedSubject local;
        // All three fail, so it makes no difference which of them the row's pattern causes to be
        // asked.
        std::vector<MemberSPtr> failing = {member("b"), member("l1"), member("l2")};
        for (const MemberSPtr& m : failing)
            m->code = qv::unable;
        const ObjectSPtr ok0 = member("ok");
        ObjectSPtr merged;
        ASSERT_EQ(qv::ok, orvek::GroupMerge::merge3way(
                              local.subject, group({ok0, row.base ? failing[0] : ObjectSPtr()}),
                              group({ok0, row.leg1 ? failing[1] : ObjectSPtr()}),
                              group({ok0, row.leg2 ? failing[2] : ObjectSPtr()}), merged));
        // Takes the names after the first space of the expected event: "collision b,l1,l2" gives
        // "resolved b,l1,l2", which is then packaged and ends up in the group as "packed resolved
        // b,l1,l2".
        const std::string resolved = std::string("resolved ") + (std::strchr(row.event, ' ') + 1);
        EXPECT_EQ((Texts{row.event, "package " + resolved}), local.project->events());
        EXPECT_EQ(ok0, values(merged).at(0));
        EXPECT_EQ("packed " + resolved, orvek_test::text(values(merged).at(1)));
    }
}

// A null resolution is a valid outcome: the merge returns ok and the group keeps its one position,
// now null, so later positions would not shift.
TEST_F(GroupMergeTest, AMemberResolvedToNothingLeavesAnEmptyPlace) {
    fixture.project->resolveToNothing = true;
    const MemberSPtr failing = member("b");
    failing->code = qv::unable;
    const ObjectSPtr g = group({failing});
    ASSERT_EQ(qv::ok, orvek::GroupMerge::merge3way(fixture.subject, g, g, g, out));
    EXPECT_EQ((std::vector<ObjectSPtr>{ObjectSPtr()}), values(out));
    EXPECT_EQ((Texts{"collision b,b,b"}), fixture.project->events()) << "no drop notice, no packing";
}

TEST_F(GroupMergeTest, FailuresOfTheSubjectNameTheMemberAndKeepItsReport) {
    const MemberSPtr fine = member("fine"), failing = member("styles");
    failing->code = qv::unable;
    const ObjectSPtr g = group({fine, failing});
    // Now settling the conflict fails too. The merge returns this code, not the member's unable,
    // while the report carries both messages.
    fixture.project->code = qv::notUnique;
    EXPECT_EQ(qv::notUnique, orvek::GroupMerge::merge3way(fixture.subject, g, g, g, out));
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    const std::string messages = report->messageStack();
    EXPECT_NE(std::string::npos,
              messages.find("Group merge was unable to resolve collision for object: index = 1, : descriptor = styles"));
    EXPECT_NE(std::string::npos, messages.find("member failed")) << "the member's own report is kept";

    // The conflict is resolved this time, so the merge gets as far as packing the resolved object
    // and fails there.
    fixture.project->code = qv::ok;
    fixture.project->packCode = qv::unable;
    EXPECT_EQ(qv::unable, orvek::GroupMerge::merge3way(fixture.subject, g, g, g, out));
    report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_NE(std::string::npos,
              report->messageStack().find("Group merge was unable to pack object: descriptor = unknown"));
    EXPECT_FALSE(out);
}

// A rejected member, or one that ran out of memory, ends the merge at once
// with its code and is never settled as a conflict; the merges still running
// on the pool are waited for, so none writes into a released result slot.
TEST_F(GroupMergeTest, ARejectedMemberEndsTheMergeAfterEveryStartedMergeFinished) {
    // A row fails either by code or by an exception; both must come back as a returned code with a
    // report.
    struct Row {
        const char* name;
        qv::ECode code;
        bool throws;
        qv::ECode expected;
        const char* message;
    };
    const Row rows[] = {
        {"rejected", qv::reject, false, qv::reject, "member failed"},
        {"out of memory", qv::allocationFailed, false, qv::allocationFailed, "member failed"},
        {"std::bad_alloc thrown", qv::ok, true, qv::allocationFailed, "out of memory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Log local;
        orvek_test::ScriptedSubject rowFixture;
        const MemberSPtr rejected = Member::make("rejected", local);
        rejected->code = row.code;
        // The hook throws before the code is checked, so the row's ok is never returned and the
        // merge itself has to turn the exception into allocationFailed.
        if (row.throws)
            rejected->during = [] { throw std::bad_alloc(); };
        std::vector<ObjectSPtr> members{rejected};
        for (int i = 0; i < 4; ++i) {
            const MemberSPtr slow = Member::make("slow" + std::to_string(i), local);
            // The sleep keeps these members busy well after the one at position 0 has failed, so a
            // merge that returned early would be missing their "done" events.
            slow->during = [] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); };
            members.push_back(slow);
        }
        const ObjectSPtr g = group(members);
        ObjectSPtr merged;
        EXPECT_EQ(row.expected, orvek::GroupMerge::merge3way(rowFixture.subject, g, g, g, merged));
        qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_NE(std::string::npos, report->messageStack().find(row.message)) << report->messageStack();
        // position() equals the event count for a missing event, so inequality means that this
        // slow member finished before merge3way returned.
        for (int i = 0; i < 4; ++i)
            EXPECT_NE(local.events().size(), local.position("slow" + std::to_string(i) + " done")) << i;
        EXPECT_EQ(Texts{}, rowFixture.project->events()) << "no conflict to settle";
    }
}

// Tells serial from parallel by letting member 0 watch for the start of member 1. The twins row
// uses serial groups yet expects parallel merging, because the contract of the legs doesn't count.
TEST_F(GroupMergeTest, TheBasesContractDecidesWhetherMembersMergeOneAfterTheOther) {
    const GroupPartial::EContract serial = GroupPartial::EContract::serial();
    const GroupPartial::EContract parallel = GroupPartial::EContract::parallel();
    struct Row {
        const char* name;
        GroupPartial::EContract contract;
        bool twins; // merge the legs as twins: the empty base is parallel
        bool serialExpected;
    } rows[] = {
        {"three-way, serial", serial, false, true},
        {"three-way, parallel", parallel, false, false},
        {"twins of serial groups", serial, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Log local;
        std::vector<MemberSPtr> b, l1, l2;
        for (int i = 0; i < 2; ++i) {
            b.push_back(Member::make("b" + std::to_string(i), local));
            l1.push_back(Member::make("l1" + std::to_string(i), local));
            l2.push_back(Member::make("l2" + std::to_string(i), local));
        }
        // The member merged at position 0, whose merge waits a while for
        // position 1 to start: in parallel it does, in series it cannot.
        const MemberSPtr first = row.twins ? l1[0] : b[0];
        // The last digit is the position: "l11" is member 1 of leg 1 and "l21" member 1 of leg 2.
        const std::string second = row.twins ? "l11 mergeTwins l21" : "b1 merge3way l11,l21";
        // Atomic because the hook may set it on another thread than the one running the test.
        std::atomic<bool> sawSecond{false};
        first->during = [&] {
            // With a limit of 0 seconds the loop body still runs once, so a serial row looks a
            // single time and moves on. A parallel row waits up to 20 seconds but returns as soon
            // as member 1 shows up.
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(row.serialExpected ? 0 : 20);
            do {
                if (local.position(second) < local.events().size()) {
                    sawSecond = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            } while (std::chrono::steady_clock::now() < limit);
        };
        // Subscribed directly instead of through watch(), which would write to the fixture's log;
        // the order check needs notice and merges in the same local log.
        auto prepared = boost::make_shared<PreparedLog>("first", local);
        ASSERT_EQ(qv::ok, first->subscribe(prepared));
        const ObjectSPtr lb = group({b[0], b[1]}, row.contract);
        const ObjectSPtr ll1 = group({l1[0], l1[1]}, row.contract);
        const ObjectSPtr ll2 = group({l2[0], l2[1]}, row.contract);
        ObjectSPtr merged;
        if (row.twins)
            ASSERT_EQ(qv::ok, ll1->mergeTwins(fixture.subject, ll2, merged));
        else
            ASSERT_EQ(qv::ok, lb->merge3way(fixture.subject, ll1, ll2, merged));
        EXPECT_EQ(!row.serialExpected, sawSecond.load());
        // In series the notice for member 0 must precede the start of member 1. In parallel member
        // 0 is held in its hook until member 1 has started, so its notice can only come later.
        if (row.serialExpected)
            EXPECT_LT(local.position("prepared first"), local.position(second))
                << "member 0 is prepared before member 1 starts";
        else
            EXPECT_LT(local.position(second), local.position("prepared first"));
    }
}

// The null in the middle must stay at index 1, so that c keeps its position 2 and isn't moved up.
TEST_F(GroupMergeTest, ASingleGroupMergesEachMemberAloneAndKeepsItsEmptyPlaces) {
    const MemberSPtr a = member("a"), c = member("c");
    const ObjectSPtr single = orvek::Group::Builder()
                                  .set_values({a, ObjectSPtr(), c})
                                  .set_source(ObjectPartial::ESourceId::leg1())
                                  .finalize();
    ASSERT_EQ(qv::ok, single->mergeSingle(fixture.subject, out));
    EXPECT_EQ((std::vector<ObjectSPtr>{a, ObjectSPtr(), c}), values(out));
    const Texts events = log.events();
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "a mergeSingle"));
    EXPECT_NE(events.end(), std::find(events.begin(), events.end(), "c mergeSingle"));
}

// A missing base or leg gives null, and an object that is no group gives mismatch. The rows share
// one result pointer, which must still be empty after each of them.
TEST_F(GroupMergeTest, InputFailures) {
    const ObjectSPtr g = group({member("a")});
    struct Row {
        const char* name;
        qv::ECode code;
        ObjectSPtr base, leg1, leg2;
    } rows[] = {
        {"no base", qv::null, ObjectSPtr(), g, g},
        {"no leg 1", qv::null, g, ObjectSPtr(), g},
        {"a leg that is no group", qv::mismatch, g, g, member("x")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, orvek::GroupMerge::merge3way(fixture.subject, row.base, row.leg1, row.leg2, out));
        EXPECT_TRUE(qv::handleError());
        EXPECT_FALSE(out);
    }
}

} // namespace group_merge_test
