#include "core/thread_pool/thread_pool.h"

#include "core/error/exception_report.h"
#include "core/logger/logger.h"

#include <boost/bind/bind.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/thread.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace tpool {

namespace {
const auto kIdleRetirement = std::chrono::microseconds(2000000);
const boost::posix_time::seconds kJoinWindow(5);
// The pool whose worker this thread is, if any.
thread_local const ThreadPool* tWorkerOf = nullptr;

std::vector<TaskLocal>& taskLocals() {
    static std::vector<TaskLocal> list;
    return list;
}

// The error report is the first state a task sees: none pending.
[[maybe_unused]] const bool gReportPerTask = registerTaskLocal(TaskLocal{
    [] { return std::shared_ptr<void>(std::make_shared<qv::ErrorSPtr>(qv::handleError())); },
    [](const std::shared_ptr<void>& saved) {
        qv::resetError();
        if (const qv::ErrorSPtr& report = *std::static_pointer_cast<qv::ErrorSPtr>(saved))
            qv::setError(*report);
    }});

// Runs a task on a thread that is not a worker, as a new worker would;
// with no memory to set the thread's state aside, it does not run it.
template <class Task>
void runAsOnNewWorker(Task& task) {
    const std::vector<TaskLocal>& locals = taskLocals();
    std::vector<std::shared_ptr<void>> saved;
    bool setAside = true;
    try {
        saved.reserve(locals.size());
        for (const TaskLocal& local : locals)
            saved.push_back(local.setAside());
    } catch (...) {
        setAside = false;
    }
    if (setAside)
        task();
    for (std::size_t i = saved.size(); i-- > 0;) {
        try {
            locals[i].putBack(saved[i]);
        } catch (...) {
            // A report with no memory to be put back is lost; the rest still go back.
        }
    }
}

} // namespace

bool registerTaskLocal(const TaskLocal& local) {
    taskLocals().push_back(local);
    return true;
}

ThreadPool::ThreadPool(int maxThreads, int minThreads) : maxThreads(maxThreads), minThreads(minThreads) {}

ThreadPool::~ThreadPool() { join(); }

void ThreadPool::startWorkerLocked() {
    ++startingCount_;
    try {
        boost::thread worker(boost::bind(&ThreadPool::exec_loop, shared_from_this()));
        worker.detach();
    } catch (...) {
        // The system refused a thread: keep the counts true so join does not wait in vain.
        --startingCount_;
        throw;
    }
}

Future ThreadPool::schedule(const boost::function<qv::ECode()>& task) {
    boost::shared_ptr<ThreadPool> self = shared_from_this();
    boost::unique_lock<boost::mutex> lock(mutex);
    if (!workerless_ && startingCount_ + runningCount_ < maxThreads) {
        try {
            startWorkerLocked();
        } catch (...) {
            // No thread to be had now: the task waits for a worker started
            // later or for the thread that waits on it.
        }
    }
    auto function = boost::make_shared<boost::function<qv::ECode()>>(task);
    TaskSPtr packaged = boost::make_shared<Task>(boost::bind(&ThreadPool::errorHandler, self, function));
    // The task's own state keeps the callback: it holds the task weakly.
    packaged->set_wait_callback(boost::bind(&ThreadPool::wait_callback, self, boost::weak_ptr<Task>(packaged)));
    tasks.push_back(packaged);
    condition.notify_all();
    return packaged->get_future();
}

ErrorSPtr ThreadPool::errorHandler(const boost::shared_ptr<ThreadPool>&, const TaskFunctionSPtr& task) {
    try {
        const qv::ECode code = (*task)();
        // The future keeps this wrapper alive: drop what the task bound (an
        // owner holding the task's own future would otherwise keep itself alive).
        task->clear();
        ErrorSPtr report = qv::getError();
        // A code given without a report (an observer's qv::notInterested)
        // still reaches the waiting thread.
        if (qv::isError(code) && !qv::isError(report)) {
            report = boost::make_shared<qv::Error>();
            report->set_code(code);
        }
        return report;
    } catch (...) {
        // The exception is the task's failure; what the task had left
        // pending before it is no part of it.
        qv::resetError();
        task->clear();
        return QV_CAUGHT_REPORT();
    }
}

