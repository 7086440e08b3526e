#include "orvek/merge_project.h"

#include "core/logger/logger.h"
#include "core/notifier/light_weak_notifier.h"
#include "core/thread_pool/thread_pool.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/document/output_document.h"
#include "orvek/object/object.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>
#include <boost/thread/lock_guard.hpp>

#include <cassert>

namespace orvek {

namespace {

// Waits for every explanation started, then looks at their reports in
// argument order: the first failure becomes this thread's report. A
// document that declines (qv::notInterested) leaves its explanation empty.
qv::ECode waitForExplanations(TaskFuture* const* futures, ObjectSPtr* const* explained, std::size_t count) {
    std::vector<boost::shared_ptr<qv::Error>> reports(count);
    for (std::size_t i = 0; i < count; ++i)
        reports[i] = futures[i]->get();
    for (std::size_t i = 0; i < count; ++i) {
        if (!qv::isError(reports[i]))
            continue;
        if (reports[i]->code() == qv::notInterested) {
            explained[i]->reset();
            continue;
        }
        qv::setError(*reports[i]);
        QV_CONTEXT(nullptr);
        return reports[i]->code();
    }
    return qv::ok;
}

// The common end of the conflict handlers: merge the explained versions one
// level deeper; a merge that fails (other than with qv::reject) is resolved through
// the subject, whose answer comes back packed; a merge that succeeds tells
// the explained versions that the result is prepared.
template <class Merge, class Resolve, class Prepared>
qv::ECode mergeExplained(Merge merge, Resolve resolve, Prepared prepared, ObjectSPtr& out) {
    const qv::ECode code = merge(out);
    if (code == qv::reject) {
        QV_CONTEXT(nullptr);
        return code;
    }
    const qv::ErrorSPtr mergeReport = qv::handleError();
    if (qv::isError(code)) {
        const qv::ECode resolved = resolve(out);
        if (qv::isError(resolved)) {
            QV_CONTEXT(nullptr);
            qv::appendError(mergeReport);
            return resolved;
        }
        return qv::ok;
    }
    QV_TRY(prepared(out));
    return qv::ok;
}

} // namespace

MergeProject::MergeProject() : mSubject(boost::make_shared<MergeObjectsSubject>()) {}

MergeProject::~MergeProject() = default;

void MergeProject::setBaseDocument(const DocumentSPtr& document) {
    mBaseDocument = document;
    mMainDocument = document;
    if (document) {
        document->set_source(ObjectPartial::ESourceId::base());
        document->set_descriptorManager(descriptorManager());
    }
}

void MergeProject::setLeg1Document(const DocumentSPtr& document) {
    mLeg1Document = document;
    if (document) {
        document->set_source(ObjectPartial::ESourceId::leg1());
        document->set_descriptorManager(descriptorManager());
    }
}

void MergeProject::setLeg2Document(const DocumentSPtr& document) {
    mLeg2Document = document;
    if (document) {
        document->set_source(ObjectPartial::ESourceId::leg2());
        document->set_descriptorManager(descriptorManager());
    }
}

DocumentSPtr MergeProject::documentOf(const ObjectPartial::ESourceId& source) const {
    if (mBaseDocument && source == mBaseDocument->source())
        return mBaseDocument;
    if (mLeg1Document && source == mLeg1Document->source())
        return mLeg1Document;
    if (mLeg2Document && source == mLeg2Document->source())
        return mLeg2Document;
    return DocumentSPtr();
}

qv::ECode MergeProject::execute(OutputDocumentSPtr& output) {
    mCurrentDate = boost::posix_time::microsec_clock::local_time();
    if (!mBaseDocument || !mLeg1Document || !mLeg2Document)
        return QV_FAIL(qv::null, nullptr);

    const boost::shared_ptr<MergeProject> self = boost::static_pointer_cast<MergeProject>(shared_from_this());
    QV_TRY(mMainDocument->provider()->subscribe(boost::static_pointer_cast<IMetadataProvider>(self)));

    // The three whole inputs are produced in parallel; every production has
    // ended before any of them is looked at.
    ObjectSPtr base, leg1, leg2;
    TaskFuture baseMade = mBaseDocument->async_getObject(base);
    TaskFuture leg1Made = mLeg1Document->async_getObject(leg1);
    TaskFuture leg2Made = mLeg2Document->async_getObject(leg2);
    TaskFuture* made[] = {&baseMade, &leg1Made, &leg2Made};
    QV_TRY(waitForAll(made, 3));
    if (!base || !leg1 || !leg2)
        return QV_FAIL(qv::null, "a document gave no object for its input");

    if (qv::isError(mSubject->subscribeMergeObjects(boost::static_pointer_cast<IMergeObjectsObserver>(self))))
        qv::ignoreError();
    if (qv::isError(mSubject->subscribeActivity(boost::static_pointer_cast<IActivityObserver>(self))))
        qv::ignoreError();

    ObjectSPtr result;
    const qv::ECode merged = base->merge3way(mSubject, leg1, leg2, result);
    if (merged == qv::reject) {
        QV_CONTEXT(nullptr);
        return merged;
    }
    const qv::ErrorSPtr mergeReport = qv::handleError();
    if (qv::isError(merged)) {
        const qv::ECode resolved = mSubject->resolveCollision(base, leg1, leg2, result);
        if (qv::isError(resolved)) {
            QV_CONTEXT(nullptr);
            qv::appendError(mergeReport);
            return resolved;
        }
    } else {
        QV_TRY(mSubject->notifyPrepared(base, leg1, leg2, result));
    }

    QV_TRY(mMainDocument->createOutputDocument(result, output));
    return qv::ok;
}

void MergeProject::keepWhole(const char* what, const ObjectSPtr& kept, bool conflict, ObjectSPtr& out) {
    if (conflict) {
        ++mConflicts;
        LGR_LOG(lgr::Warning) << "no document explains the " << what << " of \""
                              << descriptorText(kept->descriptor()) << "\": one version is kept whole and the "
                              << "conflict is counted";
    } else {
        LGR_LOG(lgr::Debug) << "no document explains the " << what << " of \"" << descriptorText(kept->descriptor())
                            << "\": it is kept whole";
    }
    {
        boost::lock_guard<boost::mutex> lock(mKeptMutex);
        if (mKept.insert(kept.get()).second)
            mKeptAlive.push_back(kept);
    }
    out = kept;
}

bool MergeProject::isKeptWhole(const ObjectSPtr& object) {
    boost::lock_guard<boost::mutex> lock(mKeptMutex);
    return object && mKept.count(object.get()) != 0;
}

qv::ECode MergeProject::onCollision(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                    ObjectSPtr& out) {
    ObjectSPtr explainedBase, explainedLeg1, explainedLeg2;
    TaskFuture baseDone = mBaseDocument->async_explainObject(base, explainedBase);
    TaskFuture leg1Done = mLeg1Document->async_explainObject(leg1, explainedLeg1);
    TaskFuture leg2Done = mLeg2Document->async_explainObject(leg2, explainedLeg2);
    TaskFuture* done[] = {&baseDone, &leg1Done, &leg2Done};
    ObjectSPtr* explained[] = {&explainedBase, &explainedLeg1, &explainedLeg2};
    QV_TRY(waitForExplanations(done, explained, 3));

    if (!explainedBase) {
        // A leg explained without its base does not fit together.
        if (explainedLeg1 || explainedLeg2)
            return QV_FAIL(qv::impossible, nullptr);
        // Nobody explains it: leg 1's version stays, as a counted conflict.
        keepWhole("collision", leg1, true, out);
        return qv::ok;
    }
    if (!explainedLeg1 || !explainedLeg2)
        return QV_FAIL(qv::null, nullptr);

    const MergeObjectsSubjectSPtr& subject = mSubject;
    QV_TRY(mergeExplained(
        [&](ObjectSPtr& result) { return explainedBase->merge3way(subject, explainedLeg1, explainedLeg2, result); },
        [&](ObjectSPtr& result) {
            return subject->resolveCollision(explainedBase, explainedLeg1, explainedLeg2, result);
        },
        [&](const ObjectSPtr& result) {
            return subject->notifyPrepared(explainedBase, explainedLeg1, explainedLeg2, result);
        },
        out));
    return qv::ok;
}

qv::ECode MergeProject::onMissingChange(const ObjectSPtr& base, const ObjectSPtr& leg, ObjectSPtr& out) {
    // The leg's document is chosen before anything starts, so that no
    // explanation is left running when this answers.
    DocumentSPtr legDocument;
    if (leg && mLeg1Document && leg->source() == mLeg1Document->source())
        legDocument = mLeg1Document;
    else if (leg && mLeg2Document && leg->source() == mLeg2Document->source())
        legDocument = mLeg2Document;
    else
        return QV_FAIL(qv::impossible, nullptr);

    ObjectSPtr explainedBase, explainedLeg;
    TaskFuture baseDone = mBaseDocument->async_explainObject(base, explainedBase);
    TaskFuture legDone = legDocument->async_explainObject(leg, explainedLeg);
    TaskFuture* done[] = {&baseDone, &legDone};
    ObjectSPtr* explained[] = {&explainedBase, &explainedLeg};
    QV_TRY(waitForExplanations(done, explained, 2));

    if (!explainedBase) {
        if (explainedLeg)
            return QV_FAIL(qv::impossible, nullptr);
        // Nobody explains it: the changed version stays, as a counted conflict.
        keepWhole("missing change", leg, true, out);
        return qv::ok;
    }
    if (!explainedLeg)
        return QV_FAIL(qv::null, nullptr);

    const MergeObjectsSubjectSPtr& subject = mSubject;
    QV_TRY(mergeExplained(
        [&](ObjectSPtr& result) { return explainedBase->merge2way(subject, explainedLeg, result); },
        [&](ObjectSPtr& result) { return subject->resolveMissingChange(explainedBase, explainedLeg, result); },
        [&](const ObjectSPtr& result) { return subject->notifyPrepared(explainedBase, explainedLeg, result); },
        out));
    return qv::ok;
}

qv::ECode MergeProject::onEvilTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) {
    ObjectSPtr explainedFirst, explainedSecond;
    TaskFuture firstDone = mLeg1Document->async_explainObject(leg1, explainedFirst);
    TaskFuture secondDone = mLeg2Document->async_explainObject(leg2, explainedSecond);
    TaskFuture* done[] = {&firstDone, &secondDone};
    ObjectSPtr* explained[] = {&explainedFirst, &explainedSecond};
    QV_TRY(waitForExplanations(done, explained, 2));

    if (!explainedFirst) {
        if (explainedSecond)
            return QV_FAIL(qv::impossible, nullptr);
        // Nobody explains them: leg 1's version stays, as a counted conflict.
        keepWhole("evil twins", leg1, true, out);
        return qv::ok;
    }
    // The main document packs the result: let it see the leg's version.
    QV_TRY(mMainDocument->objectDetected(leg1));
    if (!explainedSecond)
        return QV_FAIL(qv::null, nullptr);

    const MergeObjectsSubjectSPtr& subject = mSubject;
    QV_TRY(mergeExplained(
        [&](ObjectSPtr& result) { return explainedFirst->mergeTwins(subject, explainedSecond, result); },
        [&](ObjectSPtr& result) { return subject->resolveEvilTwins(explainedFirst, explainedSecond, result); },
        [&](const ObjectSPtr& result) { return subject->notifyPrepared(explainedFirst, explainedSecond, result); },
        out));
    return qv::ok;
}

