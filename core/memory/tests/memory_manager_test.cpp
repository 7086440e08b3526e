#include "core/memory/memory_configuration.h"
#include "core/memory/memory_manager.h"

#include <boost/make_shared.hpp>
#include <boost/thread/future.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <vector>

namespace memory_manager_test {

using mem::MemoryManager;

template <class F>
bool eventually(F condition) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Records which releases ran, in order, and with what manager.
struct Recorder {
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> withNullManager{0};

    mem::ReleaseFunction release(int id) {
        return [this, id](const mem::MemoryManagerSPtr& manager) {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(id);
            if (!manager)
                ++withNullManager;
        };
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return order.size();
    }
};

class MemoryManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mem::gMemoryConfig = boost::make_shared<mem::MemoryConfiguration>();
        pool = boost::make_shared<tpool::ThreadPool>(2, 2);
        manager = boost::make_shared<MemoryManager>(pool);
    }
    void TearDown() override {
        // A batch holds the manager; finishing releases it, as the owner does at shut-down.
        manager->finish();
        manager.reset();
        pool->finish();
        mem::gMemoryConfig.reset();
    }

    tpool::ThreadPoolSPtr pool;
    mem::MemoryManagerSPtr manager;
    Recorder recorder;
};

TEST_F(MemoryManagerTest, SmallQueueWaitsForAnExplicitBatch) {
    // Sixteen or fewer pending releases start no batch.
    for (int i = 0; i < 3; ++i)
        manager->queue(recorder.release(i));
    EXPECT_EQ(3u, manager->pendingCount());
    EXPECT_EQ(qv::ok, manager->free(5));
    EXPECT_EQ(0u, recorder.count());
    EXPECT_EQ(qv::ok, manager->free(1));
    EXPECT_EQ((std::vector<int>{0, 1}), recorder.order);
    EXPECT_EQ(1u, manager->pendingCount());
}

TEST_F(MemoryManagerTest, StartsNoThreadBeforeABatch) {
    // A run that frees little (a start that only prints its version) pays
    // for no thread: nothing runs on the pool until a batch is due.
    for (int i = 0; i < 16; ++i)
        manager->queue(recorder.release(i));
    EXPECT_EQ(0, pool->startingCount() + pool->runningCount());
    manager->queue(recorder.release(16));
    manager->queue(recorder.release(17));
    ASSERT_TRUE(eventually([&] { return recorder.count() == 18u; }));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}), recorder.order);
}

TEST_F(MemoryManagerTest, LongQueueRunsAtOnceAndBatchesDrainIt) {
    boost::promise<void> gate;
    boost::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> firstRunning{false};
    // The first release blocks the batch, so the queue can fill up.
    manager->queue([&, opened](const mem::MemoryManagerSPtr& m) {
        firstRunning = true;
        opened.wait();
        recorder.release(0)(m);
    });
    // The batch starts once more than sixteen are pending.
    int id = 1;
    while (id <= 17)
        manager->queue(recorder.release(id++));
    ASSERT_TRUE(eventually([&] { return firstRunning.load(); }));
    while (manager->pendingCount() < MemoryManager::kRunAtOnce)
        manager->queue(recorder.release(id++));
    EXPECT_EQ(0, recorder.withNullManager.load());
    manager->queue(recorder.release(1000));
    EXPECT_EQ(1, recorder.withNullManager.load()) << "the 65th release runs at once";
    EXPECT_EQ(MemoryManager::kRunAtOnce, manager->pendingCount());

    gate.set_value();
    // Batches take everything queued meanwhile; a later release triggers
    // another. A batch pops a release before it runs it, so wait for the
    // releases themselves, not for the empty queue.
    const size_t all = static_cast<size_t>(id + 1);
    ASSERT_TRUE(eventually([&] { return recorder.count() == all; })) << recorder.count();
    EXPECT_EQ(0u, manager->pendingCount());
    EXPECT_EQ(1, recorder.withNullManager.load());
}

TEST_F(MemoryManagerTest, CancelDropsEverythingUnlessProfiling) {
    for (int i = 0; i < 5; ++i)
        manager->queue(recorder.release(i));
    manager->cancel();
    EXPECT_TRUE(manager->isCanceled());
    EXPECT_EQ(0u, manager->pendingCount());
    manager->queue(recorder.release(99));
    EXPECT_EQ(0u, recorder.count());

    mem::gMemoryConfig->profiling = true;
    manager->queue(recorder.release(100));
    EXPECT_EQ((std::vector<int>{100}), recorder.order);
    EXPECT_EQ(1, recorder.withNullManager.load());
}

// A release queued between the last drain and the cancel (a pool task
// letting go of a tree late) is freed with profiling, never dropped.
TEST_F(MemoryManagerTest, CancelWithProfilingRunsWhatIsStillQueued) {
    mem::gMemoryConfig->profiling = true;
    for (int i = 0; i < 3; ++i)
        manager->queue(recorder.release(i));
    manager->cancel();
    EXPECT_EQ(0u, manager->pendingCount());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), recorder.order);
    EXPECT_EQ(3, recorder.withNullManager.load());
}

TEST_F(MemoryManagerTest, FinishFreesEverythingOnlyWhenProfiling) {
    struct Row { bool profiling; size_t ran; } rows[] = {{false, 0}, {true, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.profiling);
        Recorder local;
        auto m = boost::make_shared<MemoryManager>(pool);
        mem::gMemoryConfig->profiling = row.profiling;
        for (int i = 0; i < 4; ++i)
            m->queue(local.release(i));
        m->finish();
        EXPECT_EQ(row.ran, local.count());
        EXPECT_EQ(0, local.withNullManager.load()) << "a batch passes the manager itself";
        EXPECT_TRUE(m->isCanceled());
    }
}

// A release that frees piece by piece stops once the manager is canceled;
// with profiling, finishing must let the running batch end first, or the
// tree it is freeing is left half freed.
TEST_F(MemoryManagerTest, ProfilingFinishLetsTheRunningBatchEnd) {
    mem::gMemoryConfig->profiling = true;
    boost::promise<void> gate;
    boost::shared_future<void> opened = gate.get_future().share();
    std::atomic<bool> firstRunning{false};
    std::atomic<bool> sawCancel{false};
    manager->queue([&, opened](const mem::MemoryManagerSPtr& m) {
        firstRunning = true;
        opened.wait();
        if (m && m->isCanceled())
            sawCancel = true;
        recorder.release(0)(m);
    });
    for (int id = 1; id <= 17; ++id)
        manager->queue(recorder.release(id));
    ASSERT_TRUE(eventually([&] { return firstRunning.load(); }));
    std::thread finisher([&] { manager->finish(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    gate.set_value();
    finisher.join();
    EXPECT_FALSE(sawCancel.load());
    EXPECT_EQ(18u, recorder.count());
    EXPECT_TRUE(manager->isCanceled());
}

} // namespace memory_manager_test
