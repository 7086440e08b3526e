/*
 * Checks a search that remembers, for a key, which listener took the last event and asks that one
 * first. The tests put a CacheNotifier over a list of probes that write their names to a shared
 * log, so the names taken from the log after a search show who was asked and in what order. Many
 * steps build on what an earlier search cached, so their order matters. The fixture clears the
 * error report before and after a test.
 */
#include "core/notifier/cache_notifier.h"

#include "core/notifier/shared_notifier.h"
#include "core/notifier/tests/probe.h"
#include "core/notifier/weak_notifier.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace cache_notifier_test {

using namespace nfr_test;

typedef boost::shared_ptr<Probe> ProbeSPtr;

struct Descriptor {
    std::string name;
};
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;

typedef nfr::SharedNotifier<IProbe> Observers;
typedef nfr::CacheNotifier<Observers, DescriptorSPtr> Cache;

typedef std::vector<std::string> Names;

class CacheNotifierTest : public ::testing::Test {
protected:
    void SetUp() override { qv::resetError(); }
    void TearDown() override { qv::resetError(); }

    // Subscribes a probe that gives `answer` unless answerTo() sets another for an event; the list
    // order is the order of the calls.
    ProbeSPtr add(const std::string& name, qv::ECode answer) {
        const auto probe = boost::make_shared<Probe>(name, answer, &log);
        EXPECT_EQ(qv::ok, observers->subscribe(probe));
        return probe;
    }

    static DescriptorSPtr descriptor(const std::string& name) {
        return boost::make_shared<Descriptor>(Descriptor{name});
    }

    CallLog log;
    const boost::shared_ptr<Observers> observers = boost::make_shared<Observers>();
    const Cache cache{observers};
};

