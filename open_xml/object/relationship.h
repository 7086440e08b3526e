#ifndef DOVETEL_OPEN_XML_OBJECT_RELATIONSHIP_H
#define DOVETEL_OPEN_XML_OBJECT_RELATIONSHIP_H

// One relationship of a package (a source part to a target under a type),
// the ordered list of one part's relationships and the generator of fresh
// relationship ids. Relationships are immutable once handed out: a change is
// a new relationship built from the old one.

#include "core/error/object/error.h"
#include "open_xml/object/relationship-partial.h"

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace ooxml {

class Relationship : public RelationshipPartial {
public:
    static const char idPrefix[];       // "rId"
    static const char nullTargetPath[]; // "NULL"

    virtual ~Relationship() = default;

    // "rId" and the decimal digits of n.
    static RelationshipId getRelationshipId(long n);
    // A target that is never resolved, made relative or looked up: one
    // starting with "#" (a place in the source) or the placeholder "NULL".
    static bool noCheckTargetPath(const std::string& target);
    // noCheckTargetPath of the target; false while no target is set.
    bool noCheckTarget() const;

    // Orders by type text, then target path text (both byte-wise), then
    // target mode; the id takes no part. Both need a type and a target.
    int metaCompare(const Relationship& other) const;
    int metaCompare(const RelationshipSPtr& other) const { return metaCompare(*other); }
    bool metaEqual(const RelationshipSPtr& other) const { return metaCompare(*other) == 0; }

protected:
    friend class RelationshipPartial::Builder;

    Relationship() = default;
    Relationship(const Relationship&) = default;
};

// Hands out "rId" + n for n counted from 1, skipping the ids it was told
// are used and those it handed out already.
class RelationshipUniqueIdGenerator {
public:
    RelationshipUniqueIdGenerator() = default;

    RelationshipId generateRelationshipId();

    void setCounter(std::int64_t counter) { counter_ = counter; }
    void addUsedId(const RelationshipId& id) { used_.insert(id); }

private:
    std::int64_t counter_ = 1;
    std::unordered_set<RelationshipId> used_;
};

// The relationships of one part in the order read or appended; the owner
// appends directly. Lookups answer an empty pointer when nothing matches.
class RelationshipManager : public std::vector<RelationshipSPtr> {
public:
    typedef std::vector<RelationshipSPtr> List;

    RelationshipSPtr findRelationship(const RelationshipId& id) const { return findRelationship(*this, id); }
    RelationshipSPtr findRelationship(const RelationshipTypeSPtr& type) const { return findRelationship(*this, type); }
    RelationshipSPtr findRelationship(const RelationshipTypeSPtr& type, const PartPathSPtr& target) const {
        return findRelationship(*this, type, target);
    }

    static RelationshipSPtr findRelationship(const List& list, const RelationshipId& id);
    static RelationshipSPtr findRelationship(const List& list, const RelationshipTypeSPtr& type);
    // The type equal and the target path's text equal to the path's.
    static RelationshipSPtr findRelationship(const List& list, const RelationshipTypeSPtr& type,
                                             const PartPathSPtr& target);

    // Primes the generator with the ids of the list: counter 1, all used.
    [[nodiscard]] static qv::ECode getRelationshipUniqueIdGenerator(const List& list,
                                                                    RelationshipUniqueIdGenerator& generator);

    // Appends a copy of the relationship with that id under a fresh id,
    // given in newId; qv::null (nothing changed) when no relationship has the id.
    [[nodiscard]] qv::ECode cloneRelationship(const RelationshipId& id, RelationshipId& newId);
};

typedef boost::shared_ptr<RelationshipManager> RelationshipManagerSPtr;

// The lookups of RelationshipManager through maps, for callers that look up
// many relationships of one list: each answers what the list's search
// answers (the first match). The list must not change while it is used.
class RelationshipIndex {
public:
    explicit RelationshipIndex(const RelationshipManager::List& list);

    RelationshipSPtr findRelationship(const RelationshipId& id) const;
    // The type equal and the target path's text equal to the path's.
    RelationshipSPtr findRelationship(const RelationshipTypeSPtr& type, const PartPathSPtr& target) const;

    // The key of a type and target path: equal for equal texts.
    static std::string typeAndTarget(const RelationshipType& type, const PartPath& target);

private:
    std::unordered_map<RelationshipId, RelationshipSPtr> byId_;
    std::unordered_map<std::string, RelationshipSPtr> byTypeAndTarget_;
};

} // namespace ooxml

#endif