qv::ECode MergeProject::onUnmergeableSingle(const ObjectSPtr& object, ObjectSPtr& out) {
    const DocumentSPtr document = object ? documentOf(object->source()) : DocumentSPtr();
    if (!document)
        return QV_FAIL(qv::impossible, nullptr);

    // A single version is explained in this thread.
    ObjectSPtr explained;
    const qv::ECode code = document->explainObject(object, explained);
    if (code == qv::notInterested) {
        qv::ignoreError();
        explained.reset();
    } else if (qv::isError(code)) {
        QV_CONTEXT(nullptr);
        return code;
    }
    if (!explained) {
        // Nobody explains it: it stays as it is; one version is no conflict.
        keepWhole("single version", object, false, out);
        return qv::ok;
    }
    if (object->source() != mMainDocument->source())
        QV_TRY(mMainDocument->objectDetected(object));

    const MergeObjectsSubjectSPtr& subject = mSubject;
    QV_TRY(mergeExplained([&](ObjectSPtr& result) { return explained->mergeSingle(subject, result); },
                          [&](ObjectSPtr& result) { return subject->resolveUnmergeableSingle(explained, result); },
                          [&](const ObjectSPtr& result) { return subject->notifyPrepared(explained, result); },
                          out));
    return qv::ok;
}