void ThreadPool::wait_callback(const boost::weak_ptr<Task>& task) {
    // Nothing may leave here: the waiting thread goes on to block on its
    // future whatever happened.
    try {
        boost::unique_lock<boost::mutex> lock(mutex);
        if (!workerless_) {
            // A waiting worker takes a worker away from the queue; another
            // thread adds one only while tasks wait to be taken.
            if (tWorkerOf != this && tasks.empty())
                return;
            // With no worker at all (none could be started), one is needed
            // whatever the minimum.
            if (startingCount_ + idleCount_ >= minThreads && startingCount_ + runningCount_ > 0)
                return;
            try {
                startWorkerLocked();
                return;
            } catch (...) {
                // No thread to be had: this thread runs its task instead.
            }
        }
        runHere(task, lock);
    } catch (...) {
    }
}

void ThreadPool::runHere(const boost::weak_ptr<Task>& task, boost::unique_lock<boost::mutex>& lock) {
    const TaskSPtr mine = task.lock();
    const auto queued = std::find(tasks.begin(), tasks.end(), mine);
    if (!mine || queued == tasks.end())
        return;
    tasks.erase(queued);
    lock.unlock();
    // A task that cannot run here is dropped: its future then breaks, which
    // its waiter takes as the task's failure, rather than wait for a worker
    // that may never come.
    runAsOnNewWorker(*mine);
}

void ThreadPool::exec_loop() {
    tWorkerOf = this;
    boost::unique_lock<boost::mutex> lock(mutex);
    --startingCount_;
    ++runningCount_;
    auto lastTaken = std::chrono::steady_clock::now();
    for (;;) {
        while (!tasks.empty()) {
            lastTaken = std::chrono::steady_clock::now();
            TaskSPtr task = tasks.front();
            tasks.pop_front();
            lock.unlock();
            (*task)();
            task.reset();
            lock.lock();
        }
        if (finished)
            break;
        // Retire when the pool is at its limits and this worker has idled long enough.
        if (runningCount_ >= maxThreads && idleCount_ >= minThreads &&
            std::chrono::steady_clock::now() - lastTaken > kIdleRetirement)
            break;
        ++idleCount_;
        condition.wait(lock);
        --idleCount_;
    }
    --runningCount_;
    condition.notify_all();
}

void ThreadPool::join() {
    boost::unique_lock<boost::mutex> lock(mutex);
    condition.notify_all();
    while (startingCount_ > 0 || runningCount_ > 0) {
        if (!condition.timed_wait(lock, boost::get_system_time() + kJoinWindow)) {
            LGR_LOG(lgr::Critical) << "one or more threads timed out";
            return;
        }
    }
}

bool ThreadPool::setWorkerless(bool workerless) {
    boost::unique_lock<boost::mutex> lock(mutex);
    std::swap(workerless_, workerless);
    return workerless;
}

void ThreadPool::finish() {
    for (;;) {
        std::deque<TaskSPtr> left;
        {
            boost::unique_lock<boost::mutex> lock(mutex);
            finished = true;
            // Queued tasks no worker is there to take.
            if (startingCount_ + runningCount_ == 0)
                left.swap(tasks);
        }
        if (left.empty())
            break;
        // A task that cannot run here is dropped; its future breaks.
        for (const TaskSPtr& task : left)
            runAsOnNewWorker(*task);
    }
    join();
}

int ThreadPool::startingCount() const {
    boost::unique_lock<boost::mutex> lock(mutex);
    return startingCount_;
}

int ThreadPool::runningCount() const {
    boost::unique_lock<boost::mutex> lock(mutex);
    return runningCount_;
}

int ThreadPool::idleCount() const {
    boost::unique_lock<boost::mutex> lock(mutex);
    return idleCount_;
}

void waitUntilReady(Future& future) noexcept {
    try {
        future.wait();
        return;
    } catch (...) {
    }
    while (!future.is_ready())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ErrorSPtr takeReport(Future& future) noexcept {
    waitUntilReady(future);
    try {
        return future.get();
    } catch (...) {
        return QV_CAUGHT_REPORT();
    }
}

qv::ECode waitForReport(Future& future) {
    ErrorSPtr report = takeReport(future);
    if (qv::isError(report)) {
        qv::setError(*report);
        QV_CONTEXT(nullptr);
        return report->code();
    }
    return qv::ok;
}

} // namespace tpool
