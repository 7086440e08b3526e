#ifndef DOVETEL_OPEN_XML_PART_UNIQUE_PART_MANAGER_H
#define DOVETEL_OPEN_XML_PART_UNIQUE_PART_MANAGER_H

// The relationship kinds whose target parts are never shared in an output
// package: a type from any source, or a type leaving a part of a given
// content type. A format fills its registry once at start-up; the package
// writer only asks, without a lock.

#include "open_xml/object/content_type.h"
#include "open_xml/object/relationship_type.h"

#include <unordered_set>
#include <utility>

namespace ooxml {

class UniquePartManager {
public:
    void registerRelationshipType(const RelationshipTypeSPtr& type);
    void registerPair(const ContentTypeSPtr& contentType, const RelationshipTypeSPtr& type);

    // True for a registered type whatever the content type (which may be
    // empty); else true exactly for a registered pair.
    bool isRegistered(const ContentTypeSPtr& contentType, const RelationshipTypeSPtr& type) const;

private:
    typedef std::pair<ContentTypeSPtr, RelationshipTypeSPtr> Pair;
    struct PairHasher {
        std::size_t operator()(const Pair& pair) const;
        bool operator()(const Pair& a, const Pair& b) const;
    };

    std::unordered_set<Pair, PairHasher, PairHasher> pairs_;
    std::unordered_set<RelationshipTypeSPtr, RelationshipType::hasher, RelationshipType::hasher> types_;
};

} // namespace ooxml

#endif
