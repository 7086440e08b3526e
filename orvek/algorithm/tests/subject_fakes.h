/*
 * Plays the observers of a merge: a test sets the public fields, runs the merge and then reads
 * back which events arrived. An event is recorded before the answer is chosen, so failing calls
 * are recorded too. FakePolicy takes no lock, so calls to it must not overlap. The other two lock
 * each call, but their records are read without the lock, so a test has to wait until the merge
 * has ended.
 */
#ifndef DOVETEL_ORVEK_ALGORITHM_TESTS_SUBJECT_FAKES_H
#define DOVETEL_ORVEK_ALGORITHM_TESTS_SUBJECT_FAKES_H

// Observers of the merge subject that answer as told and record what they saw.

#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/object/i_object_observer.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace orvek_test {

using orvek::ObjectSPtr;

// Answers `code`; qv::discontinue goes through the interface's default (a report).
inline qv::ECode answer(qv::ECode code) {
    // Success must not pass through QV_FAIL, or a report would be left behind without a failure.
    if (code == qv::ok)
        return qv::ok;
    return QV_FAIL(code, "fake observer answer");
}

class FakePolicy : public orvek::IMergePolicyObserver {
public:
    qv::ECode code = qv::ok;   // answer to conflicts
    bool decide = true;        // set handled
    ObjectSPtr choice;         // put into the result
    // Separate from `code`, so that a test can let conflicts succeed and packing fail, or the
    // reverse.
    qv::ECode packCode = qv::ok;
    ObjectSPtr packed;         // result of packing (empty: leave it)
    std::vector<std::string> calls;

    qv::ECode onCollision(const ObjectSPtr&, const ObjectSPtr&, const ObjectSPtr&, bool& handled,
                          ObjectSPtr& out) override {
        return conflict("collision", handled, out);
    }
    qv::ECode onMissingChange(const ObjectSPtr&, const ObjectSPtr&, bool& handled, ObjectSPtr& out) override {
        return conflict("missingChange", handled, out);
    }
    qv::ECode onEvilTwins(const ObjectSPtr&, const ObjectSPtr&, bool& handled, ObjectSPtr& out) override {
        return conflict("evilTwins", handled, out);
    }
    qv::ECode onUnmergeableSingle(const ObjectSPtr&, bool& handled, ObjectSPtr& out) override {
        return conflict("unmergeableSingle", handled, out);
    }
    qv::ECode onPackage(const ObjectSPtr&, ObjectSPtr& out) override {
        calls.push_back("package");
        if (packCode != qv::ok)
            return answer(packCode);
        out = packed;
        return qv::ok;
    }

private:
    // On failure `handled` and `out` stay as the caller passed them. With `decide` false the
    // answer is ok, but `handled` becomes false and `out` is left alone, so `choice` has no
    // effect.
    qv::ECode conflict(const char* event, bool& handled, ObjectSPtr& out) {
        calls.push_back(event);
        if (code != qv::ok)
            return answer(code);
        handled = decide;
        if (decide)
            out = choice;
        return qv::ok;
    }
};

class FakeMergeObjects : public orvek::IMergeObjectsObserver {
public:
    qv::ECode code = qv::ok;
    ObjectSPtr choice;   // result of conflicts
    ObjectSPtr packed;   // result of packing
    ObjectSPtr preprocessed;
    std::vector<std::string> calls;
    // Replaced by each call while `calls` grows, so it belongs to the last entry of `calls`.
    std::vector<ObjectSPtr> arguments; // of the last call

    qv::ECode onPreprocess(const ObjectSPtr& object, ObjectSPtr& out) override {
        return take("preprocess", {object}, preprocessed, out);
    }
    qv::ECode onCollision(const ObjectSPtr& b, const ObjectSPtr& l1, const ObjectSPtr& l2, ObjectSPtr& out) override {
        return take("collision", {b, l1, l2}, choice, out);
    }
    qv::ECode onMissingChange(const ObjectSPtr& b, const ObjectSPtr& l, ObjectSPtr& out) override {
        return take("missingChange", {b, l}, choice, out);
    }
    qv::ECode onEvilTwins(const ObjectSPtr& l1, const ObjectSPtr& l2, ObjectSPtr& out) override {
        return take("evilTwins", {l1, l2}, choice, out);
    }
    qv::ECode onUnmergeableSingle(const ObjectSPtr& o, ObjectSPtr& out) override {
        return take("unmergeableSingle", {o}, choice, out);
    }
    qv::ECode onPackage(const ObjectSPtr& merged, ObjectSPtr& out) override {
        return take("package", {merged}, packed, out);
    }
    // A drop has no result to give, so take() gets an empty value and a throwaway output.
    qv::ECode onDrop(const ObjectSPtr& object) override {
        ObjectSPtr ignored;
        return take("drop", {object}, ObjectSPtr(), ignored);
    }

private:
    // `args` is taken by value so that it can be moved into `arguments`. `out` is written only
    // when `code` is ok. The lock is held to the end, so `calls` and `arguments` change together.
    qv::ECode take(const char* event, std::vector<ObjectSPtr> args, const ObjectSPtr& value, ObjectSPtr& out) {
        std::lock_guard<std::mutex> lock(mutex_);
        calls.push_back(event);
        arguments = std::move(args);
        if (code != qv::ok)
            return answer(code);
        out = value;
        return qv::ok;
    }
    std::mutex mutex_;
};

// Keeps the prepared objects in the order they arrive, repeated ones included, and answers ok to
// each.
class PreparedRecorder : public orvek::IObjectObserver {
public:
    qv::ECode onPrepared(const ObjectSPtr& merged) override {
        std::lock_guard<std::mutex> lock(mutex_);
        prepared.push_back(merged);
        return qv::ok;
    }
    std::vector<ObjectSPtr> prepared;

private:
    std::mutex mutex_;
};

} // namespace orvek_test

#endif
