#ifndef DOVETEL_OPEN_XML_OBJECT_RELATIONSHIPS_BLOB_H
#define DOVETEL_OPEN_XML_OBJECT_RELATIONSHIPS_BLOB_H

// The relationships of one part-directory entry as one blob. Its checksum
// covers ids, types, targets and modes; equality then compares the lists
// position by position without the ids.

#include "open_xml/object/relationships_blob-partial.h"

namespace ooxml {

// Whether the type was registered with the object factory at start-up.
extern bool g_init_RelationshipsBlob;

class RelationshipsBlob : public RelationshipsBlobPartial {
public:
    // Always build relationships blobs through this builder: it sets the checksum.
    class Builder : public RelationshipsBlobPartial::Builder {
    public:
        Builder() = default;
        explicit Builder(const RelationshipsBlob& from) : RelationshipsBlobPartial::Builder(from) {}

        // The setters again, so that a chain of calls ends in this finalize.
        ORVEK_OBJECT_BUILDER_SETTERS
        Builder& set_properties(const orvek::BlobPartial::EProperties& value) {
            RelationshipsBlobPartial::Builder::set_properties(value);
            return *this;
        }
        Builder& set_relationships(const std::vector<RelationshipSPtr>& value) {
            RelationshipsBlobPartial::Builder::set_relationships(value);
            return *this;
        }

        // CRC-64/ECMA-182 over each relationship's id, type and target texts
        // (each followed by a zero byte) and its mode as 8 little-endian
        // bytes; 0 for an empty list.
        RelationshipsBlobSPtr finalize();
    };

    // The blob test; when it says equal, each relationship metaEqual the
    // one at the same position of the other list.
    [[nodiscard]] qv::ECode isEqual(const orvek::BlobSPtr& other, bool& equal) const override;

    // The checksum that finalize sets for these relationships.
    static std::uint64_t checksumOf(const std::vector<RelationshipSPtr>& relationships);

protected:
    friend class RelationshipsBlobPartial;
    friend class RelationshipsBlobPartial::Builder;

    RelationshipsBlob() = default;
    RelationshipsBlob(const RelationshipsBlob&) = default;
};

} // namespace ooxml

#endif
