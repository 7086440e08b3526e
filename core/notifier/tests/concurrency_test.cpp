/*
 * Runs subscribe, search and dispatch on one notifier from four threads at once and checks that
 * answers and call counts still add up. Workers report wrong codes through a shared Mistakes
 * counter, and the main thread asserts on it after joining them. The list notifiers run through
 * one typed test, with a cache on top, and the one-observer notifier has its own test. Call counts
 * that depend on a race are not compared with a fixed number.
 */
#include "core/notifier/shared_notifier.h"

#include "core/notifier/cache_notifier.h"
#include "core/notifier/light_weak_notifier.h"
#include "core/notifier/tests/probe.h"
#include "core/notifier/weak_notifier.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace concurrency_test {

using namespace nfr_test;

typedef boost::shared_ptr<Probe> ProbeSPtr;

const int kThreads = 4;
const int kRounds = 40;

// Counts what went wrong on a worker thread; GoogleTest assertions stay on
// the main thread.
class Mistakes {
public:
    // Also clears the report that an expected failure such as qv::alreadyExists leaves behind on
    // the worker thread.
    void check(qv::ECode expected, qv::ECode actual) {
        if (expected != actual)
            ++count_;
        qv::resetError();
    }
    int count() const { return count_; }

private:
    std::atomic<int> count_{0};
};

template <class Notifier>
class ConcurrentNotifierTest : public ::testing::Test {};

struct ConcurrentNotifierNames {
    template <class T>
    static std::string GetName(int index) {
        // Indices follow the order of ListNotifiers below.
        return index == 0 ? "Weak" : "Shared";
    }
};

typedef ::testing::Types<nfr::WeakNotifier<IProbe>, nfr::SharedNotifier<IProbe>> ListNotifiers;
TYPED_TEST_SUITE(ConcurrentNotifierTest, ListNotifiers, ConcurrentNotifierNames);

// Event 0: the quitter answers qv::discontinue, the others qv::notInterested. Event 1: the taker
// takes it. Every other event: everybody takes it.
TYPED_TEST(ConcurrentNotifierTest, SubscribeSearchAndDispatchFromSeveralThreads) {
    const auto notifier = boost::make_shared<TypeParam>();
    const nfr::CacheNotifier<TypeParam, int> cache(notifier);
    const auto taker = boost::make_shared<Probe>("taker");
    taker->answerTo(0, qv::notInterested);
    const auto quitter = boost::make_shared<Probe>("quitter");
    quitter->answerTo(0, qv::discontinue).answerTo(1, qv::notInterested);
    // The taker goes first, so a search for event 1 ends with it.
    ASSERT_EQ(qv::ok, notifier->subscribe(taker));
    ASSERT_EQ(qv::ok, notifier->subscribe(quitter));

    Mistakes mistakes;
    // Sized before the threads start, so that each thread appends only to its own element and
    // needs no lock; it also keeps the probes alive for the weak notifier.
    std::vector<std::vector<ProbeSPtr>> owned(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                const auto probe = boost::make_shared<Probe>("t" + std::to_string(t) + "." + std::to_string(i));
                probe->answerTo(0, qv::notInterested).answerTo(1, qv::notInterested);
                owned[t].push_back(probe);
                mistakes.check(qv::ok, notifier->subscribe(probe));
                mistakes.check(qv::alreadyExists, notifier->subscribe(taker));
                mistakes.check(qv::ok, notifier->findFirstInterested(1, event(1), qv::notFound));
                mistakes.check(qv::notFound, notifier->findFirstInterested(0, event(0), qv::notFound));
                // Only three keys for all threads, so they compete to fill the same cache entries.
                mistakes.check(qv::ok, cache.findFirstInterested(i % 3, 1, event(1), qv::notFound));
                mistakes.check(qv::ok, notifier->dispatch(2, event(2)));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, mistakes.count());

    // Every subscription made it, once.
    EXPECT_EQ(qv::ok, notifier->dispatch(3, event(3)));
    // Event 3 is dispatched only once, after the join, so a count of 1 rules out both a lost and a
    // doubled subscription.
    for (const auto& probes : owned) {
        ASSERT_EQ(static_cast<size_t>(kRounds), probes.size());
        for (const ProbeSPtr& probe : probes)
            EXPECT_EQ(1, probe->calls(3)) << probe->name();
    }
    // One dispatch of event 2 per round: 4 * 40 = 160.
    EXPECT_EQ(kThreads * kRounds, taker->calls(2));

    // Racing searches may each ask the quitter before one records its qv::discontinue;
    // none asks it afterwards.
    const int quitterCalls = quitter->calls(0);
    EXPECT_GE(quitterCalls, 1);
    EXPECT_EQ(qv::notFound, notifier->findFirstInterested(0, event(0), qv::notFound));
    EXPECT_EQ(quitterCalls, quitter->calls(0));
    qv::resetError();
}

TEST(ConcurrentLightWeakNotifierTest, SearchDispatchAndSubscribeFromSeveralThreads) {
    nfr::LightWeakNotifier<IProbe> notifier;
    const auto listener = boost::make_shared<Probe>("listener");
    listener->answerTo(0, qv::discontinue);
    ASSERT_EQ(qv::ok, notifier.subscribe(listener));

    Mistakes mistakes;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i) {
                mistakes.check(qv::ok, notifier.dispatch(1, event(1)));
                // With qv::ok as default the result is the same whether the listener is asked or
                // has already given up event 0.
                mistakes.check(qv::ok, notifier.findFirstInterested(0, event(0), qv::ok));
                mistakes.check(qv::ok, notifier.findFirstInterested(2, event(2), qv::notFound));
                // The listener is alive throughout, so a new probe is refused.
                mistakes.check(qv::tooMany, notifier.subscribe(boost::make_shared<Probe>("other")));
                mistakes.check(qv::alreadyExists, notifier.subscribe(listener));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(0, mistakes.count());
    EXPECT_EQ(kThreads * kRounds, listener->calls(1));
    EXPECT_EQ(kThreads * kRounds, listener->calls(2));
    // How many threads asked before the answer was recorded varies, so only the absence of a
    // further call is checked.
    const int quitCalls = listener->calls(0);
    EXPECT_EQ(qv::ok, notifier.dispatch(0, event(0)));
    EXPECT_EQ(quitCalls, listener->calls(0));
}

} // namespace concurrency_test