TEST_F(CacheNotifierTest, AsksTheCachedTakerFirstAndReplacesIt) {
    add("a", qv::notInterested);
    add("b", qv::notInterested)->answerTo(1, qv::ok);
    add("c", qv::ok);
    const DescriptorSPtr d = descriptor("d");

    struct Step {
        const char* what;
        int eventId;
        Names asked;
    };
    // Event 2 makes b lose its place, as b takes only event 1. Step three logs b twice, once from
    // the cache and once at its turn in the full search.
    const Step steps[] = {
        {"first search asks in order and caches b", 1, {"a", "b"}},
        {"b is asked first and takes it", 1, {"b"}},
        {"b declines: the full search asks it again and c takes it", 2, {"b", "a", "b", "c"}},
        {"c took b's place", 1, {"c"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(qv::ok, cache.findFirstInterested(d, step.eventId, event(step.eventId), qv::notFound));
        EXPECT_EQ(step.asked, log.take());
    }

    // Keys are objects, not values: an equal descriptor has no entry yet.
    EXPECT_EQ(qv::ok, cache.findFirstInterested(descriptor("d"), 1, event(1), qv::notFound));
    EXPECT_EQ(Names({"a", "b"}), log.take());
    EXPECT_FALSE(qv::handleError());
}

TEST_F(CacheNotifierTest, FailuresAndDefaults) {
    add("a", qv::notInterested)->answerTo(3, qv::reject);
    add("b", qv::notInterested)->answerTo(1, qv::ok).answerTo(2, qv::unable);
    const DescriptorSPtr d = descriptor("d");
    const DescriptorSPtr e = descriptor("e");
    // Caches b for `d` while `e` stays without an entry, so the rows below reach either path by
    // their key.
    ASSERT_EQ(qv::ok, cache.findFirstInterested(d, 1, event(1), qv::notFound));
    log.take();

    struct Row {
        const char* what;
        DescriptorSPtr key;
        int eventId;
        qv::ECode defaultCode;
        qv::ECode expected;
        Names asked;
        size_t reportLines; // 0: no report
        std::string message;
    };
    // The first two rows share a key: had the first search cached somebody, the second log would
    // differ. In the third row the failure of b ends the search, so a is not asked as a fallback.
    const Row rows[] = {
        {"nobody takes, default 202", e, 4, qv::notFound, qv::notFound, {"a", "b"}, 2, ""},
        {"nobody takes, default 100; nothing was cached", e, 4, qv::ok, qv::ok, {"a", "b"}, 0, ""},
        {"the cached listener fails", d, 2, qv::notFound, qv::unable, {"b"}, 3, "b"},
        {"a listener fails in the full search", e, 3, qv::notFound, qv::reject, {"a"}, 4, "a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.expected, cache.findFirstInterested(row.key, row.eventId, event(row.eventId), row.defaultCode));
        EXPECT_EQ(row.asked, log.take());
        const qv::ErrorSPtr report = qv::handleError();
        if (row.reportLines == 0) {
            EXPECT_FALSE(report);
            continue;
        }
        ASSERT_TRUE(report);
        EXPECT_EQ(row.expected, report->code());
        EXPECT_EQ(row.message, report->messageStack());
        // A failure in the full search has one line more than one from the cached listener, as it
        // also passes through the notifier's own search.
        EXPECT_EQ(row.reportLines, countLines(report->locationStack())) << report->locationStack();
        EXPECT_NE(std::string::npos, report->locationStack().find("cache_notifier.h("));
    }
}

TEST_F(CacheNotifierTest, SearchByADescriptorSkipsObserversOfOtherDescriptors) {
    const DescriptorSPtr mine = descriptor("mine");
    const DescriptorSPtr other = descriptor("other");
    add("open", qv::notInterested);
    const auto keyed = boost::make_shared<Probe>("keyed", qv::ok, &log);
    // The interest key is the descriptor's address, so a search by `mine` finds this listener and
    // one by `other` does not.
    ASSERT_EQ(qv::ok, observers->subscribeFor(keyed, {mine.get()}));
    add("last", qv::ok);

    EXPECT_EQ(qv::ok, cache.findFirstInterested(other, 1, event(1), qv::notFound));
    EXPECT_EQ(Names({"open", "last"}), log.take());
    EXPECT_EQ(qv::ok, cache.findFirstInterested(mine, 1, event(1), qv::notFound));
    EXPECT_EQ(Names({"open", "keyed"}), log.take());
    // Now cached, `keyed` is asked ahead of `open`, which comes first in the list.
    EXPECT_EQ(qv::ok, cache.findFirstInterested(mine, 1, event(1), qv::notFound));
    EXPECT_EQ(Names({"keyed"}), log.take());
    EXPECT_FALSE(qv::handleError());
}

TEST_F(CacheNotifierTest, SearchFromInsideAListenerCompletes) {
    const DescriptorSPtr outerKey = descriptor("outer");
    const DescriptorSPtr innerKey = descriptor("inner");
    std::vector<qv::ECode> nested;
    const ProbeSPtr late = boost::make_shared<Probe>("late", qv::ok, &log);
    add("a", qv::notInterested)->answerTo(2, qv::ok).onCall([&](int eventId) {
        // Nests only once: event 1 is searched again later, and by then `nested` is filled.
        if (eventId != 1 || !nested.empty())
            return;
        // The first nested search caches a for `innerKey` and the second finds it there; either
        // way a is asked once, which with the outer call makes three.
        nested.push_back(cache.findFirstInterested(innerKey, 2, event(2), qv::notFound));
        nested.push_back(cache.findFirstInterested(innerKey, 2, event(2), qv::notFound));
        nested.push_back(observers->subscribe(late));
    });

    // The nested searches fill the cache while the outer one runs; the outer
    // one walks the list as it was and finds no taker.
    EXPECT_EQ(qv::ok, cache.findFirstInterested(outerKey, 1, event(1), qv::ok));
    EXPECT_EQ(std::vector<qv::ECode>(3, qv::ok), nested);
    EXPECT_EQ(Names({"a", "a", "a"}), log.take());
    // The outer search had no taker and so cached nothing; this one walks the whole list and finds
    // `late`, which the next search asks alone.
    EXPECT_EQ(qv::ok, cache.findFirstInterested(outerKey, 1, event(1), qv::notFound));
    EXPECT_EQ(Names({"a", "late"}), log.take());
    EXPECT_EQ(qv::ok, cache.findFirstInterested(outerKey, 1, event(1), qv::notFound));
    EXPECT_EQ(Names({"late"}), log.take());
    EXPECT_FALSE(qv::handleError());
}

TEST_F(CacheNotifierTest, ExpiredCachedListenerFallsBackToTheSearch) {
    const auto weakObservers = boost::make_shared<nfr::WeakNotifier<IProbe>>();
    const nfr::CacheNotifier<nfr::WeakNotifier<IProbe>, int> byNumber(weakObservers);
    auto first = boost::make_shared<Probe>("first", qv::ok, &log);
    const auto second = boost::make_shared<Probe>("second", qv::ok, &log);
    ASSERT_EQ(qv::ok, weakObservers->subscribe(first));
    ASSERT_EQ(qv::ok, weakObservers->subscribe(second));

    EXPECT_EQ(qv::ok, byNumber.findFirstInterested(7, 1, event(1), qv::notFound));
    EXPECT_EQ(Names({"first"}), log.take());

    const boost::weak_ptr<Probe> watch = first;
    // Drops the last strong reference. The listener cached for 7 is now gone, and the next search
    // must get past it to `second`.
    first.reset();
    EXPECT_TRUE(watch.expired()) << "the cache must not keep a listener alive";
    EXPECT_EQ(qv::ok, byNumber.findFirstInterested(7, 1, event(1), qv::notFound));
    EXPECT_EQ(Names({"second"}), log.take());
    EXPECT_FALSE(qv::handleError());
}

} // namespace cache_notifier_test
