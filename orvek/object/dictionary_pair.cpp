/*
 * Builds dictionary entries: the setters fill a pair that the builder owns, and finalize passes it
 * to a shared pointer. All setters must run before finalize, which leaves the builder without a
 * pair.
 */
#include "orvek/object/dictionary_pair.h"

#include "orvek/object/blob.h"

#include <boost/make_shared.hpp>

#include <cassert>
#include <utility>

namespace orvek {

const char DictionaryPair::inprocName[] = "orvek.object.DictionaryPair";

const std::string& DictionaryPair::theEmptyKey() {
    // Gives key() something that outlives the call to refer to when the pair has no key text.
    static const std::string empty;
    return empty;
}

DictionaryPair::Builder::Builder() : object_(new DictionaryPair()) {}

DictionaryPair::Builder::~Builder() = default;

DictionaryPair::Builder& DictionaryPair::Builder::set_key(std::string value) {
    object_->key_ = boost::make_shared<const std::string>(std::move(value));
    object_->hasBits_ |= bitmask_key;
    return *this;
}

DictionaryPair::Builder& DictionaryPair::Builder::set_sharedKey(const SharedKey& value) {
    object_->key_ = value;
    // The bit is set even for a null pointer, so exist_key() is then true while key() reads as
    // empty.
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
