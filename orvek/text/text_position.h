/*
 * Gives byte offsets a type of their own that can be compared but not calculated with; arithmetic
 * has to go through value().
 */
#ifndef DOVETEL_ORVEK_TEXT_TEXT_POSITION_H
#define DOVETEL_ORVEK_TEXT_TEXT_POSITION_H

#include <cstddef>

namespace orvek {

// A byte offset into the UTF-8 text of one paragraph.
class TextPosition {
public:
    constexpr TextPosition() = default;
    // Explicit, so that a bare number, such as a character count, does not turn into a position
    // unnoticed.
    constexpr explicit TextPosition(std::size_t value) : value_(value) {}

    constexpr std::size_t value() const { return value_; }

    // Compares offsets alone: byte 3 of two different paragraphs counts as equal.
    constexpr bool operator==(const TextPosition& other) const { return value_ == other.value_; }
    constexpr bool operator!=(const TextPosition& other) const { return value_ != other.value_; }
    constexpr bool operator<(const TextPosition& other) const { return value_ < other.value_; }
    constexpr bool operator<=(const TextPosition& other) const { return value_ <= other.value_; }
    constexpr bool operator>(const TextPosition& other) const { return value_ > other.value_; }
    constexpr bool operator>=(const TextPosition& other) const { return value_ >= other.value_; }

private:
    std::size_t value_ = 0;
};

} // namespace orvek

#endif
