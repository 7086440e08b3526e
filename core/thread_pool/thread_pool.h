#ifndef DOVETEL_CORE_THREAD_POOL_THREAD_POOL_H
#define DOVETEL_CORE_THREAD_POOL_THREAD_POOL_H

// Worker pool for tasks that may wait on other tasks of the same pool: a
// worker that starts waiting on a future of its own pool starts one more
// worker when too few are idle, so nested work cannot starve. Another thread
// does so only while tasks wait to be taken.

#include "core/error/qverror.h"

#include <boost/enable_shared_from_this.hpp>
#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/future.hpp>
#include <boost/thread/mutex.hpp>

#include <deque>

namespace tpool {

typedef boost::shared_ptr<qv::Error> ErrorSPtr;
typedef boost::unique_future<ErrorSPtr> Future;

class ThreadPool : public boost::enable_shared_from_this<ThreadPool> {
public:
    ThreadPool(int maxThreads, int minThreads);
    virtual ~ThreadPool();

    // Queues the task; the future carries the report the task left behind
    // (the shared ok report when none, a report holding only the task's code
    // when it failed without one). Never blocks on the task.
    virtual Future schedule(const boost::function<qv::ECode()>& task);

    // Lets the workers leave once the queue is empty, then joins them.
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
    void wait_callback();
    void startWorkerLocked();
    typedef boost::shared_ptr<boost::function<qv::ECode()>> TaskFunctionSPtr;
    static ErrorSPtr errorHandler(const boost::shared_ptr<ThreadPool>& pool, const TaskFunctionSPtr& task);

    const int maxThreads;
    const int minThreads;
    bool finished = false;
    int startingCount_ = 0;
    int runningCount_ = 0;
    int idleCount_ = 0;
    std::deque<TaskSPtr> tasks;
    mutable boost::mutex mutex;
    boost::condition_variable_any condition;
};

typedef boost::shared_ptr<ThreadPool> ThreadPoolSPtr;

// Waits on a pool future; on failure installs the task's report as this
// thread's report and answers its code.
[[nodiscard]] qv::ECode waitForReport(Future& future);

} // namespace tpool

#endif
