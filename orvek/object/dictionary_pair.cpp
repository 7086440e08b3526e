#include "orvek/object/dictionary_pair.h"

#include "orvek/object/blob.h"

#include <cassert>
#include <utility>

namespace orvek {

const char DictionaryPair::inprocName[] = "orvek.object.DictionaryPair";

DictionaryPair::Builder::Builder() : object_(new DictionaryPair()) {}

DictionaryPair::Builder::~Builder() = default;

DictionaryPair::Builder& DictionaryPair::Builder::set_key(std::string value) {
    object_->key_ = std::move(value);
    object_->hasBits_ |= bitmask_key;
    return *this;
}

DictionaryPair::Builder& DictionaryPair::Builder::set_value(const BlobSPtr& value) {
    object_->value_ = value;
    object_->hasBits_ |= bitmask_value;
    return *this;
}

DictionaryPairSPtr DictionaryPair::Builder::finalize() {
    assert(object_ && "a builder builds one pair");
    return DictionaryPairSPtr(object_.release());
}

} // namespace orvek
