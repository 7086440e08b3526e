#ifndef DOVETEL_ORVEK_OBJECT_COMPLEX_BLOB_H
#define DOVETEL_ORVEK_OBJECT_COMPLEX_BLOB_H

// A blob made of an ordered list of member blobs, merged as one value. Its
// checksum, computed at finalize from the members' checksums, tells most
// unequal pairs apart; equal or unchecksummed pairs compare member by member.

#include "core/error/qverror.h"
#include "orvek/object/complex_blob-partial.h"

namespace orvek {

class ComplexBlob : public ComplexBlobPartial {
public:
    // Always build complex blobs through this builder: it sets the checksum.
    class Builder : public ComplexBlobPartial::Builder {
    public:
        Builder() = default;
        explicit Builder(const ComplexBlob& from) : ComplexBlobPartial::Builder(from) {}

        // The CRC-64/ECMA-182 of the members' checksums (a null member
        // counts as "null_blob" and a zero byte); none when a member has no
        // checksum, the list is empty or the value is 0.
        ComplexBlobSPtr finalize();
    };

    // The blob test first; when it says equal, the member lists decide.
    [[nodiscard]] qv::ECode isEqual(const BlobSPtr& other, bool& equal) const override;

    // Pairwise comparison of two member lists: equal lengths, and each pair
    // both null or equal by the first member's isEqual.
    template <class T>
    [[nodiscard]] static qv::ECode isEqual(const std::vector<boost::shared_ptr<T>>& first,
                                           const std::vector<boost::shared_ptr<T>>& second, bool& equal);

protected:
    friend class ComplexBlobPartial;
    friend class ComplexBlobPartial::Builder;

    ComplexBlob() = default;
    ComplexBlob(const ComplexBlob&) = default;
};

// Passes a member's failure up with this location.
[[nodiscard]] qv::ECode complexBlobMemberFailed(qv::ECode code);

template <class T>
qv::ECode ComplexBlob::isEqual(const std::vector<boost::shared_ptr<T>>& first,
                               const std::vector<boost::shared_ptr<T>>& second, bool& equal) {
    equal = false;
    if (first.size() != second.size())
        return qv::ok;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (!first[i] || !second[i]) {
            if (first[i] || second[i])
                return qv::ok;
            continue;
        }
        bool same = false;
        const qv::ECode code = first[i]->isEqual(second[i], same);
        if (qv::isError(code))
            return complexBlobMemberFailed(code);
        if (!same)
            return qv::ok;
    }
    equal = true;
    return qv::ok;
}

} // namespace orvek

#endif
