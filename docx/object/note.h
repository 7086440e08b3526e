#ifndef DOVETEL_DOCX_OBJECT_NOTE_H
#define DOVETEL_DOCX_OBJECT_NOTE_H

// The id and the type of a footnote or endnote, as notes and their
// references carry them.

#include <cstdint>
#include <string>
#include <utility>

namespace docx {

class NoteId {
public:
    NoteId() = default;
    explicit NoteId(std::int64_t value) : value_(value) {}

    std::int64_t value() const { return value_; }

    friend bool operator==(const NoteId& a, const NoteId& b) { return a.value_ == b.value_; }
    friend bool operator!=(const NoteId& a, const NoteId& b) { return a.value_ != b.value_; }
    friend bool operator<(const NoteId& a, const NoteId& b) { return a.value_ < b.value_; }

private:
    std::int64_t value_ = 0;
};

// The text of a note's w:type; ordinary notes are "normal".
class NoteType {
public:
    NoteType() = default;
    explicit NoteType(std::string value) : value_(std::move(value)) {}

    const std::string& value() const { return value_; }

    friend bool operator==(const NoteType& a, const NoteType& b) { return a.value_ == b.value_; }
    friend bool operator!=(const NoteType& a, const NoteType& b) { return a.value_ != b.value_; }
    friend bool operator<(const NoteType& a, const NoteType& b) { return a.value_ < b.value_; }

private:
    std::string value_;
};

} // namespace docx

#endif
