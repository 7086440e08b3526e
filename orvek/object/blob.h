#ifndef DOVETEL_ORVEK_OBJECT_BLOB_H
#define DOVETEL_ORVEK_OBJECT_BLOB_H

// A leaf value, merged as a whole by equality (the blob merge). Types that
// carry a value either set a checksum or override isEqual, so that two
// different values never compare equal.

#include "orvek/object/blob-partial.h"

#include <boost/weak_ptr.hpp>

namespace orvek {

class Blob : public BlobPartial {
public:
    [[nodiscard]] qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                      ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                       ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode dump(std::ostream& out) const override;

    // Different types are unequal; when both have a checksum, the checksums
    // decide; otherwise equal. qv::null for a null other.
    [[nodiscard]] virtual qv::ECode isEqual(const BlobSPtr& other, bool& equal) const;

    // isEqual, storing the outcome in `answer` while someone still holds it.
    [[nodiscard]] qv::ECode abandonable_isEqual(const BlobSPtr& other, boost::weak_ptr<bool> answer) const;
    // abandonable_isEqual as a task of the engine pool; the task holds both
    // blobs but the flag only weakly, so a caller that stops waiting just
    // drops its flag.
    TaskFuture abandonable_async_isEqual(const BlobSPtr& other, const boost::shared_ptr<bool>& answer) const;

    // Equality for the sequence diffs; a failing test counts as unequal and
    // leaves no report.
    class Compare {
    public:
        bool impl(const BlobSPtr& a, const BlobSPtr& b) const;
        bool operator()(const BlobSPtr& a, const BlobSPtr& b) const { return impl(a, b); }
    };

protected:
    friend class BlobPartial;
    friend class BlobPartial::Builder;

    Blob() = default;
    Blob(const Blob&) = default;
    Blob& operator=(const Blob&) = default;
};

} // namespace orvek

#endif
