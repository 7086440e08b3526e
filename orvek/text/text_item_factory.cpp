/*
 * Holds one table of clone functions and one set of ancestor pairs in a single instance, so code
 * that has only a TextItem can copy it or test its type through the identifier the item reports at
 * run time. The two register calls fill the tables; the type tests and cloneItem only read them.
 */
#include "orvek/text/text_item_factory.h"

#include "orvek/text/text_item.h"

#include <cassert>

namespace orvek {

TextItemFactory& TextItemFactory::get() {
    // Built on first use, so static initialisers in other translation units can register in
    // whatever order they run.
    static TextItemFactory instance;
    return instance;
}

bool TextItemFactory::registerCloneFunction(InprocId typeId, CloneFunction clone) {
    get().cloneFunctions_[typeId] = clone;
    return true;
}

bool TextItemFactory::registerRelationship(InprocId ancestorId, InprocId typeId) {
    get().relationships_.insert(std::make_pair(ancestorId, typeId));
    return true;
}

bool TextItemFactory::isParent(InprocId ancestorId, InprocId typeId) {
    const auto& pairs = get().relationships_;
    return pairs.find(std::make_pair(ancestorId, typeId)) != pairs.end();
}

bool TextItemFactory::isA(const TextItem& item, InprocId typeId) {
    const InprocId runtimeId = item.runtimeInprocId();
    // One lookup of the direct pair, with no walk through intermediate ancestors: a type answers
    // only to the ancestors it was paired with.
    return runtimeId == typeId || isParent(typeId, runtimeId);
}

bool TextItemFactory::isA(const TextItemSPtr& item, InprocId typeId) { return item && isA(*item, typeId); }

TextItem* TextItemFactory::cloneItem(const TextItem& from) {
    const auto& functions = get().cloneFunctions_;
    const auto it = functions.find(from.runtimeInprocId());
    assert(it != functions.end() && "a builder starts only from an item of a registered type");
    // With NDEBUG the assertion is gone, and this test keeps end() from being dereferenced.
    if (it == functions.end())
        return nullptr;
    return it->second(from);
}

} // namespace orvek
