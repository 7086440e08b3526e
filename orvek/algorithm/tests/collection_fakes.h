#ifndef DOVETEL_ORVEK_ALGORITHM_TESTS_COLLECTION_FAKES_H
#define DOVETEL_ORVEK_ALGORITHM_TESTS_COLLECTION_FAKES_H

// Text blobs and a merge project stand-in for the container merge tests:
// it logs every event with the texts of the objects it was given.

#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/object_factory.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <boost/make_shared.hpp>

#include <mutex>
#include <string>
#include <vector>

namespace orvek_test {

using orvek::BlobSPtr;
using orvek::ObjectSPtr;

// A canonical in-memory blob holding the text (no checksum: compared by bytes).
inline BlobSPtr blob(const std::string& text, bool canonical = true) {
    orvek::DataBinaryPartial::Builder builder;
    builder.set_data(primitive::DataFactory::create(text));
    if (!canonical)
        builder.set_properties(orvek::BlobPartial::EProperties(0));
    return builder.finalize();
}

// The text of a blob made by blob(), or the descriptor of another object;
// "-" for none.
inline std::string text(const ObjectSPtr& object) {
    if (!object)
        return "-";
    if (!orvek::ObjectFactory::isA(object, orvek::BinaryPartial::staticInprocId()))
        return orvek::descriptorText(object->descriptor());
    primitive::DataSPtr data;
    if (qv::isError(orvek::BinaryPartial::downcast(object)->obtainData(data)) || !data)
        return "?";
    return data->bytes();
}

class ScriptedProject : public orvek::IMergeObjectsObserver {
public:
    qv::ECode code = qv::ok;     // answer to conflicts
    qv::ECode packCode = qv::ok; // answer to packing
    bool resolveToNothing = false;
    boost::posix_time::ptime now;

    std::vector<std::string> events() {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }

    // Resolves to a new blob "resolved(<texts>)"; packing adds "packed".
    qv::ECode onCollision(const ObjectSPtr& b, const ObjectSPtr& l1, const ObjectSPtr& l2, ObjectSPtr& out) override {
        return resolve("collision " + text(b) + "," + text(l1) + "," + text(l2), out);
    }
    qv::ECode onMissingChange(const ObjectSPtr& b, const ObjectSPtr& l, ObjectSPtr& out) override {
        return resolve("missingChange " + text(b) + "," + text(l), out);
    }
    qv::ECode onEvilTwins(const ObjectSPtr& l1, const ObjectSPtr& l2, ObjectSPtr& out) override {
        return resolve("evilTwins " + text(l1) + "," + text(l2), out);
    }
    qv::ECode onUnmergeableSingle(const ObjectSPtr& o, ObjectSPtr& out) override {
        return resolve("unmergeableSingle " + text(o), out);
    }
    qv::ECode onPackage(const ObjectSPtr& merged, ObjectSPtr& out) override {
        log("package " + text(merged));
        if (packCode != qv::ok)
            return QV_FAIL(packCode, "scripted packing failure");
        out = blob("packed " + text(merged));
        return qv::ok;
    }
    qv::ECode onDrop(const ObjectSPtr& object) override {
        log("drop " + text(object));
        return qv::ok;
    }
    qv::ECode onNeedCurrentDate(boost::posix_time::ptime& date) const override {
        date = now;
        return qv::ok;
    }

private:
    void log(const std::string& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back(event);
    }
    qv::ECode resolve(const std::string& event, ObjectSPtr& out) {
        log(event);
        if (code != qv::ok)
            return QV_FAIL(code, "scripted conflict failure");
        if (!resolveToNothing)
            out = blob("resolved " + event.substr(event.find(' ') + 1));
        return qv::ok;
    }
    std::mutex mutex_;
    std::vector<std::string> events_;
};

// A subject with one scripted project subscribed.
struct ScriptedSubject {
    ScriptedSubject() { (void)subject->subscribeMergeObjects(project); }
    orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
    boost::shared_ptr<ScriptedProject> project = boost::make_shared<ScriptedProject>();
};

// The four ways one version merges with its partners.
enum class MergeCase { threeWay, twoWay, twins, single };

// Runs the case on the first version, the others as its partners.
inline qv::ECode runMergeCase(MergeCase mergeCase, const orvek::MergeObjectsSubjectSPtr& subject,
                              const std::vector<ObjectSPtr>& v, ObjectSPtr& out) {
    switch (mergeCase) {
    case MergeCase::threeWay:
        return v.at(0)->merge3way(subject, v.at(1), v.at(2), out);
    case MergeCase::twoWay:
        return v.at(0)->merge2way(subject, v.at(1), out);
    case MergeCase::twins:
        return v.at(0)->mergeTwins(subject, v.at(1), out);
    case MergeCase::single:
        return v.at(0)->mergeSingle(subject, out);
    }
    return qv::unknown;
}

} // namespace orvek_test

#endif
