#ifndef DOVETEL_ORVEK_OBJECT_DICTIONARY_PAIR_H
#define DOVETEL_ORVEK_OBJECT_DICTIONARY_PAIR_H

// One entry of a dictionary: a text key and a blob value. A plain value,
// not a merge object; built once and shared. The key's text may be shared
// with whatever else holds it (an archive entry's path, another pair).

#include "orvek/object/partial_support.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace orvek {

class Blob;
typedef boost::shared_ptr<Blob> BlobSPtr;

class DictionaryPair;
typedef boost::shared_ptr<DictionaryPair> DictionaryPairSPtr;
typedef boost::shared_ptr<const std::string> SharedKey;

class DictionaryPair final {
public:
    class Builder;

    static const std::uint32_t bitmask_key = 0x1u;
    static const std::uint32_t bitmask_value = 0x2u;

    // The identifier of "orvek.object.DictionaryPair"; not registered.
    static const char inprocName[];
    static InprocId staticInprocId() { return inprocIdOf(inprocName); }
    virtual InprocId runtimeInprocId() const { return staticInprocId(); }

    const std::string& key() const { return key_ ? *key_ : theEmptyKey(); }
    const SharedKey& sharedKey() const { return key_; }
    bool exist_key() const { return (hasBits_ & bitmask_key) != 0; }
    const BlobSPtr& value() const { return value_; }
    bool exist_value() const { return (hasBits_ & bitmask_value) != 0; }

private:
    DictionaryPair() = default;
    DictionaryPair(const DictionaryPair&) = delete;
    DictionaryPair& operator=(const DictionaryPair&) = delete;
    static const std::string& theEmptyKey();

    std::uint32_t hasBits_ = 0;
    SharedKey key_;
    BlobSPtr value_;
};

class DictionaryPair::Builder {
public:
    Builder();
    ~Builder();
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    Builder& set_key(std::string value);
    // The key's text, shared rather than copied; null reads as empty.
    Builder& set_sharedKey(const SharedKey& value);
    Builder& set_value(const BlobSPtr& value);

    // Hands the pair out; the builder is empty afterwards.
    DictionaryPairSPtr finalize();

private:
    std::unique_ptr<DictionaryPair> object_;
};

} // namespace orvek

#endif