qv::ECode MergeProject::onNewMergeThread(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                         ObjectSPtr& out) {
    ObjectSPtr merged;
    const qv::ECode code = Object::merge3Objects(mSubject, base, leg1, leg2, merged);
    if (code == qv::reject) {
        QV_CONTEXT(nullptr);
        return code;
    }
    const qv::ErrorSPtr mergeReport = qv::handleError();
    if (qv::isError(code)) {
        const qv::ECode resolved = mSubject->resolve(base, leg1, leg2, merged);
        if (qv::isError(resolved)) {
            QV_CONTEXT(nullptr);
            qv::appendError(mergeReport);
            return resolved;
        }
    }
    QV_TRY(mSubject->notifyPackage(merged, out));
    if (!qv::isError(code))
        QV_TRY(mSubject->notifyPrepared(merged, out));
    return qv::ok;
}

qv::ECode MergeProject::onPackage(const ObjectSPtr& merged, ObjectSPtr& out) {
    if (isKeptWhole(merged)) {
        out = merged;
        return qv::ok;
    }
    QV_TRY(mMainDocument->packObject(merged, out));
    return qv::ok;
}

qv::ECode MergeProject::onPreprocess(const ObjectSPtr& object, ObjectSPtr& out) {
    if (!object) {
        out.reset();
        return qv::ok;
    }
    const DocumentSPtr document = documentOf(object->source());
    if (!document)
        return QV_FAIL(qv::impossible, nullptr);
    QV_TRY(document->preprocessObject(object, out));
    return qv::ok;
}

