#include "open_xml/object/relationship-partial.h"

#include "open_xml/object/relationship.h"

#include <cassert>

namespace ooxml {

RelationshipPartial::Builder::Builder() : object_(new Relationship) {}

RelationshipPartial::Builder::Builder(const Relationship& from) : object_(new Relationship(from)) {}

RelationshipPartial::Builder::~Builder() = default;

RelationshipPartial& RelationshipPartial::Builder::fields() {
    assert(object_ && "builder already finalized");
    return *object_;
}

RelationshipPartial::Builder& RelationshipPartial::Builder::set_id(const RelationshipId& value) {
    fields().id_ = value;
    fields().hasBits_ |= bitmask_id;
    return *this;
}

RelationshipPartial::Builder& RelationshipPartial::Builder::set_type(const RelationshipTypeSPtr& value) {
    fields().type_ = value;
    fields().hasBits_ |= bitmask_type;
    return *this;
}

RelationshipPartial::Builder& RelationshipPartial::Builder::set_targetPath(const PartPathSPtr& value) {
    fields().targetPath_ = value;
    fields().hasBits_ |= bitmask_targetPath;
    return *this;
}

RelationshipPartial::Builder& RelationshipPartial::Builder::set_targetMode(const ETargetMode& value) {
    fields().targetMode_ = value;
    fields().hasBits_ |= bitmask_targetMode;
    return *this;
}

RelationshipSPtr RelationshipPartial::Builder::finalize() {
    assert(object_ && "a builder builds one relationship");
    return RelationshipSPtr(object_.release());
}

} // namespace ooxml
