/*
 * Runs the merge by answering the events that it causes itself. execute has the three inputs
 * produced, subscribes the project to its own subject and merges the inputs as one collision. A
 * conflict that comes back goes through explainAndMerge, which merges the explanations and so may
 * raise conflicts one level deeper. onNewMergeThread merges, packs and announces one object. The
 * handlers share the conflict count, which is atomic, and the kept versions, which a mutex guards;
 * the documents have to be set before execute.
 */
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

#include <algorithm>
#include <cassert>

namespace orvek {

namespace {

// Waits for every explanation started, then looks at their reports in
// argument order: the first failure becomes this thread's report. A
// document that declines (qv::notInterested) leaves its explanation empty
// and is marked in `declined`.
qv::ECode waitForExplanations(TaskFuture* const* futures, ObjectSPtr* const* explained, std::size_t count,
                              bool* declined) {
    // The tasks write into the caller's `explained` slots, so no slot is read or reset before all
    // tasks have ended.
    for (std::size_t i = 0; i < count; ++i)
        tpool::waitUntilReady(*futures[i]);
    std::vector<boost::shared_ptr<qv::Error>> reports(count);
    for (std::size_t i = 0; i < count; ++i)
        reports[i] = tpool::takeReport(*futures[i]);
    // Reports of ok, notInterested and a failure mark declined[1] and return the third code. After
    // a failure, later declines stay unmarked; the caller then leaves without reading them.
    for (std::size_t i = 0; i < count; ++i) {
        if (!qv::isError(reports[i]))
            continue;
        if (reports[i]->code() == qv::notInterested) {
            // explainAndMerge takes a set slot for a usable explanation, so whatever a declining
            // document wrote there is cleared.
            explained[i]->reset();
            declined[i] = true;
            continue;
        }
        qv::setError(*reports[i]);
        QV_CONTEXT(nullptr);
        return reports[i]->code();
    }
    return qv::ok;
}

} // namespace

MergeProject::MergeProject() : subject_(boost::make_shared<MergeObjectsSubject>()) {}

MergeProject::~MergeProject() = default;

// The source marked here is what documentOf and documentsOf compare later, so each role needs a
// document of its own: one document set as base and then as leg 1 would carry the leg 1 mark in
// both roles. A null document clears the main document too.
void MergeProject::setBaseDocument(const DocumentSPtr& document) {
    baseDocument_ = document;
    mainDocument_ = document;
    if (document) {
        document->set_source(ObjectPartial::ESourceId::base());
        document->set_descriptorManager(descriptorManager());
    }
}

void MergeProject::setLeg1Document(const DocumentSPtr& document) {
    leg1Document_ = document;
    if (document) {
        document->set_source(ObjectPartial::ESourceId::leg1());
        document->set_descriptorManager(descriptorManager());
    }
}

void MergeProject::setLeg2Document(const DocumentSPtr& document) {
    leg2Document_ = document;
    if (document) {
        document->set_source(ObjectPartial::ESourceId::leg2());
        document->set_descriptorManager(descriptorManager());
    }
}

DocumentSPtr MergeProject::documentOf(const ObjectPartial::ESourceId& source) const {
    if (baseDocument_ && source == baseDocument_->source())
        return baseDocument_;
    if (leg1Document_ && source == leg1Document_->source())
        return leg1Document_;
    if (leg2Document_ && source == leg2Document_->source())
        return leg2Document_;
    return DocumentSPtr();
}

// Meant for one run: the conflict count, the kept versions and the subscriptions are not cleared
// here, so a second run would add to those of the first.
qv::ECode MergeProject::execute(OutputDocumentSPtr& output) {
    // In UTC: dates written into documents carry no zone of their own.
    currentDate_ = boost::posix_time::microsec_clock::universal_time();
    if (!baseDocument_ || !leg1Document_ || !leg2Document_)
        return QV_FAIL(qv::null, nullptr);

    // shared_from_this works only when a shared pointer already owns the project, so it can not
    // live on the stack.
    const boost::shared_ptr<MergeProject> self = boost::static_pointer_cast<MergeProject>(shared_from_this());
    QV_TRY(mainDocument_->provider()->subscribe(boost::static_pointer_cast<IMetadataProvider>(self)));

    // The three whole inputs are produced in parallel; every production has
    // ended before any of them is looked at.
    ObjectSPtr base, leg1, leg2;
    TaskFuture productions[3];
    // Declared after the objects and the futures: locals are destroyed in reverse, so on an early
    // return this guard waits while the objects that the tasks write into still exist.
    const tpool::WaitOnExit productionsEnd(productions, 3);
    productions[0] = baseDocument_->async_getObject(base);
    productions[1] = leg1Document_->async_getObject(leg1);
    productions[2] = leg2Document_->async_getObject(leg2);
    TaskFuture* made[] = {&productions[0], &productions[1], &productions[2]};
    QV_TRY(waitForAll(made, 3));
    if (!base || !leg1 || !leg2)
        return QV_FAIL(qv::null, "a document gave no object for its input");

    // Without these subscriptions no conflict would be explained or counted.
    QV_TRY(subject_->subscribeMergeObjects(boost::static_pointer_cast<IMergeObjectsObserver>(self)));
    QV_TRY(subject_->subscribeActivity(boost::static_pointer_cast<IActivityObserver>(self)));

    ObjectSPtr result;
    // The whole inputs are first merged as they are. Explaining starts only if that merge fails
    // and its resolution comes back to onCollision.
    QV_TRY(mergeExplained(Conflict::ofCollision(base, leg1, leg2), result));

    QV_TRY(mainDocument_->createOutputDocument(result, output));
    return qv::ok;
}

// `kept` must not be null, since its descriptor is read for the log. Each call for differing
// versions adds one to the count, even when the same object was kept before.
void MergeProject::keepWhole(const Conflict& conflict, const ObjectSPtr& kept, ObjectSPtr& out) {
    // One version alone is no conflict.
    if (conflict.kind() != Conflict::unmergeableSingle) {
        ++conflicts_;
        LGR_LOG(lgr::Warning) << "no document explains the " << conflict.name() << " of \""
                              << descriptorText(kept->descriptor()) << "\": one version is kept whole and the "
                              << "conflict is counted";
    } else {
        LGR_LOG(lgr::Debug) << "no document explains the " << conflict.name() << " of \""
                            << descriptorText(kept->descriptor()) << "\": it is kept whole";
    }
    {
        // The set holds bare addresses, so keptAlive_ owns the objects: if one were freed, a new
        // object at its address would pass for kept. An object kept twice is stored once.
        boost::lock_guard<boost::mutex> lock(keptMutex_);
        if (kept_.insert(kept.get()).second)
            keptAlive_.push_back(kept);
    }
    out = kept;
}

// Null is never kept, so onPackage hands a null object on to packObject.
bool MergeProject::isKeptWhole(const ObjectSPtr& object) {
    boost::lock_guard<boost::mutex> lock(keptMutex_);
    return object && kept_.count(object.get()) != 0;
}

// This handler and the next three only name the kind of conflict and its versions; the kind then
// decides in documentsOf which documents are asked.
qv::ECode MergeProject::onCollision(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                    ObjectSPtr& out) {
    return explainAndMerge(Conflict::ofCollision(base, leg1, leg2), out);
}

qv::ECode MergeProject::onMissingChange(const ObjectSPtr& base, const ObjectSPtr& leg, ObjectSPtr& out) {
    return explainAndMerge(Conflict::ofMissingChange(base, leg), out);
}

qv::ECode MergeProject::onEvilTwins(const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) {
    return explainAndMerge(Conflict::ofEvilTwins(leg1, leg2), out);
}

qv::ECode MergeProject::onUnmergeableSingle(const ObjectSPtr& object, ObjectSPtr& out) {
    return explainAndMerge(Conflict::ofUnmergeableSingle(object), out);
}

// documents[i] belongs to conflict.version(i), and slots past the conflict's count stay null: a
// missing change in leg 2 gives base, leg 2, null. For a collision and for evil twins the
// documents are not checked here; execute has refused to run without them.
qv::ECode MergeProject::documentsOf(const Conflict& conflict, DocumentSPtr (&documents)[3]) const {
    const ObjectSPtr& first = conflict.version(0);
    switch (conflict.kind()) {
    case Conflict::collision:
        documents[0] = baseDocument_;
        documents[1] = leg1Document_;
        documents[2] = leg2Document_;
        return qv::ok;
    case Conflict::missingChange: {
        // The leg's document by the leg's source.
        const ObjectSPtr& leg = conflict.version(1);
        documents[0] = baseDocument_;
        if (leg && leg1Document_ && leg->source() == leg1Document_->source())
            documents[1] = leg1Document_;
        else if (leg && leg2Document_ && leg->source() == leg2Document_->source())
            documents[1] = leg2Document_;
        else
            return QV_FAIL(qv::impossible, nullptr);
        return qv::ok;
    }
    case Conflict::evilTwins:
        // By position, not by source.
        documents[0] = leg1Document_;
        documents[1] = leg2Document_;
        return qv::ok;
    case Conflict::unmergeableSingle:
        documents[0] = first ? documentOf(first->source()) : DocumentSPtr();
        if (!documents[0])
            return QV_FAIL(qv::impossible, nullptr);
        return qv::ok;
    }
    return QV_FAIL(qv::impossible, "unknown conflict kind");
}

// Each version ends in one of three states: explained, declined, or taken and explained into
// nothing. The last two both leave explained[i] null, and only declined[i] tells them apart. The
// first version's slot decides whether the merge goes deeper.
qv::ECode MergeProject::explainAndMerge(const Conflict& conflict, ObjectSPtr& out) {
    // Every document is chosen before anything starts, so that no
    // explanation is left running when this answers.
    DocumentSPtr documents[3];
    QV_TRY(documentsOf(conflict, documents));

    const std::size_t count = conflict.count();
    ObjectSPtr explained[3];
    bool declined[3] = {false, false, false};
    if (count == 1) {
        // A single version is explained in this thread.
        const qv::ECode code = documents[0]->explainObject(conflict.version(0), explained[0]);
        if (code == qv::notInterested) {
            // The decline is handled here and is no failure of the merge, so its report is not
            // left behind in this thread.
            qv::ignoreError();
            explained[0].reset();
            declined[0] = true;
        } else if (qv::isError(code)) {
            QV_CONTEXT(nullptr);
            return code;
        }
    } else {
        TaskFuture futures[3];
        // The guard belongs to this block, so no task still writes to `explained` when the slots
        // are examined below.
        const tpool::WaitOnExit explanationsEnd(futures, 3);
        TaskFuture* done[3];
        ObjectSPtr* results[3];
        for (std::size_t i = 0; i < count; ++i) {
            futures[i] = documents[i]->async_explainObject(conflict.version(i), explained[i]);
            done[i] = &futures[i];
            results[i] = &explained[i];
        }
        QV_TRY(waitForExplanations(done, results, count, declined));
    }

    if (!explained[0]) {
        // A later version explained without the first does not fit together.
        for (std::size_t i = 1; i < count; ++i) {
            if (explained[i])
                return QV_FAIL(qv::impossible, nullptr);
        }
        // Every document took its version and explained it into nothing:
        // the object has no merged form (a container leaves it out).
        if (std::none_of(declined, declined + count, [](bool d) { return d; })) {
            out.reset();
            return qv::ok;
        }
        // Nobody explains it: the first leg's version stays whole.
        keepWhole(conflict, conflict.version(conflict.hasBase() ? 1 : 0), out);
        return qv::ok;
    }
    // The main document packs the result: let it see a version without base
    // that comes from another source (evil twins always come from the legs).
    const ObjectSPtr& first = conflict.version(0);
    // This comes before the deeper merge, so the main document knows the object by the time it is
    // asked to pack the result.
    if (conflict.kind() == Conflict::evilTwins ||
        (conflict.kind() == Conflict::unmergeableSingle && first->source() != mainDocument_->source()))
        QV_TRY(mainDocument_->objectDetected(first));
    // The first version is explained here, so the others must be too; a decline counts as missing
    // just like an empty explanation.
    for (std::size_t i = 1; i < count; ++i) {
        if (!explained[i])
            return QV_FAIL(qv::null, nullptr);
    }
    // Slots past the count are still null, such as explained[2] for evil twins.
    QV_TRY(mergeExplained(conflict.with(explained[0], explained[1], explained[2]), out));
    return qv::ok;
}

// An ok answer covers two cases, and callers need `merged` to tell them apart: true when the merge
// succeeded, false when the subject resolved its failure. It is not set when this returns early
// with reject or allocationFailed.
qv::ECode MergeProject::mergeOrResolve(const Conflict& conflict, ObjectSPtr& out, bool& merged) {
    const qv::ECode code = conflict.merge(subject_, out);
    // Memory that ran out is no conflict for a policy to settle.
    if (code == qv::reject || code == qv::allocationFailed) {
        QV_CONTEXT(nullptr);
        return code;
    }
    // The merge's report is taken before resolve runs, so that the two do not mix. It is appended
    // only if resolve fails as well, and then both causes are reported; a successful resolve drops
    // it.
    const qv::ErrorSPtr mergeReport = qv::handleError();
    merged = !qv::isError(code);
    if (!merged) {
        const qv::ECode resolved = subject_->resolve(conflict, out);
        if (qv::isError(resolved)) {
            QV_CONTEXT(nullptr);
            qv::appendError(mergeReport);
            return resolved;
        }
    }
    return qv::ok;
}

qv::ECode MergeProject::mergeExplained(const Conflict& conflict, ObjectSPtr& out) {
    bool merged = false;
    QV_TRY(mergeOrResolve(conflict, out, merged));
    // A resolved conflict was told by the subject.
    if (merged)
        QV_TRY(subject_->notifyPrepared(conflict.version(0), conflict.version(1), conflict.version(2), out));
    return qv::ok;
}

// Merges one object and carries it through packing. With all three versions null nothing is
// merged, yet the package event is still sent with a null object, and mergedDirectly stays true so
// that the prepared event follows.
qv::ECode MergeProject::onNewMergeThread(const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                         ObjectSPtr& out) {
    ObjectSPtr merged;
    bool mergedDirectly = true;
    if (base || leg1 || leg2)
        QV_TRY(mergeOrResolve(Conflict::of(base, leg1, leg2), merged, mergedDirectly));
    // Packing comes first because the prepared event below passes on the packed form in `out`.
    QV_TRY(subject_->notifyPackage(merged, out));
    if (mergedDirectly)
        QV_TRY(subject_->notifyPrepared(merged, out));
    return qv::ok;
}

qv::ECode MergeProject::onPackage(const ObjectSPtr& merged, ObjectSPtr& out) {
    // A kept version was never explained into finer objects, so there is nothing to pack and it
    // goes out as it came.
    if (isKeptWhole(merged)) {
        out = merged;
        return qv::ok;
    }
    QV_TRY(mainDocument_->packObject(merged, out));
    return qv::ok;
}

qv::ECode MergeProject::onPreprocess(const ObjectSPtr& object, ObjectSPtr& out) {
    // A version may be absent, such as the base of evil twins, so null gives null and no document
    // is asked.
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

// Gives the time at which execute began, so everyone who asks during one run gets the same date.
// It is written before any task starts and only read afterwards.
qv::ECode MergeProject::onNeedCurrentDate(boost::posix_time::ptime& date) const {
    date = currentDate_;
    return qv::ok;
}

// All three documents are told, whatever the object's source; the first failure keeps the later
// ones from being told.
qv::ECode MergeProject::onDrop(const ObjectSPtr& object) {
    QV_TRY(baseDocument_->objectDropped(object));
    QV_TRY(leg1Document_->objectDropped(object));
    QV_TRY(leg2Document_->objectDropped(object));
    return qv::ok;
}

// One call adds one, however many blobs it names. The versions are not looked at, because only the
// count is kept.
qv::ECode MergeProject::onBlobConflict(std::size_t, std::size_t, const std::vector<BlobSPtr>&) {
    ++conflicts_;
    return qv::ok;
}

qv::ECode MergeProject::onTextItemConflict(std::size_t, std::size_t, const std::vector<TextItemSPtr>&) {
    ++conflicts_;
    return qv::ok;
}

qv::ECode MergeProject::obtainMetadata(const EMergeSource& source, ObjectSPtr& out) {
    // Content of these sources has no single metadata, so the answer is ok with a null object, and
    // callers must be ready for that.
    if (source == EMergeSource::all() || source == EMergeSource::multiple()) {
        out.reset();
        return qv::ok;
    }
    if (source == EMergeSource::leg1()) {
        QV_TRY(leg1Document_->getMetadata(out));
        return qv::ok;
    }
    if (source == EMergeSource::leg2()) {
        QV_TRY(leg2Document_->getMetadata(out));
        return qv::ok;
    }
    if (source == EMergeSource::legs()) {
        ObjectSPtr leg1, leg2;
        QV_TRY(leg1Document_->getMetadata(leg1));
        QV_TRY(leg2Document_->getMetadata(leg2));
        // Both legs' metadata merged as twins; one that is missing leaves the other.
        QV_TRY(Object::merge3Objects(subject_, ObjectSPtr(), leg1, leg2, out));
        return qv::ok;
    }
    return QV_FAIL(qv::impossible, "unsupported source meta data");
}

} // namespace orvek
