/*
 * Declares the data of a relationships blob, one ordered list on top of the blob fields, and the
 * builder that fills it.
 */
#ifndef DOVETEL_OPEN_XML_OBJECT_RELATIONSHIPS_BLOB_PARTIAL_H
#define DOVETEL_OPEN_XML_OBJECT_RELATIONSHIPS_BLOB_PARTIAL_H

// Field layer of relationships blobs: the relationships in order.

#include "open_xml/object/relationship-partial.h"
#include "orvek/object/blob.h"

#include <vector>

namespace ooxml {

class RelationshipsBlob;
typedef boost::shared_ptr<RelationshipsBlob> RelationshipsBlobSPtr;

// The list holds shared pointers, so copying a blob copies the pointers and both blobs refer to
// the same relationships.
#define OOXML_RELATIONSHIPS_BLOB_FIELDS(X) \
    /* In the order of the part. */         \
    X(LIST, RelationshipSPtr, relationships, )

class RelationshipsBlobPartial : public orvek::Blob {
    ORVEK_PARTIAL_DECLARATIONS(RelationshipsBlob, RelationshipsBlobSPtr)

public:
    class Builder;

protected:
    RelationshipsBlobPartial();
    RelationshipsBlobPartial(const RelationshipsBlobPartial&);
    ~RelationshipsBlobPartial() override;

    ORVEK_FIELDS(OOXML_RELATIONSHIPS_BLOB_FIELDS)
};

// Its finalize does not compute the checksum; a blob built here has one only if the caller sets
// it.
class RelationshipsBlobPartial::Builder : public orvek::BlobPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(RelationshipsBlob, RelationshipsBlobSPtr)
    ORVEK_BLOB_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(RelationshipsBlobPartial, OOXML_RELATIONSHIPS_BLOB_FIELDS)
};

} // namespace ooxml

#endif
