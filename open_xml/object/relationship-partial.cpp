/*
 * Expands the builder's shared definitions and starts a builder on its own copy of a relationship.
 */
#include "open_xml/object/relationship-partial.h"

#include "open_xml/object/relationship.h"

#include <cassert>

namespace ooxml {

ORVEK_VALUE_BUILDER_DEFINITIONS(RelationshipPartial, Relationship)

RelationshipPartial::Builder::Builder(const Relationship& from) : object_(new Relationship(from)) {}

} // namespace ooxml
