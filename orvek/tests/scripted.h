/*
 * Test doubles for the merge engine. A test scripts the answers, hands the objects and document to
 * the code under test, then reads the merge counters and the call log. An object replays the
 * answer belonging to the kind of merge called, and the document logs an operation before
 * answering it. The log and the two per-object maps share one mutex, while the plain answer fields
 * are unguarded and so have to be set before other threads use the document.
 */
#ifndef DOVETEL_ORVEK_TESTS_SCRIPTED_H
#define DOVETEL_ORVEK_TESTS_SCRIPTED_H

// Documents and objects for engine tests that answer as scripted and record
// what they were asked.

#include "core/error/qverror.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/document/document.h"
#include "orvek/document/output_document.h"
#include "orvek/object/object.h"

#include <boost/make_shared.hpp>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace orvek_test {

using orvek::ObjectSPtr;
using Source = orvek::ObjectPartial::ESourceId;

// Scripted errors go through QV_FAIL, so that a report with this text accompanies the code, which
// a bare return would not give.
inline qv::ECode fail(qv::ECode code) { return QV_FAIL(code, "scripted failure"); }

// One scripted answer: a code and, on success, a result.
struct Answer {
    // Left unscripted, an answer means success with a null result, not a failure.
    qv::ECode code = qv::ok;
    ObjectSPtr result;
};

// An object whose merges answer as scripted.
class ScriptedObject : public orvek::Object {
public:
    explicit ScriptedObject(std::string name) : name(std::move(name)) {}

    const std::string name;
    // One answer per kind of merge, replayed whatever the subject and the other objects are.
    Answer on3way, on2way, onTwins, onSingle;
    // Counts calls of all four kinds together, failed ones included. Atomic, so merges on several
    // threads lose no count.
    std::atomic<int> merges{0};

    qv::ECode merge3way(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr&, const ObjectSPtr&,
                        ObjectSPtr& result) override {
        return play(on3way, result);
    }
    qv::ECode merge2way(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr&, ObjectSPtr& result) override {
        return play(on2way, result);
    }
    qv::ECode mergeTwins(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr&, ObjectSPtr& result) override {
        return play(onTwins, result);
    }
    qv::ECode mergeSingle(const orvek::MergeObjectsSubjectSPtr&, ObjectSPtr& result) override {
        return play(onSingle, result);
    }

private:
    // Counting comes first, so a scripted failure is counted too; result is then left as the
    // caller had it.
    qv::ECode play(const Answer& answer, ObjectSPtr& result) {
        ++merges;
        if (answer.code != qv::ok)
            return fail(answer.code);
        result = answer.result;
        return qv::ok;
    }
};

typedef boost::shared_ptr<ScriptedObject> ScriptedObjectSPtr;

// The static cast holds because the builder was given a ScriptedObject just above; finalize()
// hands it back under a more general pointer type.
inline ScriptedObjectSPtr scripted(const std::string& name, const Source& source = Source(),
                                   const orvek::DescriptorSPtr& descriptor = orvek::DescriptorSPtr()) {
    orvek::ObjectPartial::Builder builder(new ScriptedObject(name));
    builder.set_source(source).set_descriptor(descriptor);
    return boost::static_pointer_cast<ScriptedObject>(builder.finalize());
}

// Accepts null and objects of other types, so a log entry can be formed for whatever the engine
// passes.
inline std::string nameOf(const ObjectSPtr& object) {
    if (!object)
        return "(none)";
    const auto* named = dynamic_cast<const ScriptedObject*>(object.get());
    return named ? named->name : "(other)";
}

// An output document that only remembers what it wraps.
class RecordedOutput : public orvek::OutputDocument {
public:
    explicit RecordedOutput(const ObjectSPtr& merged) : merged(merged) {}
    // Reports success without using the path, so no file is written.
    qv::ECode save(const primitive::LocalPathSPtr&) override { return qv::ok; }
    const ObjectSPtr merged;
};

