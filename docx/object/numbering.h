#ifndef DOVETEL_DOCX_OBJECT_NUMBERING_H
#define DOVETEL_DOCX_OBJECT_NUMBERING_H

// The id of a numbering definition, as paragraphs refer to it.

#include <cstdint>

namespace docx {

class NumberingId {
public:
    NumberingId() = default;
    explicit NumberingId(std::int64_t value) : value_(value) {}

    std::int64_t value() const { return value_; }

    friend bool operator==(const NumberingId& a, const NumberingId& b) { return a.value_ == b.value_; }
    friend bool operator!=(const NumberingId& a, const NumberingId& b) { return a.value_ != b.value_; }
    friend bool operator<(const NumberingId& a, const NumberingId& b) { return a.value_ < b.value_; }

private:
    std::int64_t value_ = 0;
};

} // namespace docx

#endif
