#ifndef DOVETEL_ORVEK_TEXT_TEXT_ITEM_FACTORY_H
#define DOVETEL_ORVEK_TEXT_TEXT_ITEM_FACTORY_H

// The process-wide registry of text item types, the counterpart of
// ObjectFactory: a clone function per type identifier and the is-a pairs.
// Filled by static initialisers before main, read without a lock afterwards.

#include "orvek/text/text_item-partial.h"

#include <boost/functional/hash.hpp>

#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace orvek {

class TextItemFactory {
public:
    typedef TextItem* (*CloneFunction)(const TextItem& from);

    static TextItemFactory& get();

    // Stores (or replaces) the clone function of a type; true.
    static bool registerCloneFunction(InprocId typeId, CloneFunction clone);
    // Records that ancestorId is an ancestor of typeId; true.
    static bool registerRelationship(InprocId ancestorId, InprocId typeId);
    // True exactly when that pair was registered; a type is not its own parent.
    static bool isParent(InprocId ancestorId, InprocId typeId);

    // The is-a test: the item is of the type or of a registered descendant.
    static bool isA(const TextItem& item, InprocId typeId);
    static bool isA(const TextItemSPtr& item, InprocId typeId);

    // A new, unowned copy of `from` made by its runtime type's clone
    // function; null (and an assertion) when that type has none.
    static TextItem* cloneItem(const TextItem& from);

private:
    TextItemFactory() = default;

    std::unordered_map<InprocId, CloneFunction> cloneFunctions_;
    std::unordered_set<std::pair<InprocId, InprocId>, boost::hash<std::pair<InprocId, InprocId>>> relationships_;
};

} // namespace orvek

#endif
