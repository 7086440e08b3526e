#ifndef DOVETEL_OPEN_XML_OBJECT_RELATIONSHIP_PARTIAL_H
#define DOVETEL_OPEN_XML_OBJECT_RELATIONSHIP_PARTIAL_H

// Field layer of relationships: id, type, target path and target mode.
// A plain shared value, not a merge object.

#include "open_xml/object/part_path.h"
#include "open_xml/object/relationship_type.h"
#include "orvek/object/partial_support.h"

#include <memory>

namespace ooxml {

class Relationship;
typedef boost::shared_ptr<Relationship> RelationshipSPtr;

#define OOXML_RELATIONSHIP_FIELDS(X)                                      \
    X(FIELD, RelationshipId, id, )                                        \
    X(FIELD, RelationshipTypeSPtr, type, )                                \
    X(FIELD, PartPathSPtr, targetPath, )                                  \
    X(DEFAULTED, ETargetMode, targetMode, ETargetMode::internal())

class RelationshipPartial {
public:
    // Where the target lies.
    class ETargetMode {
        ORVEK_ENUM_VALUE(ETargetMode)
    public:
        // A part of the package.
        static constexpr ETargetMode internal() { return ETargetMode(1); }
        // Outside the package, a web address for example.
        static constexpr ETargetMode external() { return ETargetMode(2); }
    };

    class Builder;

    // Whether the target path was set.
    bool valid_targetPath() const { return exist_targetPath(); }

protected:
    RelationshipPartial() = default;
    RelationshipPartial(const RelationshipPartial&) = default;

    ORVEK_FIELDS(OOXML_RELATIONSHIP_FIELDS)
};

class RelationshipPartial::Builder {
    ORVEK_VALUE_BUILDER(RelationshipPartial, Relationship, RelationshipSPtr)
    ORVEK_FIELD_ACCESSORS(OOXML_RELATIONSHIP_FIELDS)

    // Starts on a new relationship holding the fields of `from`; the type
    // and target path are shared.
    explicit Builder(const Relationship& from);
};

} // namespace ooxml

#endif
