#include "zip/archive/add_in_order.h"

#include "core/error/qverror.h"
#include "core/thread_pool/thread_pool.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>

namespace zip {

namespace {

// Entries above this size are deflated while they are written, never held.
const std::uint64_t kLargeEntry = std::uint64_t(8) << 20;
// How far deflating may run ahead of writing.
const std::size_t kAheadEntries = 64;
const std::uint64_t kAheadBytes = std::uint64_t(32) << 20;

struct Slot {
    enum State { waiting, working, done };
    State state = waiting;
    DeflatedEntry deflated;
    qv::ErrorSPtr failure;
};

struct Work {
    explicit Work(const std::vector<EntryToAdd>& e) : entries(e), slots(e.size()) {}

    bool large(std::size_t i) const { return entries[i].size > kLargeEntry; }

    // Claims the next entry that may be deflated ahead now, the lock held.
    bool claim(std::size_t& index) {
        while (next < entries.size() && large(next))
            ++next; // left to the writer
        if (stop || next >= entries.size() || next >= written + kAheadEntries)
            return false;
        // One entry at least, however large the window already is.
        if (next > written && ahead + entries[next].size > kAheadBytes)
            return false;
        index = next++;
        ahead += entries[index].size;
        slots[index].state = Slot::working;
        return true;
    }

    // Deflates a claimed entry, without the lock.
    void deflate(std::size_t index) {
        DeflatedEntry deflated;
        qv::ErrorSPtr failure;
        try {
            primitive::ByteReaderUPtr reader;
            qv::ECode code = entries[index].open(reader);
            if (!qv::isError(code))
                code = deflateEntry(*reader, deflated);
            if (qv::isError(code))
                failure = qv::handleError();
        } catch (const std::bad_alloc&) {
            QV_FAIL(qv::allocationFailed, "Not enough memory to deflate an entry");
            failure = qv::handleError();
        }
        std::lock_guard<std::mutex> lock(mutex);
        Slot& slot = slots[index];
        slot.deflated = std::move(deflated);
        slot.failure = failure;
        slot.state = Slot::done;
        if (failure)
            stop = true;
        changed.notify_all();
    }

    const std::vector<EntryToAdd>& entries;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Slot> slots;
    std::size_t next = 0;      // the next entry to claim
    std::size_t written = 0;   // entries written
    std::uint64_t ahead = 0;   // sizes of the claimed entries not yet written
    bool stop = false;         // helpers claim nothing more
    int running = 0;           // helpers at work
};

typedef boost::shared_ptr<Work> WorkSPtr;

// A task that starts after the writing ended finds stop set and leaves at
// once: the entries may be gone by then.
qv::ECode helpOut(const WorkSPtr& work) {
    std::unique_lock<std::mutex> lock(work->mutex);
    if (work->stop)
        return qv::ok;
    ++work->running;
    for (;;) {
        std::size_t index = 0;
        if (work->claim(index)) {
            lock.unlock();
            work->deflate(index);
            lock.lock();
            continue;
        }
        if (work->stop || work->next >= work->entries.size())
            break;
        work->changed.wait(lock);
    }
    --work->running;
    work->changed.notify_all();
    return qv::ok;
}

// Stops the helpers and waits until none is at work.
void stopHelpers(Work& work) {
    std::unique_lock<std::mutex> lock(work.mutex);
    work.stop = true;
    work.changed.notify_all();
    work.changed.wait(lock, [&work] { return work.running == 0; });
}

// Writes entry `index` once it is deflated, deflating it (or others) here
// while it is not.
qv::ECode writeNext(ZipArchiveWriter& writer, Work& work, std::size_t index, boost::posix_time::ptime time) {
    const EntryToAdd& entry = work.entries[index];
    std::unique_lock<std::mutex> lock(work.mutex);
    if (work.large(index)) {
        if (work.next == index)
            ++work.next;
        lock.unlock();
        primitive::ByteReaderUPtr reader;
        QV_TRY(entry.open(reader));
        QV_TRY(writer.addFrom(entry.path, time, *reader));
        lock.lock();
    } else {
        Slot& slot = work.slots[index];
        while (slot.state != Slot::done) {
            std::size_t other = 0;
            if (work.claim(other)) {
                lock.unlock();
                work.deflate(other);
                lock.lock();
            } else if (slot.state == Slot::waiting) {
                // Claimed by nobody, helpers stopped: deflate it here.
                slot.state = Slot::working;
                work.ahead += entry.size;
                work.next = std::max(work.next, index + 1);
                lock.unlock();
                work.deflate(index);
                lock.lock();
            } else {
                work.changed.wait(lock);
            }
        }
        if (slot.failure) {
            qv::setError(*slot.failure);
            QV_CONTEXT(nullptr);
            return slot.failure->code();
        }
        DeflatedEntry deflated = std::move(slot.deflated);
        slot.deflated = DeflatedEntry();
        lock.unlock();
        QV_TRY(writer.addDeflated(entry.path, time, deflated));
        lock.lock();
        work.ahead -= entry.size;
    }
    work.written = index + 1;
    work.changed.notify_all();
    return qv::ok;
}

} // namespace

qv::ECode addInOrder(ZipArchiveWriter& writer, const std::vector<EntryToAdd>& entries, boost::posix_time::ptime time,
                     const boost::shared_ptr<tpool::ThreadPool>& pool, int helpers) {
    const WorkSPtr work = boost::make_shared<Work>(entries);
    // Helpers read the caller's entries: they stop before this returns,
    // an exception included.
    struct StopOnExit {
        Work& work;
        ~StopOnExit() { stopHelpers(work); }
    } const stopOnExit{*work};
    if (pool) {
        for (int i = 0; i < helpers && static_cast<std::size_t>(i + 1) < entries.size(); ++i)
            pool->schedule([work] { return helpOut(work); });
    }
    qv::ECode code = qv::ok;
    for (std::size_t i = 0; i < entries.size() && !qv::isError(code); ++i)
        code = writeNext(writer, *work, i, time);
    // The first failure stays the report: helpers leave none behind.
    stopHelpers(*work);
    if (qv::isError(code))
        QV_CONTEXT(nullptr);
    return code;
}

} // namespace zip
