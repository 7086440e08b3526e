/*
 * Hands blob merges to the common merge algorithms with this blob as one of the versions, and
 * compares blobs by type and checksum. The comparison also runs as a pool task that reports
 * through a flag, and Compare wraps it as a plain predicate. Both go through the virtual isEqual,
 * so an override in a derived type decides there too.
 */
#include "orvek/object/blob.h"

#include "core/error/qverror.h"
#include "core/thread_pool/thread_pool.h"
#include "core/xml/xml_node.h"
#include "orvek/object/merge_algorithms.h"
#include "orvek/system/global_thread_pool.h"

#include <boost/bind/bind.hpp>

#include <cassert>
#include <ostream>

namespace orvek {

// This blob stands as the base. It must already be owned by a shared pointer, because
// shared_from_this needs an owner.
qv::ECode Blob::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                          ObjectSPtr& result) {
    QV_TRY(runMerge3way(EMergeKind::blob, subject, shared_from_this(), leg1, leg2, result));
    return qv::ok;
}

qv::ECode Blob::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg, ObjectSPtr& result) {
    QV_TRY(runMerge2way(EMergeKind::blob, subject, shared_from_this(), leg, result));
    return qv::ok;
}

qv::ECode Blob::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other, ObjectSPtr& result) {
    QV_TRY(runMergeTwins(EMergeKind::blob, subject, shared_from_this(), other, result));
    return qv::ok;
}

qv::ECode Blob::mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) {
    QV_TRY(runMergeSingle(EMergeKind::blob, subject, shared_from_this(), result));
    return qv::ok;
}

qv::ECode Blob::dump(std::ostream& out) const {
    out << "(warning: blob contents unknown)\n";
    return qv::ok;
}

qv::ECode Blob::isEqual(const BlobSPtr& other, bool& equal) const {
    if (!other)
        return QV_FAIL(qv::null, nullptr);
    // The type test matters to overrides as well: they cast `other` to their own type once this
    // test has said equal.
    if (runtimeInprocId() != other->runtimeInprocId())
        equal = false;
    else if (exist_crc() && other->exist_crc()) {
        // Checksums 5 and 7 give unequal and raise the counter; 5 and none skip this branch and
        // give equal.
        equal = crc() == other->crc();
        if (!equal)
            ++xml::XmlNode::gChecksumUnequal;
    }
    else
        equal = true;
    return qv::ok;
}

qv::ECode Blob::abandonable_isEqual(const BlobSPtr& other, boost::weak_ptr<bool> answer) const {
    bool equal = false;
    QV_TRY(isEqual(other, equal));
    // A failed comparison has returned by now, leaving the flag untouched. The lock keeps the flag
    // alive during the write.
    if (const boost::shared_ptr<bool> flag = answer.lock())
        *flag = equal;
    return qv::ok;
}

TaskFuture Blob::abandonable_async_isEqual(const BlobSPtr& other, const boost::shared_ptr<bool>& answer) const {
    assert(gThreadPool && "the engine pool exists from start-up level 3 on");
    return gThreadPool->schedule(boost::bind(&Blob::abandonable_isEqual, shared_from_this(), other,
                                             boost::weak_ptr<bool>(answer)));
}

bool Blob::Compare::impl(const BlobSPtr& a, const BlobSPtr& b) const {
    bool equal = false;
    // A null `a` has no object to call, so it is caught here; a null `b` comes back as an error
    // from isEqual. Two nulls are therefore unequal.
    if (!a || qv::isError(a->isEqual(b, equal))) {
        qv::handleError();
        return false;
    }
    return equal;
}

} // namespace orvek
