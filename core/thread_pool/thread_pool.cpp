#include "core/thread_pool/thread_pool.h"

#include "core/logger/logger.h"

#include <boost/bind/bind.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/thread.hpp>
#include <boost/weak_ptr.hpp>

#include <algorithm>
#include <chrono>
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

// Runs a task on a thread that is not a worker, as a new worker would.
template <class Task>
void runAsOnNewWorker(Task& task) {
    const std::vector<TaskLocal>& locals = taskLocals();
    std::vector<std::shared_ptr<void>> saved;
    saved.reserve(locals.size());
    for (const TaskLocal& local : locals)
        saved.push_back(local.setAside());
    task();
    for (std::size_t i = locals.size(); i-- > 0;)
        locals[i].putBack(saved[i]);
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
    if (!workerless_ && startingCount_ + runningCount_ < maxThreads)
        startWorkerLocked();
    auto function = boost::make_shared<boost::function<qv::ECode()>>(task);
    TaskSPtr packaged = boost::make_shared<Task>(boost::bind(&ThreadPool::errorHandler, self, function));
    // The task's own state keeps the callback: it holds the task weakly.
    packaged->set_wait_callback(boost::bind(&ThreadPool::wait_callback, self, boost::weak_ptr<Task>(packaged)));
    tasks.push_back(packaged);
    condition.notify_all();
    return packaged->get_future();
}

ErrorSPtr ThreadPool::errorHandler(const boost::shared_ptr<ThreadPool>&, const TaskFunctionSPtr& task) {
    const qv::ECode code = (*task)();
    // The future keeps this wrapper alive: drop what the task bound (an owner
    // holding the task's own future would otherwise keep itself alive).
    task->clear();
    ErrorSPtr report = qv::getError();
    // A code given without a report (an observer's qv::notInterested) still
    // reaches the waiting thread.
    if (qv::isError(code) && !qv::isError(report)) {
        report = boost::make_shared<qv::Error>();
        report->set_code(code);
    }
    return report;
}

void ThreadPool::wait_callback(const boost::weak_ptr<Task>& task) {
    boost::unique_lock<boost::mutex> lock(mutex);
    if (workerless_) {
        // The waiting thread runs its task unless another thread took it.
        const TaskSPtr mine = task.lock();
        const auto queued = std::find(tasks.begin(), tasks.end(), mine);
        if (!mine || queued == tasks.end())
            return;
        tasks.erase(queued);
        lock.unlock();
        runAsOnNewWorker(*mine);
        return;
    }
    // A waiting worker takes a worker away from the queue; another thread
    // adds one only while tasks wait to be taken.
    if (tWorkerOf != this && tasks.empty())
        return;
    if (startingCount_ + idleCount_ < minThreads)
        startWorkerLocked();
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

qv::ECode waitForReport(Future& future) {
    ErrorSPtr report = future.get();
    if (qv::isError(report)) {
        qv::setError(*report);
        QV_CONTEXT(nullptr);
        return report->code();
    }
    return qv::ok;
}

} // namespace tpool
