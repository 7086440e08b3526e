#ifndef DOVETEL_ORVEK_OBJECT_DICTIONARY_PARTIAL_H
#define DOVETEL_ORVEK_OBJECT_DICTIONARY_PARTIAL_H

// Field layer of dictionaries: the kind, the entries in order and an
// optional dependency manager over the entries' values.

#include "orvek/object/dictionary_pair.h"
#include "orvek/object/object.h"

namespace orvek {

class Dictionary;
typedef boost::shared_ptr<Dictionary> DictionarySPtr;
class DependencyManager;
typedef boost::shared_ptr<DependencyManager> DependencyManagerSPtr;

#define ORVEK_DICTIONARY_FIELDS(X)                                              \
    X(DEFAULTED, EType, type, EType::composition())                             \
    /* The entries in order; keys are not checked for uniqueness. */           \
    X(LIST, DictionaryPairSPtr, pairs, )                                        \
    /* Links between values of this dictionary's pairs; may be null. */        \
    X(FIELD, DependencyManagerSPtr, dependencyManager, )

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

protected:
    DictionaryPartial() = default;
    DictionaryPartial(const DictionaryPartial&) = default;

    ORVEK_FIELDS(ORVEK_DICTIONARY_FIELDS)
};

class DictionaryPartial::Builder : public ObjectPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(Dictionary, DictionarySPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(DictionaryPartial, ORVEK_DICTIONARY_FIELDS)
};

} // namespace orvek

#endif
