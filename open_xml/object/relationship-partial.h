#ifndef DOVETEL_OPEN_XML_OBJECT_RELATIONSHIP_PARTIAL_H
#define DOVETEL_OPEN_XML_OBJECT_RELATIONSHIP_PARTIAL_H

// Generated layer of relationships: id, type, target path and target mode.

#include "open_xml/object/part_path.h"
#include "open_xml/object/relationship_type.h"
#include "orvek/object/partial_support.h"

#include <memory>

namespace ooxml {

class Relationship;
typedef boost::shared_ptr<Relationship> RelationshipSPtr;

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

    static const std::uint32_t bitmask_id = 0x1u;
    static const std::uint32_t bitmask_type = 0x2u;
    static const std::uint32_t bitmask_targetPath = 0x4u;
    static const std::uint32_t bitmask_targetMode = 0x8u;

    const RelationshipId& id() const { return id_; }
    bool exist_id() const { return (hasBits_ & bitmask_id) != 0; }
    const RelationshipTypeSPtr& type() const { return type_; }
    bool exist_type() const { return (hasBits_ & bitmask_type) != 0; }
    const PartPathSPtr& targetPath() const { return targetPath_; }
    bool exist_targetPath() const { return (hasBits_ & bitmask_targetPath) != 0; }
    bool valid_targetPath() const { return exist_targetPath(); }
    const ETargetMode& targetMode() const { return targetMode_; }
    bool exist_targetMode() const { return (hasBits_ & bitmask_targetMode) != 0; }

protected:
    RelationshipPartial() = default;
    RelationshipPartial(const RelationshipPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    RelationshipId id_;
    RelationshipTypeSPtr type_;
    PartPathSPtr targetPath_;
    ETargetMode targetMode_ = ETargetMode::internal();
};

class RelationshipPartial::Builder {
public:
    // Starts on a new relationship with the initial values.
    Builder();
    // Starts on a new relationship holding the fields of `from`; the type
    // and target path are shared.
    explicit Builder(const Relationship& from);
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Builder& set_id(const RelationshipId& value);
    Builder& set_type(const RelationshipTypeSPtr& value);
    Builder& set_targetPath(const PartPathSPtr& value);
    Builder& set_targetMode(const ETargetMode& value);

    // Hands the relationship out and leaves the builder empty.
    RelationshipSPtr finalize();

private:
    RelationshipPartial& fields();

    std::unique_ptr<Relationship> object_;
};

} // namespace ooxml

#endif
