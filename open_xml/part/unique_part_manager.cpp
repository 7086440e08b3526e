/*
 * Answers from two hash sets, one of relationship types and one of content type and relationship
 * type pairs. Registering inserts into one of them, so repeats have no effect, and a lookup tries
 * the wider type set first.
 */
#include "open_xml/part/unique_part_manager.h"

#include <boost/functional/hash.hpp>

namespace ooxml {

std::size_t UniquePartManager::PairHasher::operator()(const Pair& pair) const {
    std::size_t seed = ContentType::hasher()(pair.first);
    boost::hash_combine(seed, RelationshipType::hasher()(pair.second));
    return seed;
}

bool UniquePartManager::PairHasher::operator()(const Pair& a, const Pair& b) const {
    return ContentType::hasher()(a.first, b.first) && RelationshipType::hasher()(a.second, b.second);
}

void UniquePartManager::registerRelationshipType(const RelationshipTypeSPtr& type) { types_.insert(type); }

void UniquePartManager::registerPair(const ContentTypeSPtr& contentType, const RelationshipTypeSPtr& type) {
    pairs_.insert(Pair(contentType, type));
}

bool UniquePartManager::isRegistered(const ContentTypeSPtr& contentType, const RelationshipTypeSPtr& type) const {
    if (types_.count(type))
        return true;
    // No pair can be looked up without a source, and returning here keeps an empty pointer away
    // from the pair hasher.
    if (!contentType)
        return false;
    return pairs_.count(Pair(contentType, type)) != 0;
}

} // namespace ooxml
