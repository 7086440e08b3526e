#ifndef DOVETEL_ORVEK_OBJECT_DICTIONARY_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_DICTIONARY_PARTIAL_H

// Generated layer of dictionaries: the kind, the entries in order and an
// optional dependency manager over the entries' values.

#include "orvek/object/dictionary_pair.h"
#include "orvek/object/object.h"

#include <vector>

namespace orvek {

class Dictionary;
typedef boost::shared_ptr<Dictionary> DictionarySPtr;
class DependencyManager;
typedef boost::shared_ptr<DependencyManager> DependencyManagerSPtr;

class DictionaryPartial : public Object {
    ORVEK_PARTIAL_DECLARATIONS(Dictionary, DictionarySPtr)

public:
    // What becomes of an entry that the merge drops.
    class EType {
        ORVEK_ENUM_VALUE(EType)
    public:
        // The entry leaves the merged dictionary (the default).
        static constexpr EType composition() { return EType(1); }
        // The entry stays.
        static constexpr EType mixture() { return EType(2); }
    };

    class Builder;

    static const std::uint32_t bitmask_type = 0x1u;
    static const std::uint32_t bitmask_pairs = 0x2u;
    static const std::uint32_t bitmask_dependencyManager = 0x4u;

    const EType& type() const { return type_; }
    bool exist_type() const { return (hasBits_ & bitmask_type) != 0; }
    static EType default_type() { return EType::composition(); }

    // The entries in order; keys are not checked for uniqueness.
    const std::vector<DictionaryPairSPtr>& pairs() const { return pairs_; }
    bool exist_pairs() const { return (hasBits_ & bitmask_pairs) != 0; }

    // Links between values of this dictionary's pairs; may be null.
    const DependencyManagerSPtr& dependencyManager() const { return dependencyManager_; }
    bool exist_dependencyManager() const { return (hasBits_ & bitmask_dependencyManager) != 0; }

protected:
    DictionaryPartial() = default;
    DictionaryPartial(const DictionaryPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    EType type_ = EType::composition();
    std::vector<DictionaryPairSPtr> pairs_;
    DependencyManagerSPtr dependencyManager_;
};

class DictionaryPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(Dictionary, DictionarySPtr)
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_type(const EType& value);
    Builder& reset_type();
    Builder& set_pairs(const std::vector<DictionaryPairSPtr>& value);
    std::vector<DictionaryPairSPtr>* mutable_pairs();
    Builder& erase_pairs();
    Builder& set_dependencyManager(const DependencyManagerSPtr& value);
    Builder& clear_dependencyManager();
};

} // namespace orvek

#endif
