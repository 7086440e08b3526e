/*
 * Gives a complex blob one checksum over its members when it is built, and later uses it to reject
 * unequal pairs before the member lists are walked. Matching checksums alone never settle
 * equality.
 */
#include "orvek/object/complex_blob.h"

#include "core/error/qverror.h"
#include "core/xml/crc64.h"

namespace orvek {

namespace {

// False when a member has no checksum: then the whole has none.
bool membersChecksum(const std::vector<BlobSPtr>& blobs, std::uint64_t& checksum) {
    static const char nullBlob[] = "null_blob"; // with its terminating zero: ten bytes
    math::Crc64 crc;
    for (const BlobSPtr& blob : blobs) {
        if (!blob) {
            // The marker makes a null member count, so a list with a null differs in its input
            // from the same list without it.
            crc.process_bytes(nullBlob, sizeof nullBlob);
            continue;
        }
        if (!blob->exist_crc())
            return false;
        unsigned char bytes[8];
        std::uint64_t value = blob->crc();
        for (unsigned char& byte : bytes) {
            // Lowest byte first, whatever the machine's byte order: 0x0102 is fed as 02 01 and six
            // zero bytes.
            byte = static_cast<unsigned char>(value & 0xFFu);
            value >>= 8;
        }
        crc.process_bytes(bytes, sizeof bytes);
    }
    checksum = crc.checksum();
    return true;
}

} // namespace

ComplexBlobSPtr ComplexBlob::Builder::finalize() {
    const std::vector<BlobSPtr>& members = build().blobs();
    std::uint64_t checksum = 0;
    // A builder started from an existing blob may carry that blob's old checksum, so it is
    // replaced or cleared, never left.
    if (!members.empty() && membersChecksum(members, checksum) && checksum != 0)
        set_crc(checksum);
    else
        clear_crc();
    return ComplexBlobPartial::Builder::finalize();
}

qv::ECode complexBlobMemberFailed(qv::ECode code) {
    QV_CONTEXT(nullptr);
    return code;
}

qv::ECode ComplexBlob::isEqual(const BlobSPtr& other, bool& equal) const {
    bool sameValue = false;
    QV_TRY(Blob::isEqual(other, sameValue));
    if (!sameValue) {
        equal = false;
        return qv::ok;
    }
    // The cast holds because Blob::isEqual fails on null and reports different runtime types as
    // unequal.
    const ComplexBlob& that = static_cast<const ComplexBlob&>(*other);
    QV_TRY(isEqual(blobs(), that.blobs(), equal));
    return qv::ok;
}

} // namespace orvek
