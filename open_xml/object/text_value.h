#ifndef DOVETEL_OPEN_XML_OBJECT_TEXT_VALUE_H
#define DOVETEL_OPEN_XML_OBJECT_TEXT_VALUE_H

// A package value that is one text (a content type, a relationship type),
// compared by its bytes, and the builder that makes it.

#include <boost/shared_ptr.hpp>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ooxml {

template <class T> class TextValueBuilder;

// Hash and equality of containers keyed by shared pointers to text values:
// by the text; two empty pointers are equal.
struct TextValueHasher {
    template <class P>
    std::size_t operator()(const P& value) const {
        return value ? std::hash<std::string>()(value->value()) : 0;
    }
    template <class P>
    bool operator()(const P& a, const P& b) const {
        return a && b ? a->value() == b->value() : !a && !b;
    }
};

class TextValue {
public:
    static const std::uint32_t bitmask_value = 0x1u;

    const std::string& value() const { return value_; }
    bool exist_value() const { return (hasBits_ & bitmask_value) != 0; }

    // Same length and bytes; case-sensitive.
    bool isEqual(const TextValue& other) const { return value_ == other.value_; }

protected:
    TextValue() = default;

private:
    template <class T> friend class TextValueBuilder;

    std::uint32_t hasBits_ = 0;
    std::string value_;
};

// Starts on a new, empty value; finalize hands it out and leaves the builder
// empty; a value never handed out is deleted with the builder.
template <class T>
class TextValueBuilder {
public:
    TextValueBuilder() : object_(new T) {}

    TextValueBuilder& set_value(std::string value) {
        assert(object_ && "builder already finalized");
        TextValue& fields = *object_;
        fields.value_ = std::move(value);
        fields.hasBits_ |= TextValue::bitmask_value;
        return *this;
    }

    boost::shared_ptr<T> finalize() {
        assert(object_ && "a builder builds one value");
        return boost::shared_ptr<T>(object_.release());
    }

private:
    std::unique_ptr<T> object_;
};

} // namespace ooxml

#endif
