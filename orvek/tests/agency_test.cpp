/*
 * Exercises TimeMergeAgency, which takes the objects whose descriptor is registered with it, picks
 * the version from the newest source, and can report the conflicts it decides through a subject.
 * The tests record a time for each source they need, register the fixture's descriptor, and pass
 * in scripted objects tied to those sources. An answer has several parts: the returned code, for
 * most requests the handled flag, and the chosen object in out. Failures that a test expects are
 * taken with handleError, because the fixture fails on a report left behind.
 */
#include "orvek/agency/time_merge_agency.h"

#include "orvek/algorithm/i_activity_observer.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/system/tests/engine_environment.h"
#include "orvek/tests/scripted.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace agency_test {

using boost::posix_time::not_a_date_time;
using boost::posix_time::ptime;
using boost::posix_time::time_from_string;
using orvek::ObjectSPtr;
using orvek_test::Source;
using orvek_test::scripted;

// Gives each test its own agency, with no registrations or times, and two descriptors that share
// the text "theme" but are separate objects, so that a lookup by text would confuse them.
class AgencyTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }

    const orvek::DescriptorSPtr taken = orvek::DescriptorFactory::create("theme");
    const orvek::DescriptorSPtr other = orvek::DescriptorFactory::create("theme");
    orvek::TimeMergeAgency agency;
};

TEST_F(AgencyTest, OnlyRegisteredDescriptorsAreTaken) {
    const ObjectSPtr b = scripted("b", Source::base(), taken);
    const ObjectSPtr l1 = scripted("l1", Source::leg1(), taken);
    const ObjectSPtr l2 = scripted("l2", Source::leg2(), taken);
    const ObjectSPtr stranger = scripted("s", Source::base(), other);
    // The three times are equal, so a decision falls to the first version; that is why the
    // collision below yields b.
    agency.setSourceTime(Source::base(), time_from_string("2020-01-01 00:00:00"));
    agency.setSourceTime(Source::leg1(), time_from_string("2020-01-01 00:00:00"));
    agency.setSourceTime(Source::leg2(), time_from_string("2020-01-01 00:00:00"));

    bool handled = false;
    ObjectSPtr out;
    // An empty registry is interested in nothing; a decline leaves no report.
    EXPECT_EQ(qv::notInterested, agency.onCollision(b, l1, l2, handled, out));
    EXPECT_FALSE(qv::handleError());
    EXPECT_EQ(qv::notInterested, agency.onPackage(b, out));
    EXPECT_FALSE(qv::handleError());
    EXPECT_FALSE(handled);

    // An empty predicate sets no further condition: every object with this descriptor is taken.
    ASSERT_EQ(qv::ok, agency.registerObject(taken, orvek::ObjectMergeAgency::Predicate()));
    ASSERT_EQ(qv::ok, agency.onCollision(b, l1, l2, handled, out));
    EXPECT_TRUE(handled);
    EXPECT_EQ(b, out);
    // Same text, another descriptor: not taken.
    EXPECT_EQ(qv::notInterested, agency.onUnmergeableSingle(stranger, handled, out));
    EXPECT_FALSE(qv::handleError());
    // An empty version is nobody's.
    EXPECT_EQ(qv::notInterested, agency.onPackage(ObjectSPtr(), out));
    EXPECT_FALSE(qv::handleError());
    // A picked version is its own packed form.
    ASSERT_EQ(qv::ok, agency.onPackage(l2, out));
    EXPECT_EQ(l2, out);

    // A predicate narrows the registration; registering again replaces it.
    ASSERT_EQ(qv::ok, agency.registerObject(taken, [&](const ObjectSPtr& object) { return object == l1; }));
    EXPECT_EQ(qv::notInterested, agency.onPackage(b, out));
    EXPECT_FALSE(qv::handleError());
    // The collision above left the flag true; without this reset the check after the next call
    // would prove nothing.
    handled = false;
    // The predicate accepts l1 and not l2, yet the pair is taken: here one matching version is
    // enough.
    ASSERT_EQ(qv::ok, agency.onEvilTwins(l1, l2, handled, out));
    EXPECT_TRUE(handled);
    ASSERT_EQ(qv::ok, agency.registerObject(taken, orvek::ObjectMergeAgency::Predicate()));
    ASSERT_EQ(qv::ok, agency.onPackage(b, out));
}

// One collision: a time for each source and the version expected to win. Only leg2 and winner may
// be null.
struct TimeCase {
    const char* name;
    const char* base;
    const char* leg1;
    const char* leg2; // null: no time recorded; "nadt": not-a-date-time
    const char* winner; // "b", "l1", "l2"; null: the request fails with qv::notInitialized
};