qv::ECode MergeProject::onNeedCurrentDate(boost::posix_time::ptime& date) const {
    date = mCurrentDate;
    return qv::ok;
}

qv::ECode MergeProject::onDrop(const ObjectSPtr& object) {
    QV_TRY(mBaseDocument->objectDropped(object));
    QV_TRY(mLeg1Document->objectDropped(object));
    QV_TRY(mLeg2Document->objectDropped(object));
    return qv::ok;
}

qv::ECode MergeProject::onBlobConflict(std::size_t, std::size_t, const std::vector<BlobSPtr>&) {
    ++mConflicts;
    return qv::ok;
}

qv::ECode MergeProject::onTextItemConflict(std::size_t, std::size_t, const std::vector<TextItemSPtr>&) {
    ++mConflicts;
    return qv::ok;
}

qv::ECode MergeProject::obtainMetadata(const EMergeSource& source, ObjectSPtr& out) {
    if (source == EMergeSource::all() || source == EMergeSource::multiple()) {
        out.reset();
        return qv::ok;
    }
    if (source == EMergeSource::leg1()) {
        QV_TRY(mLeg1Document->getMetadata(out));
        return qv::ok;
    }
    if (source == EMergeSource::leg2()) {
        QV_TRY(mLeg2Document->getMetadata(out));
        return qv::ok;
    }
    if (source == EMergeSource::legs()) {
        ObjectSPtr leg1, leg2;
        QV_TRY(mLeg1Document->getMetadata(leg1));
        QV_TRY(mLeg2Document->getMetadata(leg2));
        // Both legs' metadata merged as twins; one that is missing leaves the other.
        QV_TRY(Object::merge3Objects(mSubject, ObjectSPtr(), leg1, leg2, out));
        return qv::ok;
    }
    return QV_FAIL(qv::impossible, "unsupported source meta data");
}

} // namespace orvek
