/*
 * Computes the checksum of a relationships blob and compares two blobs. The builder stores the
 * checksum as its last step, and equality runs the base blob test before it walks the lists.
 */
#include "open_xml/object/relationships_blob.h"

#include "core/error/qverror.h"
#include "core/xml/crc64.h"
#include "open_xml/object/relationship.h"

namespace ooxml {

namespace {

// The zero byte marks where a text ends, so "ab" then "c" feeds other bytes than "a" then "bc".
void feedText(math::Crc64& crc, const std::string& text) {
    crc.process_bytes(text.data(), text.size());
    crc.process_byte(0);
}

} // namespace

std::uint64_t RelationshipsBlob::checksumOf(const std::vector<RelationshipSPtr>& relationships) {
    math::Crc64 crc;
    for (const RelationshipSPtr& relationship : relationships) {
        if (!relationship)
            continue;
        feedText(crc, relationship->id().value());
        feedText(crc, relationship->type() ? relationship->type()->value() : std::string());
        feedText(crc, relationship->targetPath() ? relationship->targetPath()->value() : std::string());
        const std::uint64_t mode = static_cast<std::uint64_t>(relationship->targetMode().value());
        // Shifting sends the low byte first whatever the machine's byte order: mode 2 feeds 2 and
        // then seven zeros.
        for (int byte = 0; byte < 8; ++byte)
            crc.process_byte(static_cast<unsigned char>(mode >> (8 * byte)));
    }
    return crc.checksum();
}

RelationshipsBlobSPtr RelationshipsBlob::Builder::finalize() {
    // The checksum is taken from the list as it stands now, replacing one set or copied earlier.
    set_crc(checksumOf(build().relationships()));
    return RelationshipsBlobPartial::Builder::finalize();
}

qv::ECode RelationshipsBlob::isEqual(const orvek::BlobSPtr& other, bool& equal) const {
    bool sameValue = false;
    QV_TRY(Blob::isEqual(other, sameValue));
    equal = false;
    if (!sameValue)
        return qv::ok;
    const std::vector<RelationshipSPtr>& mine = relationships();
    const std::vector<RelationshipSPtr>& theirs = static_cast<const RelationshipsBlob&>(*other).relationships();
    // Null entries add nothing to the checksum, so a list with an extra null has the same one; the
    // length tells them apart.
    if (mine.size() != theirs.size())
        return qv::ok;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        // Two nulls at one position match; a null against a relationship does not.
        if (!mine[i] || !theirs[i]) {
            if (mine[i] || theirs[i])
                return qv::ok;
            continue;
        }
        if (!mine[i]->metaEqual(theirs[i]))
            return qv::ok;
    }
    equal = true;
    return qv::ok;
}

} // namespace ooxml
