#ifndef DOVETEL_OPEN_XML_OBJECT_RELATIONSHIPS_BLOB_PARTIAL_H
#define DOVETEL_OPEN_XML_OBJECT_RELATIONSHIPS_BLOB_PARTIAL_H

// Generated layer of relationships blobs: the relationships in order.

#include "open_xml/object/relationship-partial.h"
#include "orvek/object/blob.h"

#include <vector>

namespace ooxml {

class RelationshipsBlob;
typedef boost::shared_ptr<RelationshipsBlob> RelationshipsBlobSPtr;

class RelationshipsBlobPartial : public orvek::Blob {
    ORVEK_PARTIAL_DECLARATIONS(RelationshipsBlob, RelationshipsBlobSPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_relationships = 0x1u;

    const std::vector<RelationshipSPtr>& relationships() const { return relationships_; }
    bool exist_relationships() const { return (hasBits_ & bitmask_relationships) != 0; }

protected:
    RelationshipsBlobPartial();
    RelationshipsBlobPartial(const RelationshipsBlobPartial&);
    ~RelationshipsBlobPartial() override;

private:
    std::uint32_t hasBits_ = 0;
    std::vector<RelationshipSPtr> relationships_;
};

class RelationshipsBlobPartial::Builder : public orvek::BlobPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(RelationshipsBlob, RelationshipsBlobSPtr)
    ORVEK_BLOB_BUILDER_SETTERS

    Builder& set_relationships(const std::vector<RelationshipSPtr>& value);
};

} // namespace ooxml

#endif
