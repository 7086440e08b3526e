#include "core/thread_pool/thread_pool.h"

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <boost/thread/thread.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace thread_pool_test {

using tpool::ThreadPool;

qv::ECode succeed() { return qv::ok; }

qv::ECode failWithMessage() { return QV_FAIL(qv::unable, "worker failed"); }

// State a task may see on its thread, registered as the engine's is.
thread_local int tMark = 0;
int& mark() { return tMark; }
[[maybe_unused]] const bool gMarkPerTask = tpool::registerTaskLocalVariable<int, &mark>();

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

// A workerless pool starts no thread: a task runs on the thread that waits
// for it, as on a new worker. It sees none of that thread's state (the
// pending report, registered thread-locals), its report still travels
// through the future, and the thread gets its own state back.
TEST(ThreadPool, AWorkerlessPoolRunsATaskOnTheWaitingThreadAsOnANewWorker) {
    auto pool = boost::make_shared<ThreadPool>(2, 2);
    EXPECT_FALSE(pool->setWorkerless(true));
    std::thread::id ranOn;
    int seenMark = -1;
    bool sawReport = true;
    tpool::Future future = pool->schedule([&] {
        ranOn = std::this_thread::get_id();
        seenMark = mark();
        sawReport = bool(qv::handleError());
        mark() = 9;
        return QV_FAIL(qv::unable, "task failed");
    });
    EXPECT_EQ(0, pool->startingCount() + pool->runningCount());
    mark() = 5;
    (void)QV_FAIL(qv::notFound, "the caller's own");
    tpool::ErrorSPtr report = future.get();
    EXPECT_EQ(std::this_thread::get_id(), ranOn);
    EXPECT_EQ(0, seenMark);
    EXPECT_FALSE(sawReport);
    ASSERT_TRUE(report);
    EXPECT_EQ(qv::unable, report->code());
    EXPECT_EQ("task failed", report->messageStack());
    EXPECT_EQ(5, mark());
    qv::ErrorSPtr own = qv::handleError();
    ASSERT_TRUE(own);
    EXPECT_EQ(qv::notFound, own->code());
    EXPECT_EQ("the caller's own", own->messageStack());

    // A task waiting on a task runs it in turn; each sees only its own state.
    int innerSaw = -1, outerKept = -1;
    tpool::Future outer = pool->schedule([&] {
        mark() = 7;
        tpool::Future inner = pool->schedule([&] {
            innerSaw = mark();
            mark() = 8;
            return qv::ok;
        });
        const qv::ECode code = tpool::waitForReport(inner);
        outerKept = mark();
        return code;
    });
    EXPECT_EQ(qv::ok, outer.get()->code());
    EXPECT_EQ(0, innerSaw);
    EXPECT_EQ(7, outerKept);
    EXPECT_EQ(5, mark());
    mark() = 0;

    // A task nobody waits for runs when the pool finishes.
    bool ran = false;
    tpool::Future unwatched = pool->schedule([&] {
        ran = true;
        return qv::ok;
    });
    EXPECT_EQ(0, pool->startingCount() + pool->runningCount());
    pool->finish();
    EXPECT_TRUE(ran);

    // With workers again, a task goes to one.
    EXPECT_TRUE(pool->setWorkerless(false));
    std::thread::id workerRan;
    tpool::Future onWorker = pool->schedule([&] {
        workerRan = std::this_thread::get_id();
        return qv::ok;
    });
    ASSERT_TRUE(eventually([&] { return onWorker.is_ready(); }));
    EXPECT_NE(std::this_thread::get_id(), workerRan);
    pool->finish();
}

// An exception that leaves a task is that task's failure: its future holds
// a report, the waiting thread never sees the exception, and the thread that
// ran the task goes on clean, on a worker as on a waiting thread.
TEST(ThreadPool, AnExceptionLeavingATaskBecomesItsReport) {
    struct Row {
        const char* name;
        std::function<void()> raise;
        qv::ECode code;
        const char* message;
    };
    const Row rows[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, qv::allocationFailed, "out of memory"},
        {"standard exception", [] { throw std::runtime_error("lost the thread"); }, qv::unexpected,
         "unexpected exception: what = lost the thread"},
        {"anything else", [] { throw 7; }, qv::unexpected, "unexpected exception"},
    };
    for (bool workerless : {false, true}) {
        auto pool = boost::make_shared<ThreadPool>(1, 0);
        pool->setWorkerless(workerless);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (workerless ? ", run by the waiting thread" : ", on a worker"));
            tpool::Future thrown = pool->schedule([&row] {
                // Left pending before the throw: no part of the failure.
                (void)QV_FAIL(qv::notFound, "before the throw");
                row.raise();
                return qv::ok;
            });
            tpool::Future next = pool->schedule([] {
                return qv::handleError() ? QV_FAIL(qv::unexpected, "report left on the thread") : qv::ok;
            });
            tpool::ErrorSPtr report;
            ASSERT_NO_THROW(report = thrown.get());
            ASSERT_TRUE(report);
            EXPECT_EQ(row.code, report->code());
            EXPECT_EQ(row.message, report->messageStack());
            EXPECT_NE(std::string::npos, report->locationStack().find("errorHandler")) << report->locationStack();
            EXPECT_EQ(qv::ok, tpool::waitForReport(next));
            EXPECT_FALSE(qv::handleError());
        }
        pool->finish();
    }
}

// A future whose task was dropped unrun breaks; taking its report answers a
// failure instead of throwing.
TEST(ThreadPool, ABrokenFutureGivesAReport) {
    tpool::Future broken;
    {
        boost::packaged_task<tpool::ErrorSPtr> task([] { return qv::okError(); });
        broken = task.get_future();
    }
    const tpool::ErrorSPtr report = tpool::takeReport(broken);
    ASSERT_TRUE(report);
    EXPECT_EQ(qv::unexpected, report->code());
    EXPECT_NE(std::string::npos, report->messageStack().find("unexpected exception")) << report->messageStack();
}

} // namespace thread_pool_test
