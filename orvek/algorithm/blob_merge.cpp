#include "orvek/algorithm/blob_merge.h"

#include "core/logger/logger.h"
#include "core/thread_pool/thread_pool.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/object/blob.h"

#include <boost/make_shared.hpp>

#include <cassert>

namespace orvek {

namespace {

// Preprocesses one input; a version that is missing afterwards is qv::null.
qv::ECode prepare(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& object, BlobSPtr& prepared) {
    assert(subject && "a merge needs its subject");
    QV_TRY(subject->preprocessBlob(BlobPartial::downcast(object), prepared));
    if (!prepared)
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

// Only canonical blobs may be compared and merged.
qv::ECode requireCanonical(const BlobSPtr& blob) {
    if (!blob->properties().has(BlobPartial::EProperties::canonical()))
        return QV_FAIL(qv::unable, nullptr);
    return qv::ok;
}

} // namespace

qv::ECode BlobMerge::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                               const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    BlobSPtr b, l1, l2;
    QV_TRY(prepare(subject, base, b));
    QV_TRY(prepare(subject, leg1, l1));
    QV_TRY(prepare(subject, leg2, l2));
    QV_TRY(requireCanonical(b));
    QV_TRY(requireCanonical(l1));
    QV_TRY(requireCanonical(l2));

    // Test 0: the legs; test 1: base and leg 1; test 2: base and leg 2. A
    // test still running when this returns writes nowhere: it holds its
    // flag only weakly.
    boost::shared_ptr<bool> equal[3] = {boost::make_shared<bool>(false), boost::make_shared<bool>(false),
                                        boost::make_shared<bool>(false)};
    TaskFuture tests[3] = {l1->abandonable_async_isEqual(l2, equal[0]), b->abandonable_async_isEqual(l1, equal[1]),
                           b->abandonable_async_isEqual(l2, equal[2])};
    TaskFuture* pending[3] = {&tests[0], &tests[1], &tests[2]};
    for (int unequal = 0; unequal < 3; ++unequal) {
        const std::size_t i = waitForAny(pending, 3);
        qv::ECode failed = qv::ok;
        {
            const boost::shared_ptr<qv::Error> report = tpool::takeReport(tests[i]);
            if (qv::isError(report)) {
                qv::setError(*report);
                failed = report->code();
            }
        }
        if (qv::isError(failed)) {
            QV_CONTEXT(nullptr);
            return failed;
        }
        if (*equal[i]) {
            // Base equal to leg 1: only leg 2 changed. Legs equal, or base
            // equal to leg 2 (only leg 1 changed): leg 1's version.
            out = i == 1 ? l2 : l1;
            return qv::ok;
        }
        tests[i] = TaskFuture();
    }
    // All three differ.
    return QV_FAIL(qv::unable, nullptr);
}

qv::ECode BlobMerge::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base, const ObjectSPtr& leg,
                               ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    BlobSPtr b, l;
    QV_TRY(prepare(subject, base, b));
    QV_TRY(prepare(subject, leg, l));
    QV_TRY(requireCanonical(b));
    QV_TRY(requireCanonical(l));
    // The one leg that kept the object decides, changed or not.
    out = l;
    return qv::ok;
}

qv::ECode BlobMerge::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                const ObjectSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    BlobSPtr l1, l2;
    QV_TRY(prepare(subject, leg1, l1));
    QV_TRY(prepare(subject, leg2, l2));
    QV_TRY(requireCanonical(l1));
    QV_TRY(requireCanonical(l2));
    bool equal = false;
    QV_TRY(l1->isEqual(l2, equal));
    // Both legs added the same value: leg 1's version.
    if (!equal)
        return QV_FAIL(qv::unable, nullptr);
    out = l1;
    return qv::ok;
}

qv::ECode BlobMerge::mergeSingle(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& object, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    BlobSPtr single;
    QV_TRY(prepare(subject, object, single));
    QV_TRY(requireCanonical(single));
    out = single;
    return qv::ok;
}

} // namespace orvek
