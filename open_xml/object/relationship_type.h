/*
 * Gives relationship ids and types C++ types of their own, so a plain string does not turn into an
 * id unasked. An id is held by value and can key a hash container. A type is a text value made
 * through its builder and passed by shared pointer, so two types are compared with isEqual, not by
 * pointer.
 */
#ifndef DOVETEL_OPEN_XML_OBJECT_RELATIONSHIP_TYPE_H
#define DOVETEL_OPEN_XML_OBJECT_RELATIONSHIP_TYPE_H

// Relationship ids ("rId3") and relationship types (URIs), compared by their
// bytes.

#include "open_xml/object/text_value.h"

#include <functional>

namespace ooxml {

class RelationshipId {
public:
    RelationshipId() = default;
    explicit RelationshipId(std::string text) : value_(std::move(text)) {}

    const std::string& value() const { return value_; }

    friend bool operator==(const RelationshipId& a, const RelationshipId& b) { return a.value_ == b.value_; }
    friend bool operator!=(const RelationshipId& a, const RelationshipId& b) { return a.value_ != b.value_; }
    // Byte order, not number order: rId10 sorts before rId2.
    friend bool operator<(const RelationshipId& a, const RelationshipId& b) { return a.value_ < b.value_; }

private:
    std::string value_;
};

inline std::size_t hash_value(const RelationshipId& id) { return std::hash<std::string>()(id.value()); }

class RelationshipType;
typedef boost::shared_ptr<RelationshipType> RelationshipTypeSPtr;

class RelationshipType : public TextValue {
public:
    typedef TextValueBuilder<RelationshipType> Builder;
    typedef TextValueHasher hasher;

    using TextValue::isEqual;
    // A null other is never equal.
    bool isEqual(const RelationshipTypeSPtr& other) const { return other && isEqual(*other); }
};

class RelationshipTypeFactory {
public:
    // A new type holding the text unchanged.
    static RelationshipTypeSPtr create(const std::string& text) {
        return RelationshipType::Builder().set_value(text).finalize();
    }
};

} // namespace ooxml

namespace std {
// Lets the standard hash containers take ids as keys; equal ids hash alike because both operations
// read the same text.
template <>
struct hash<ooxml::RelationshipId> {
    size_t operator()(const ooxml::RelationshipId& id) const { return ooxml::hash_value(id); }
};
} // namespace std

#endif
