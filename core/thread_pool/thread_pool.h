#ifndef DOVETEL_CORE_THREAD_POOL_THREAD_POOL_H
#define DOVETEL_CORE_THREAD_POOL_THREAD_POOL_H

// Worker pool for tasks that may wait on other tasks of the same pool: a
// worker that starts waiting on a future of its own pool starts one more
// worker when too few are idle, so nested work cannot starve. Another thread
// does so only while tasks wait to be taken. A workerless pool starts no
// worker: each task runs on the thread that waits for it.

#include "core/error/qverror.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/future.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/weak_ptr.hpp>

#include <cstddef>
#include <deque>
#include <memory>
#include <utility>

namespace tpool {

// Thread-local state that a task sees or changes. A task run by a thread
// that is not a worker (the thread that waits for it on a workerless pool,
// or the one that finishes the pool) runs with every registered state set
// aside and fresh, and the thread gets its own back afterwards: the task
// sees what it would see on a new worker, and the thread finds its state as
// it left it.
struct TaskLocal {
    // Takes this thread's state out, leaving what a new thread starts with.
    std::shared_ptr<void> (*setAside)();
    // Drops what the task left and puts the taken state back.
    void (*putBack)(const std::shared_ptr<void>& saved);
};

// Registers from a static initialiser; the list is only read once main runs.
bool registerTaskLocal(const TaskLocal& local);

// Registers a thread_local variable, reached through `variable`, that a new
// thread starts with as T().
template <class T, T& (*variable)()>
bool registerTaskLocalVariable() {
    return registerTaskLocal(TaskLocal{[] {
                                           std::shared_ptr<void> saved = std::make_shared<T>(std::move(variable()));
                                           variable() = T();
                                           return saved;
                                       },
                                       [](const std::shared_ptr<void>& saved) {
                                           variable() = std::move(*std::static_pointer_cast<T>(saved));
                                       }});
}

typedef boost::shared_ptr<qv::Error> ErrorSPtr;
typedef boost::unique_future<ErrorSPtr> Future;

class ThreadPool : public boost::enable_shared_from_this<ThreadPool> {
public:
    ThreadPool(int maxThreads, int minThreads);
    virtual ~ThreadPool();

    // Queues the task; the future carries the report the task left behind
    // (the shared ok report when none, a report holding only the task's code
    // when it failed without one, the report of an exception that left the
    // task: qv::allocationFailed for std::bad_alloc). Never blocks on the
    // task. When no worker can be started the task stays queued: a thread
    // that waits for it runs it.
    virtual Future schedule(const boost::function<qv::ECode()>& task);

    // Workerless, no worker starts: a task runs on the first thread that
    // waits for it, or on the thread that finishes the pool. For jobs that
    // are done before a thread would have started. Workers that run go on.
    // Answers the setting it replaces.
    bool setWorkerless(bool workerless);

    // Lets the workers leave once the queue is empty, then joins them. With
    // no worker left, this thread runs what is still queued.
    void finish();
    // Waits until no worker is starting or running; gives up after five
    // silent seconds.
    void join();

    // Counts, for tests and diagnostics.
    int startingCount() const;
    int runningCount() const;
    int idleCount() const;

private:
    typedef boost::packaged_task<ErrorSPtr> Task;
    typedef boost::shared_ptr<Task> TaskSPtr;

    void exec_loop();
    void wait_callback(const boost::weak_ptr<Task>& task);
    void startWorkerLocked();
    // Runs the task on this thread, as a new worker would, unless another
    // thread took it already.
    void runHere(const boost::weak_ptr<Task>& task, boost::unique_lock<boost::mutex>& lock);
    typedef boost::shared_ptr<boost::function<qv::ECode()>> TaskFunctionSPtr;
    static ErrorSPtr errorHandler(const boost::shared_ptr<ThreadPool>& pool, const TaskFunctionSPtr& task);

    const int maxThreads;
    const int minThreads;
    bool finished = false;
    bool workerless_ = false;
    int startingCount_ = 0;
    int runningCount_ = 0;
    int idleCount_ = 0;
    std::deque<TaskSPtr> tasks;
    mutable boost::mutex mutex;
    boost::condition_variable_any condition;
};

typedef boost::shared_ptr<ThreadPool> ThreadPoolSPtr;

// Keeps a pool workerless while it lives.
class WorkerlessScope {
public:
    explicit WorkerlessScope(const ThreadPoolSPtr& pool) : pool_(pool), was_(pool && pool->setWorkerless(true)) {}
    ~WorkerlessScope() {
        if (pool_)
            pool_->setWorkerless(was_);
    }
    WorkerlessScope(const WorkerlessScope&) = delete;
    WorkerlessScope& operator=(const WorkerlessScope&) = delete;

private:
    ThreadPoolSPtr pool_;
    bool was_;
};

// Blocks until the future is ready. Never throws: when the wait itself
// fails (no memory for it), the thread looks at the future every
// millisecond until the task is done.
void waitUntilReady(Future& future) noexcept;

// Waits, then takes the task's report. Never throws: a future broken
// without a result gives the report of that failure.
ErrorSPtr takeReport(Future& future) noexcept;

// Waits on a pool future; on failure installs the task's report as this
// thread's report and answers its code.
[[nodiscard]] qv::ECode waitForReport(Future& future);

// Waits, when it goes, for every future of an array that is still valid:
// tasks that write into the caller's frame end before the frame does, also
// when the caller leaves early (a failure, an exception).
class WaitOnExit {
public:
    WaitOnExit(Future* futures, std::size_t count) : futures_(futures), count_(count) {}
    ~WaitOnExit() {
        for (std::size_t i = 0; i < count_; ++i)
            if (futures_[i].valid())
                waitUntilReady(futures_[i]);
    }
    WaitOnExit(const WaitOnExit&) = delete;
    WaitOnExit& operator=(const WaitOnExit&) = delete;

private:
    Future* futures_;
    std::size_t count_;
};

} // namespace tpool

#endif
