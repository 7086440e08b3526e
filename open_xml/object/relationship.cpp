/*
 * Compares, finds and copies the relationships of one part and hands out ids for new ones. List
 * searches walk from the front and skip null entries, so the first match wins; the index fills two
 * maps from the same list in the same order and so gives the same answers without a walk. Cloning
 * joins the pieces: it looks up the source, primes a generator with the ids in use, then appends a
 * rebuilt relationship. A generator must be primed before its first id is drawn, or it may repeat
 * an id of the list.
 */
#include "open_xml/object/relationship.h"

#include "core/error/qverror.h"

namespace ooxml {

namespace {

// Reduces std::string::compare, which promises only a sign, to -1, 0 or 1, so that metaCompare
// returns just these.
int compareTexts(const std::string& a, const std::string& b) {
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// The static empty string lets a null path read as empty text while the returned reference still
// outlives the call.
const std::string& textOf(const PartPathSPtr& path) {
    static const std::string empty;
    return path ? path->value() : empty;
}

} // namespace

const char Relationship::idPrefix[] = "rId";
const char Relationship::nullTargetPath[] = "NULL";

RelationshipId Relationship::getRelationshipId(long n) { return RelationshipId(idPrefix + std::to_string(n)); }

bool Relationship::noCheckTargetPath(const std::string& target) {
    return (!target.empty() && target[0] == '#') || target == nullTargetPath;
}

bool Relationship::noCheckTarget() const {
    return valid_targetPath() && noCheckTargetPath(textOf(targetPath()));
}

int Relationship::metaCompare(const Relationship& other) const {
    if (const int order = compareTexts(type()->value(), other.type()->value()))
        return order;
    if (const int order = compareTexts(textOf(targetPath()), textOf(other.targetPath())))
        return order;
    if (targetMode().value() != other.targetMode().value())
        return targetMode().value() < other.targetMode().value() ? -1 : 1;
    return 0;
}

RelationshipId RelationshipUniqueIdGenerator::generateRelationshipId() {
    for (;;) {
        // The counter moves on even when insert refuses a used id: with rId1 and rId3 used, the
        // first call tries 1 and returns rId2, the next tries 3 and returns rId4.
        RelationshipId candidate = Relationship::getRelationshipId(counter_++);
        if (used_.insert(candidate).second)
            return candidate;
    }
}

RelationshipSPtr RelationshipManager::findRelationship(const List& list, const RelationshipId& id) {
    for (const RelationshipSPtr& relationship : list) {
        if (relationship && relationship->id() == id)
            return relationship;
    }
    return RelationshipSPtr();
}

RelationshipSPtr RelationshipManager::findRelationship(const List& list, const RelationshipTypeSPtr& type) {
    for (const RelationshipSPtr& relationship : list) {
        if (relationship && type && type->isEqual(relationship->type()))
            return relationship;
    }
    return RelationshipSPtr();
}

RelationshipSPtr RelationshipManager::findRelationship(const List& list, const RelationshipTypeSPtr& type,
                                                       const PartPathSPtr& target) {
    for (const RelationshipSPtr& relationship : list) {
        if (relationship && type && target && type->isEqual(relationship->type()) &&
            relationship->targetPath() && relationship->targetPath()->isEqual(*target))
            return relationship;
    }
    return RelationshipSPtr();
}

// Ids the generator already knew stay used, since only the counter is reset.
qv::ECode RelationshipManager::getRelationshipUniqueIdGenerator(const List& list,
                                                                RelationshipUniqueIdGenerator& generator) {
    generator.setCounter(1);
    for (const RelationshipSPtr& relationship : list) {
        if (relationship)
            generator.addUsedId(relationship->id());
    }
    return qv::ok;
}

qv::ECode RelationshipManager::cloneRelationship(const RelationshipId& id, RelationshipId& newId) {
    const RelationshipSPtr found = findRelationship(id);
    if (!found)
        return QV_FAIL(qv::null, nullptr);
    RelationshipUniqueIdGenerator generator;
    QV_TRY(getRelationshipUniqueIdGenerator(*this, generator));
    const RelationshipId fresh = generator.generateRelationshipId();
    push_back(RelationshipPartial::Builder(*found).set_id(fresh).finalize());
    newId = fresh;
    return qv::ok;
}

RelationshipIndex::RelationshipIndex(const RelationshipManager::List& list) {
    byId_.reserve(list.size());
    byTypeAndTarget_.reserve(list.size());
    for (const RelationshipSPtr& relationship : list) {
        if (!relationship)
            continue;
        // emplace keeps the entry already there, so a repeated id still leads to the first
        // relationship, as in the list search.
        byId_.emplace(relationship->id(), relationship);
        // An entry lacking type or target cannot match the list's pair search either, so leaving
        // it out changes no answer.
        if (relationship->type() && relationship->targetPath())
            byTypeAndTarget_.emplace(typeAndTarget(*relationship->type(), *relationship->targetPath()), relationship);
    }
}

RelationshipSPtr RelationshipIndex::findRelationship(const RelationshipId& id) const {
    const auto found = byId_.find(id);
    return found == byId_.end() ? RelationshipSPtr() : found->second;
}

RelationshipSPtr RelationshipIndex::findRelationship(const RelationshipTypeSPtr& type,
                                                     const PartPathSPtr& target) const {
    if (!type || !target)
        return RelationshipSPtr();
    const auto found = byTypeAndTarget_.find(typeAndTarget(*type, *target));
    return found == byTypeAndTarget_.end() ? RelationshipSPtr() : found->second;
}

// Type "ab" with target "c" gives "2:abc", while type "a" with target "bc" gives "1:abc".
std::string RelationshipIndex::typeAndTarget(const RelationshipType& type, const PartPath& target) {
    // The type's length first: no two pairs of texts give one key.
    return std::to_string(type.value().size()) + ':' + type.value() + target.value();
}

} // namespace ooxml
