#ifndef DOVETEL_ORVEK_OBJECT_PARTIAL_SUPPORT_H
#define DOVETEL_ORVEK_OBJECT_PARTIAL_SUPPORT_H

// Pieces shared by the generated layers ("-partial" sources) of the merge
// object types: type identifiers and enumeration value classes.

#include <cstdint>

namespace orvek {

// A type identifier: the address of the type's name text. Equal exactly
// when it is the same text object; valid in this process only.
typedef unsigned long InprocId;

inline InprocId inprocIdOf(const char* name) { return reinterpret_cast<InprocId>(name); }

} // namespace orvek

// The body of an enumeration value class: one signed 64-bit value, 0 by
// default, compared by number. The class adds one static function per
// named constant:
//   class EKind { ORVEK_ENUM_VALUE(EKind) public: static EKind first() { return EKind(1); } };
#define ORVEK_ENUM_VALUE(Name)                                                \
public:                                                                       \
    constexpr Name() = default;                                               \
    constexpr explicit Name(std::int64_t value) : value_(value) {}            \
    constexpr std::int64_t value() const { return value_; }                   \
    constexpr bool operator==(const Name& other) const { return value_ == other.value_; } \
    constexpr bool operator!=(const Name& other) const { return value_ != other.value_; } \
                                                                              \
private:                                                                      \
    std::int64_t value_ = 0;

#endif
