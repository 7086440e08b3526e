#ifndef DOVETEL_OPEN_XML_PART_EMBEDDINGS_PART_H
#define DOVETEL_OPEN_XML_PART_EMBEDDINGS_PART_H

// Embedded packages: only their relationship type.

#include "open_xml/object/relationship_type.h"

namespace ooxml {

class EmbeddingsPart {
public:
    static const RelationshipTypeSPtr theRelationshipType;
};

} // namespace ooxml

#endif