// A document whose operations answer as scripted. Explanations not scripted
// answer qv::notInterested; packing not scripted gives the object itself.
class ScriptedDocument : public orvek::Document {
public:
    Answer production;
    Answer metadata;
    qv::ECode preprocessCode = qv::ok;
    ObjectSPtr preprocessed;
    qv::ECode dropCode = qv::ok;
    // Runs inside getObject, on the pool thread.
    std::function<void()> duringProduction;

    // The key is the bare address and keeps nothing alive: the test must hold the object as long
    // as the script matters. Scripting the same object again replaces its answer.
    void explainAs(const ObjectSPtr& object, const Answer& answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        explanations_[object.get()] = answer;
    }
    void packAs(const ObjectSPtr& object, const ObjectSPtr& packed) {
        std::lock_guard<std::mutex> lock(mutex_);
        packs_[object.get()] = packed;
    }

    // Returns a copy taken under the lock, so the caller can walk it while other threads still
    // append.
    std::vector<std::string> log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }

    qv::ECode getObject(ObjectSPtr& result) override {
        record("getObject");
        // The mutex is free again here, so the hook may call log() or explainAs() without
        // deadlock. It runs before the code is checked, hence also when production is scripted to
        // fail.
        if (duringProduction)
            duringProduction();
        if (production.code != qv::ok)
            return fail(production.code);
        result = production.result;
        return qv::ok;
    }
    qv::ECode getMetadata(ObjectSPtr& result) override {
        record("getMetadata");
        if (metadata.code != qv::ok)
            return fail(metadata.code);
        result = metadata.result;
        return qv::ok;
    }
    qv::ECode preprocessObject(const ObjectSPtr& object, ObjectSPtr& result) override {
        record("preprocess " + nameOf(object));
        if (preprocessCode != qv::ok)
            return fail(preprocessCode);
        result = preprocessed;
        return qv::ok;
    }
    qv::ECode explainObject(const ObjectSPtr& object, ObjectSPtr& result) override {
        record("explain " + nameOf(object));
        Answer answer;
        {
            // The answer is copied out under the lock, which is released before any failure is
            // reported.
            std::lock_guard<std::mutex> lock(mutex_);
            const auto it = explanations_.find(object.get());
            if (it == explanations_.end())
                return qv::notInterested;
            answer = it->second;
        }
        // A decline carries no report, as the documents' own declines.
        if (answer.code == qv::notInterested)
            return qv::notInterested;
        if (answer.code != qv::ok)
            return fail(answer.code);
        result = answer.result;
        return qv::ok;
    }
    qv::ECode packObject(const ObjectSPtr& object, ObjectSPtr& result) override {
        record("pack " + nameOf(object));
        // Must follow record(), which locks the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = packs_.find(object.get());
        result = it == packs_.end() ? object : it->second;
        return qv::ok;
    }
    qv::ECode objectDetected(const ObjectSPtr& object) override {
        record("detected " + nameOf(object));
        return qv::ok;
    }
    qv::ECode createOutputDocument(const ObjectSPtr& merged, orvek::OutputDocumentSPtr& result) override {
        record("output " + nameOf(merged));
        result = boost::make_shared<RecordedOutput>(merged);
        return qv::ok;
    }
    qv::ECode objectDropped(const ObjectSPtr& object) override {
        record("dropped " + nameOf(object));
        return dropCode == qv::ok ? qv::ok : fail(dropCode);
    }

private:
    // Never call this with mutex_ held. With several threads, entries stand in the order in which
    // the lock was taken.
    void record(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(entry);
    }

    std::mutex mutex_;
    std::vector<std::string> log_;
    std::map<const orvek::Object*, Answer> explanations_;
    std::map<const orvek::Object*, ObjectSPtr> packs_;
};

typedef boost::shared_ptr<ScriptedDocument> ScriptedDocumentSPtr;

} // namespace orvek_test

#endif
