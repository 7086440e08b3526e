#include "core/thread_pool/thread_pool.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace thread_pool_test {

using tpool::ThreadPool;

qv::ECode succeed() { return qv::ok; }

qv::ECode failWithMessage() { return QV_FAIL(qv::unable, "worker failed"); }

// Polls a condition for a while; the pool retires workers asynchronously.
template <class F>
bool eventually(F condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

TEST(ThreadPool, ReportsTravelThroughTheFuture) {
    auto pool = boost::make_shared<ThreadPool>(1, 0);
    tpool::Future good = pool->schedule(&succeed);
    tpool::Future bad = pool->schedule(&failWithMessage);
    // The worker must not keep the failed report: the next task sees none.
    tpool::Future clean = pool->schedule([] {
        return qv::handleError() ? QV_FAIL(qv::unexpected, "report left on worker") : qv::ok;
    });

    tpool::ErrorSPtr goodReport = good.get();
    ASSERT_TRUE(goodReport);
    EXPECT_EQ(qv::ok, goodReport->code());

    tpool::ErrorSPtr badReport = bad.get();
    ASSERT_TRUE(badReport);
    EXPECT_EQ(qv::unable, badReport->code());
    EXPECT_EQ("worker failed", badReport->messageStack());
    EXPECT_NE(std::string::npos, badReport->locationStack().find("thread_pool_test.cpp"));

    EXPECT_EQ(qv::ok, clean.get()->code());

    // A code without a report still arrives, as a report with that code only.
    tpool::Future declined = pool->schedule([] { return qv::notInterested; });
    tpool::ErrorSPtr declinedReport = declined.get();
    ASSERT_TRUE(declinedReport);
    EXPECT_EQ(qv::notInterested, declinedReport->code());
    EXPECT_EQ("", declinedReport->locationStack());

    // The waiting thread installs the report and adds its own location.
    tpool::Future again = pool->schedule(&failWithMessage);
    EXPECT_EQ(qv::unable, tpool::waitForReport(again));
    auto installed = qv::handleError();
    ASSERT_TRUE(installed);
    const std::string stack = installed->locationStack();
    EXPECT_EQ(1, std::count(stack.begin(), stack.end(), '\n'));
    pool->finish();
}

TEST(ThreadPool, BoundStateIsReleasedOnceTheTaskRan) {
    auto pool = boost::make_shared<ThreadPool>(1, 0);
    auto state = boost::make_shared<int>(7);
    boost::weak_ptr<int> watch = state;
    tpool::Future future = pool->schedule([state] { return qv::ok; });
    state.reset();
    EXPECT_EQ(qv::ok, future.get()->code());
    EXPECT_TRUE(watch.expired()) << "the future still holds the task's captures";
    pool->finish();
}

TEST(ThreadPool, ScheduleStartsAtMostTheMaximum) {
    auto pool = boost::make_shared<ThreadPool>(2, 2);
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    auto blocker = [&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ran;
        return qv::ok;
    };
    tpool::Future f1 = pool->schedule(blocker);
    tpool::Future f2 = pool->schedule(blocker);
    tpool::Future f3 = pool->schedule(blocker);
    EXPECT_EQ(2, pool->startingCount() + pool->runningCount());
    release = true;
    // Wait with is_ready polling: a blocking get would start extra workers.
    ASSERT_TRUE(eventually([&] { return f1.is_ready() && f2.is_ready() && f3.is_ready(); }));
    EXPECT_EQ(3, ran.load());
    pool->finish();
}

TEST(ThreadPool, NestedWaitDoesNotStarve) {
    auto pool = boost::make_shared<ThreadPool>(2, 2);
    // Both workers run tasks that wait on tasks queued behind them.
    auto outer = [pool] {
        tpool::Future inner = pool->schedule(&succeed);
        return tpool::waitForReport(inner);
    };
    tpool::Future a = pool->schedule(outer);
    tpool::Future b = pool->schedule(outer);
    EXPECT_EQ(qv::ok, a.get()->code());
    EXPECT_EQ(qv::ok, b.get()->code());
    pool->finish();
}

TEST(ThreadPool, FinishRunsEveryQueuedTaskAndLaterTasksStillRun) {
    auto pool = boost::make_shared<ThreadPool>(2, 2);
    std::atomic<int> ran{0};
    std::vector<tpool::Future> futures;
    for (int i = 0; i < 50; ++i)
        futures.push_back(pool->schedule([&ran] {
            ++ran;
            return qv::ok;
        }));
    pool->finish();
    EXPECT_EQ(50, ran.load());
    EXPECT_EQ(0, pool->runningCount());

    tpool::Future late = pool->schedule([&ran] {
        ++ran;
        return qv::ok;
    });
    EXPECT_EQ(qv::ok, late.get()->code());
    EXPECT_EQ(51, ran.load());
    pool->finish();

    // A pool that never had a task finishes at once.
    auto idle = boost::make_shared<ThreadPool>(2, 2);
    idle->finish();
    EXPECT_EQ(0, idle->runningCount());
}

TEST(ThreadPool, SurplusWorkersRetireAfterIdling) {
    auto pool = boost::make_shared<ThreadPool>(2, 2);
    // Four workers: two blocked waiting, two started by their wait callbacks.
    auto outer = [pool] {
        tpool::Future inner = pool->schedule([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return qv::ok;
        });
        return tpool::waitForReport(inner);
    };
    tpool::Future a = pool->schedule(outer);
    tpool::Future b = pool->schedule(outer);
    EXPECT_EQ(qv::ok, a.get()->code());
    EXPECT_EQ(qv::ok, b.get()->code());
    EXPECT_GE(pool->runningCount() + pool->startingCount(), 2);

    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    // Any wake-up lets idle workers check; the surplus leaves in a cascade.
    tpool::Future wake = pool->schedule(&succeed);
    EXPECT_EQ(qv::ok, wake.get()->code());
    EXPECT_TRUE(eventually([&] { return pool->runningCount() + pool->startingCount() <= 3; }));
    pool->finish();
    EXPECT_EQ(0, pool->runningCount());
}

} // namespace thread_pool_test