// Must not be given null, since building a std::string from a null pointer is undefined; the
// caller tests leg2 first.
ptime timeOf(const char* text) {
    return std::string(text) == "nadt" ? ptime(not_a_date_time) : time_from_string(text);
}

TEST_F(AgencyTest, TheNewestSourceWinsTiesGoInOrder) {
    // The rows fit a pass over b, l1, l2 in which only a strictly later time takes over. With
    // 2020, 2021, 2021 the first leg replaces the base and the second, being equal, does not
    // replace the first: l1. With three equal times nothing replaces b. The row with the year 1400
    // uses the earliest date Boost can hold, which must still beat not-a-date-time.
    const TimeCase cases[] = {
        {"leg 1 newest", "2020-01-01 00:00:00", "2021-01-01 00:00:00", "2020-06-01 00:00:00", "l1"},
        {"legs tied, both newer than base", "2020-01-01 00:00:00", "2021-01-01 00:00:00", "2021-01-01 00:00:00",
         "l1"},
        {"all tied", "2021-01-01 00:00:00", "2021-01-01 00:00:00", "2021-01-01 00:00:00", "b"},
        {"leg 2 newest", "2020-01-01 00:00:00", "2020-01-01 00:00:00", "2020-01-01 00:00:01", "l2"},
        {"base newest", "2022-01-01 00:00:00", "2021-01-01 00:00:00", "2020-01-01 00:00:00", "b"},
        {"a missing date never beats a real one", "nadt", "2020-01-01 00:00:00", "nadt", "l1"},
        {"no real date at all: the first version", "nadt", "nadt", "nadt", "b"},
        {"the earliest real date still counts", "nadt", "1400-01-01 00:00:00", "nadt", "l1"},
        {"a source without a time", "2020-01-01 00:00:00", "2021-01-01 00:00:00", nullptr, nullptr},
    };
    ASSERT_EQ(qv::ok, agency.registerObject(taken, orvek::ObjectMergeAgency::Predicate()));
    for (const TimeCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new agency for each row, because a time recorded for leg 2 by an earlier row would
        // hide the missing one in the last row.
        orvek::TimeMergeAgency fresh;
        ASSERT_EQ(qv::ok, fresh.registerObject(taken, orvek::ObjectMergeAgency::Predicate()));
        fresh.setSourceTime(Source::base(), timeOf(row.base));
        fresh.setSourceTime(Source::leg1(), timeOf(row.leg1));
        // Leaving the call out differs from recording not-a-date-time: the former makes the
        // request fail, the latter only makes the version lose to real dates.
        if (row.leg2)
            fresh.setSourceTime(Source::leg2(), timeOf(row.leg2));
        const ObjectSPtr b = scripted("b", Source::base(), taken);
        const ObjectSPtr l1 = scripted("l1", Source::leg1(), taken);
        const ObjectSPtr l2 = scripted("l2", Source::leg2(), taken);
        bool handled = false;
        ObjectSPtr out;
        const qv::ECode code = fresh.onCollision(b, l1, l2, handled, out);
        // A failed request is not a decision, so handled stays false and out isn't looked at. The
        // report is taken here so that TearDown finds none.
        if (!row.winner) {
            EXPECT_EQ(qv::notInitialized, code);
            EXPECT_TRUE(qv::handleError());
            EXPECT_FALSE(handled);
            continue;
        }
        ASSERT_EQ(qv::ok, code);
        EXPECT_TRUE(handled);
        EXPECT_EQ(row.winner, orvek_test::nameOf(out));
    }
}

