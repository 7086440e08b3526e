/*
 * Checks the start-up globals, the merge options and the waits on pool tasks, using the real
 * engine that engine_environment.h starts once for the whole binary. The option tests build
 * private configuration managers, so the global group keeps its defaults. The wait tests schedule
 * small tasks on the shared gThreadPool and use gates, flags and sleeps to force an order of
 * completion that a faulty wait would get wrong.
 */
#include "orvek/configuration/orvek_merge_configuration.h"
#include "orvek/system/global_memory_manager.h"
#include "orvek/system/global_thread_pool.h"
#include "orvek/system/task_future.h"
#include "orvek/system/tests/engine_environment.h"

#include "core/configuration/configuration_manager.h"

#include <boost/make_shared.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <boost/thread/future.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

namespace po = boost::program_options;

namespace system_test {

// Asks the condition about every 5 ms until it holds or the limit passes, so it must bear being
// called repeatedly. The last call after the deadline counts a condition that came true during the
// final sleep; with a zero limit it is the only call.
template <class F>
bool eventually(F condition, std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

TEST(EngineGlobals, StartUpMakesThePoolTheMemoryManagerAndTheOptionGroup) {
    // These are ASSERTs because the lines below dereference gMergeConfig: a null must end the
    // test, not crash the binary.
    ASSERT_TRUE(orvek::gThreadPool);
    ASSERT_TRUE(orvek::gMemoryManager);
    ASSERT_TRUE(orvek::gMergeConfig);
    // Without options the group holds the defaults.
    EXPECT_EQ(10u, orvek::gMergeConfig->options.maxLessChangesBonus);
    EXPECT_EQ(50u, orvek::gMergeConfig->options.maxChangedPercentage);
    EXPECT_EQ(4u, orvek::gMergeConfig->options.minSizeOfChangesHole);
    EXPECT_EQ("OrvekMerge", orvek::gMergeConfig->name());
}

// An object handed to the memory manager outlives the caller's reference
// and goes with the manager's next batch, not before.
TEST(EngineGlobals, AnObjectReleasedLaterGoesWithTheManagersBatch) {
    ASSERT_TRUE(orvek::gMemoryManager);
    // Empties what was pending before this test, so that the count of 1 below is this object's
    // alone.
    orvek::gMemoryManager->drain();
    boost::shared_ptr<int> object = boost::make_shared<int>(7);
    // Watches the object without keeping it alive: after object.reset() the manager's reference is
    // the only one left, and expired() tells when that goes too.
    const boost::weak_ptr<int> watch = object;
    orvek::releaseLater(object);
    object.reset();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(1u, orvek::gMemoryManager->pendingCount());
    orvek::gMemoryManager->drain();
    EXPECT_TRUE(watch.expired());
    orvek::releaseLater(boost::shared_ptr<int>()); // nothing to hold
    EXPECT_EQ(0u, orvek::gMemoryManager->pendingCount());
}

// The "config" option that the application declares, for a private manager.
class ConfigFileOption : public cfg::Configuration {
public:
    std::string name() const override { return "App"; }
    po::options_description commandLineOptions() override {
        auto d = makeDescription("App options");
        // The option stores its value through &file, so this object has to outlive the parse; the
        // manager shares ownership of it.
        d.add_options()("config,x", po::value<std::string>(&file)->default_value(""), "file");
        return d;
    }
    std::string file;
};

// One parser run: the arguments after the program name, an optional configuration file, and the
// three option values expected afterwards.
struct ParseCase {
    const char* name;
    std::vector<const char*> args;
    const char* fileText; // null: no configuration file
    unsigned long bonus, percentage, hole;
};

TEST(MergeConfiguration, KeysFromCommandLineAndFile) {
    const std::string file = ::testing::TempDir() + "orvek_merge_config.ini";
    // The last row shows that the sources combine key by key: 70 from the command line beats 20
    // from the file, the hole size 9 still comes from the file, and the bonus that neither names
    // stays at 10.
    const ParseCase cases[] = {
        {"defaults", {}, nullptr, 10, 50, 4},
        {"percentage only", {"--orvek.merge.text.maxChangedPercentage", "70"}, nullptr, 10, 70, 4},
        {"bonus only", {"--orvek.merge.text.maxLessChangesBonus", "3"}, nullptr, 3, 50, 4},
        {"file", {}, "orvek.merge.text.minSizeOfChangesHole=9\n", 10, 50, 9},
        {"command line wins over file",
         {"--orvek.merge.text.maxChangedPercentage", "70"},
         "orvek.merge.text.maxChangedPercentage=20\norvek.merge.text.minSizeOfChangesHole=9\n",
         10, 70, 9},
    };
    for (const ParseCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh group and manager for each row, so a value set by one row can't pass for a
        // default in the next.
        auto config = boost::make_shared<orvek::MergeConfiguration>();
        cfg::ConfigurationManager manager;
        manager.registerConfiguration(0, boost::make_shared<ConfigFileOption>());
        manager.registerConfiguration(orvek::MergeConfiguration::theOrderingKey, config);
        // Stands for argv[0]; the row's own arguments follow it. The last row ends up with five
        // entries: the program name, the key, 70, --config and the path.
        std::vector<const char*> args{"prog"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        if (row.fileText) {
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before parse reads it. Opening it truncates, so nothing of an
            // earlier row's text remains.
            std::ofstream(file) << row.fileText;
            args.push_back("--config");
            args.push_back(file.c_str());
        }
        ASSERT_EQ(qv::ok, manager.parse(static_cast<int>(args.size()), args.data()));
        EXPECT_EQ(row.bonus, config->options.maxLessChangesBonus);
        EXPECT_EQ(row.percentage, config->options.maxChangedPercentage);
        EXPECT_EQ(row.hole, config->options.minSizeOfChangesHole);
    }
}

// Nothing is parsed here: the defaults in the help text come from the option declarations alone.
TEST(MergeConfiguration, HelpListsTheKeysWithTheirDefaults) {
    cfg::ConfigurationManager manager;
    manager.registerConfiguration(10, boost::make_shared<orvek::MergeConfiguration>());
    // Help goes to standard output, so it is captured. No assertion that could leave the test
    // stands between here and GetCapturedStdout, which ends the capture.
    testing::internal::CaptureStdout();
    manager.printHelp();
    const std::string help = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, help.find("Orvek Merge options"));
    EXPECT_NE(std::string::npos, help.find("--orvek.merge.text.maxLessChangesBonus arg (=10)"));
    EXPECT_NE(std::string::npos, help.find("--orvek.merge.text.maxChangedPercentage arg (=50)"));
    EXPECT_NE(std::string::npos, help.find("--orvek.merge.text.minSizeOfChangesHole arg (=4)"));
}

// Runs inside a task, so the report is made on the worker; the waits have to bring it over to the
// waiting thread.
qv::ECode failWith(qv::ECode code) { return QV_FAIL(code, "task failed"); }

TEST(TaskFutures, WaitForAnyAnswersTheLowestReadyAndSkipsClearedFutures) {
    boost::promise<void> gate;
    boost::shared_future<void> opened = gate.get_future().share();
    // Holds one of the pool's two workers until the gate opens, which leaves the other for the two
    // fast tasks.
    orvek::TaskFuture slow = orvek::gThreadPool->schedule([opened] {
        opened.wait();
        return qv::ok;
    });
    orvek::TaskFuture fast1 = orvek::gThreadPool->schedule([] { return qv::ok; });
    orvek::TaskFuture fast2 = orvek::gThreadPool->schedule([] { return qv::ok; });
    // Both must be ready before the first wait: with only fast2 ready, waitForAny would rightly
    // answer 2 and the test would depend on timing.
    ASSERT_TRUE(eventually([&] { return fast1.is_ready() && fast2.is_ready(); }));
    orvek::TaskFuture* futures[] = {&slow, &fast1, &fast2};
    EXPECT_EQ(1u, orvek::waitForAny(futures, 3));
    // A default-made future is invalid, so the wait skips it, but the others keep their positions:
    // the answer is 2, not 1.
    fast1 = orvek::TaskFuture();
    EXPECT_EQ(2u, orvek::waitForAny(futures, 3));
    // Has to come before the last wait: slow is then the only valid future, and with the gate shut
    // the wait would never return.
    gate.set_value();
    fast2 = orvek::TaskFuture();
    EXPECT_EQ(0u, orvek::waitForAny(futures, 3));
}

TEST(TaskFutures, WaitForAllWaitsForEveryTaskAndReportsTheFirstFailureInOrder) {
    std::atomic<int> finished{0};
    orvek::TaskFuture a = orvek::gThreadPool->schedule([&] {
        ++finished;
        return qv::ok;
    });
    // Sleeps so that c most likely fails first. The answer must still be b's notFound, since index
    // order decides and not the order of completion.
    orvek::TaskFuture b = orvek::gThreadPool->schedule([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ++finished;
        return failWith(qv::notFound);
    });
    orvek::TaskFuture c = orvek::gThreadPool->schedule([&] {
        ++finished;
        return failWith(qv::unable);
    });
    orvek::TaskFuture* futures[] = {&a, &b, &c};
    EXPECT_EQ(qv::notFound, orvek::waitForAll(futures, 3));
    EXPECT_EQ(3, finished.load());
    // The report is now on the waiting thread: its text comes from failWith on the worker, and
    // waitForAll added the task_future.cpp location.
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_EQ(qv::notFound, report->code());
    EXPECT_EQ("task failed", report->messageStack());
    EXPECT_NE(std::string::npos, report->locationStack().find("task_future.cpp"));
}

// A task that throws at once must not end the wait while a later task still
// writes into the waiting frame: the wait reports the exception as the
// first task's failure only once every task has ended.
TEST(TaskFutures, WaitForAllWaitsPastATaskThatThrows) {
    struct Row {
        const char* name;
        std::function<void()> raise;
        qv::ECode code;
    };
    const Row rows[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, qv::allocationFailed},
        {"another exception", [] { throw std::logic_error("broken"); }, qv::unexpected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<bool> thrown{false};
        int written = 0; // in this frame, as the engine's tasks write into their caller's
        orvek::TaskFuture futures[2];
        futures[0] = orvek::gThreadPool->schedule([&] {
            // Set before the throw, because the second task waits for this flag and nothing after
            // raise() is reached.
            thrown = true;
            row.raise();
            return qv::ok;
        });
        // Writes about 50 ms after the first task is due to throw. A wait that stopped at the
        // exception would find written still 0. A plain int is enough, as it is read only after
        // this task's future was seen ready.
        futures[1] = orvek::gThreadPool->schedule([&] {
            while (!thrown)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            written = 1;
            return qv::ok;
        });
        orvek::TaskFuture* pending[] = {&futures[0], &futures[1]};
        qv::ECode code = qv::ok;
        // The exception must arrive as a report and not be thrown again here: bad_alloc becomes
        // allocationFailed, the logic_error becomes unexpected.
        ASSERT_NO_THROW(code = orvek::waitForAll(pending, 2));
        EXPECT_EQ(row.code, code);
        EXPECT_EQ(1, written) << "the wait ended while a task was still running";
        qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(row.code, report->code());
    }
}

// Both workers of the pool block in waitForAny on tasks queued behind them:
// the waits must bring in fresh workers, or nothing would ever finish.
TEST(TaskFutures, PoolTasksThatWaitOnPoolTasksDoNotDeadlock) {
    std::atomic<int> leaves{0};
    auto outer = [&leaves] {
        orvek::TaskFuture inner[3];
        for (auto& f : inner)
            f = orvek::gThreadPool->schedule([&leaves] {
                ++leaves;
                return qv::ok;
            });
        orvek::TaskFuture* futures[] = {&inner[0], &inner[1], &inner[2]};
        for (int done = 0; done < 3; ++done) {
            // Clearing the answered future makes the next round move on; otherwise the same index
            // could come back three times while other leaves still ran. Three rounds for three
            // futures also keep one valid for every call, as waitForAny requires.
            const std::size_t i = orvek::waitForAny(futures, 3);
            *futures[i] = orvek::TaskFuture();
        }
        return qv::ok;
    };
    std::vector<orvek::TaskFuture> outers;
    for (int i = 0; i < 4; ++i)
        outers.push_back(orvek::gThreadPool->schedule(outer));
    // Poll: a blocking wait here would itself add a worker and hide a deadlock.
    EXPECT_TRUE(eventually([&] {
        for (auto& f : outers)
            if (!f.is_ready())
                return false;
        return true;
    }));
    // Four outer tasks with three leaves each make 12.
    EXPECT_EQ(12, leaves.load());
}

} // namespace system_test