TEST_F(AgencyTest, TwoWayTwinsAndSingle) {
    ASSERT_EQ(qv::ok, agency.registerObject(taken, orvek::ObjectMergeAgency::Predicate()));
    // Leg 2 is a year older than the base and leg 1, so it loses both two-way choices below and
    // can win only where it is the sole version.
    agency.setSourceTime(Source::base(), time_from_string("2021-01-01 00:00:00"));
    agency.setSourceTime(Source::leg1(), time_from_string("2021-01-01 00:00:00"));
    agency.setSourceTime(Source::leg2(), time_from_string("2020-01-01 00:00:00"));
    const ObjectSPtr b = scripted("b", Source::base(), taken);
    const ObjectSPtr l1 = scripted("l1", Source::leg1(), taken);
    const ObjectSPtr l2 = scripted("l2", Source::leg2(), taken);
    bool handled = false;
    ObjectSPtr out;
    // The base is newer than the remaining leg: the leg's change is dropped.
    ASSERT_EQ(qv::ok, agency.onMissingChange(b, l2, handled, out));
    EXPECT_EQ(b, out);
    ASSERT_EQ(qv::ok, agency.onEvilTwins(l1, l2, handled, out));
    EXPECT_EQ(l1, out);

    // The one version present always qualifies, whatever its time.
    agency.setSourceTime(Source::leg2(), ptime(not_a_date_time));
    handled = false;
    ASSERT_EQ(qv::ok, agency.onUnmergeableSingle(l2, handled, out));
    EXPECT_TRUE(handled);
    EXPECT_EQ(l2, out);
    agency.setSourceTime(Source::leg2(), time_from_string("1400-01-01 00:00:00"));
    ASSERT_EQ(qv::ok, agency.onUnmergeableSingle(l2, handled, out));
    EXPECT_EQ(l2, out);

    // A source the agency has no time for.
    const ObjectSPtr merged = scripted("m", Source::merger(), taken);
    // Being the only version excuses any recorded time, even not-a-date-time, but not the lack of
    // one: no time was set for Source::merger().
    EXPECT_EQ(qv::notInitialized, agency.onUnmergeableSingle(merged, handled, out));
    EXPECT_TRUE(qv::handleError());
}

// Counts the conflict reports that reach it through the subject and ignores what they contain.
class ConflictCounter : public orvek::IActivityObserver {
public:
    qv::ECode onBlobConflict(std::size_t, std::size_t, const std::vector<orvek::BlobSPtr>&) override {
        ++count;
        return qv::ok;
    }
    int count = 0;
};

// The conflicts of a kind registered with a count test are still decided
// by time, and those the test counts are reported through the subject; a
// single version never counts, nor does a kind without a test.
TEST_F(AgencyTest, CountedConflictsAreReported) {
    const auto subject = boost::make_shared<orvek::MergeObjectsSubject>();
    const auto counter = boost::make_shared<ConflictCounter>();
    ASSERT_EQ(qv::ok, subject->subscribeActivity(counter));
    agency.reportConflictsTo(subject);
    for (const auto source : {Source::base(), Source::leg1(), Source::leg2()})
        agency.setSourceTime(source, time_from_string("2020-01-01 00:00:00"));
    // One day newer than the others, so leg 2 wins the collisions: the checks on out show that
    // counting a conflict doesn't change who wins it.
    agency.setSourceTime(Source::leg2(), time_from_string("2020-01-02 00:00:00"));
    const ObjectSPtr b = scripted("b", Source::base(), taken);
    const ObjectSPtr l1 = scripted("l1", Source::leg1(), taken);
    const ObjectSPtr l2 = scripted("l2", Source::leg2(), taken);
    bool handled = false;
    ObjectSPtr out;

    ASSERT_EQ(qv::ok, agency.registerObject(taken, orvek::ObjectMergeAgency::Predicate()));
    ASSERT_EQ(qv::ok, agency.onCollision(b, l1, l2, handled, out));
    EXPECT_EQ(0, counter->count);

    // Replaces the registration without a test, under which the collision above was decided but
    // not counted.
    ASSERT_EQ(qv::ok, agency.registerObject(taken, orvek::ObjectMergeAgency::Predicate(),
                                            &orvek::ObjectMergeAgency::always));
    ASSERT_EQ(qv::ok, agency.onCollision(b, l1, l2, handled, out));
    EXPECT_EQ(l2, out);
    ASSERT_EQ(qv::ok, agency.onMissingChange(b, l1, handled, out));
    ASSERT_EQ(qv::ok, agency.onEvilTwins(l1, l2, handled, out));
    ASSERT_EQ(qv::ok, agency.onUnmergeableSingle(l1, handled, out));
    // The collision, the missing change and the evil twins make three; the single version adds
    // nothing although this test accepts every conflict.
    EXPECT_EQ(3, counter->count);

    // The test sees the conflict: here only collisions count.
    ASSERT_EQ(qv::ok, agency.registerObject(taken, orvek::ObjectMergeAgency::Predicate(),
                                            [](const orvek::Conflict& conflict) {
                                                return conflict.kind() == orvek::Conflict::collision;
                                            }));
    // The test answers false for the twins, so the count stays at 3 until the collision raises it
    // to 4.
    ASSERT_EQ(qv::ok, agency.onEvilTwins(l1, l2, handled, out));
    ASSERT_EQ(qv::ok, agency.onCollision(b, l1, l2, handled, out));
    EXPECT_EQ(4, counter->count);
    // Reports directly, with no object or registration involved, so the count goes to 5 whatever
    // the test would say.
    ASSERT_EQ(qv::ok, agency.reportConflict());
    EXPECT_EQ(5, counter->count);
}

} // namespace agency_test
