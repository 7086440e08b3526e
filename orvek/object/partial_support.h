#ifndef DOVETEL_ORVEK_OBJECT_PARTIAL_SUPPORT_H
#define DOVETEL_ORVEK_OBJECT_PARTIAL_SUPPORT_H

// Pieces shared by the field layers ("-partial" sources) of the merge object
// and value types. A field layer is written by hand, in one fixed shape: the
// declared fields with their has-bits, the type identifier and the Builder;
// the class without the suffix adds the behaviour. Shared here: type
// identifiers, enumeration value classes and the field tables from which
// fields, has-bits and builder accessors come.

#include <cassert>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

namespace orvek {

// A type identifier: the address of the type's name text. Equal exactly
// when it is the same text object; valid in this process only.
typedef unsigned long InprocId;

inline InprocId inprocIdOf(const char* name) { return reinterpret_cast<InprocId>(name); }

namespace partial {

// How a field is read and set: scalars by value, anything else by constant
// reference.
template <class T>
using Param = typename std::conditional<std::is_scalar<T>::value, T, const T&>::type;

// An optional value held out of line, for members that few objects fill:
// one pointer while empty; copied with its owner.
template <class T>
class OutOfLine {
public:
    OutOfLine() = default;
    OutOfLine(const OutOfLine& other) : value_(other.value_ ? new T(*other.value_) : nullptr) {}
    OutOfLine& operator=(const OutOfLine& other) {
        value_.reset(other.value_ ? new T(*other.value_) : nullptr);
        return *this;
    }

    // Null while empty.
    const T* get() const { return value_.get(); }
    T* get() { return value_.get(); }
    // The value, made empty on first use.
    T& made() {
        if (!value_)
            value_.reset(new T());
        return *value_;
    }

private:
    std::unique_ptr<T> value_;
};

} // namespace partial
} // namespace orvek

// The body of an enumeration value class: a signed value, 0 by default,
// compared by number, read as 64 bits and held in 32 (the values are small
// constants and bit sets; a field of one packs with its level's has-bits).
// The class adds one static function per named constant:
//   class EKind { ORVEK_ENUM_VALUE(EKind) public: static EKind first() { return EKind(1); } };
#define ORVEK_ENUM_VALUE(Name)                                                \
public:                                                                       \
    constexpr Name() = default;                                               \
    constexpr explicit Name(std::int64_t value) : value_(static_cast<std::int32_t>(value)) { \
        assert(value >= INT32_MIN && value <= INT32_MAX && "an enumeration value fits 32 bits"); \
    }                                                                         \
    constexpr std::int64_t value() const { return value_; }                   \
    constexpr bool operator==(const Name& other) const { return value_ == other.value_; } \
    constexpr bool operator!=(const Name& other) const { return value_ != other.value_; } \
                                                                              \
private:                                                                      \
    std::int32_t value_ = 0;

// Field tables
// ------------
// A level's fields are written once, as a table macro that applies its
// argument to every field, in declaration order (each line but the last
// ends in a backslash):
//
//   #define ORVEK_BLOB_FIELDS(X)
//       /* What the merge may do with the value. */
//       X(DEFAULTED, EProperties, properties, EProperties::canonical())
//       X(FIELD, std::uint64_t, crc, )
//
// A row is X(kind, type, name, default); the comment above a row (always
// /* */ inside a macro) documents the reader. Kinds:
//   FIELD      zero, empty or null until set; the builder's clear_ puts it back.
//   DEFAULTED  `default` until set, also given by the static default_name();
//              the builder's reset_ puts it back.
//   LIST       a std::vector of `type`, empty until set; the builder's
//              erase_ empties it.
// `default` is left empty except for DEFAULTED. A type with a comma in it
// needs a typedef first. Types are looked up in the level's class, so its
// enumeration classes are named without qualification.
//
// In the class of the level, after its enumeration classes:
//   ORVEK_FIELDS(TABLE)        the readers, exist_name(), bitmask_name
//                              (bit k for row k), the has-bit word and the
//                              fields; leaves the class in private access.
//   ORVEK_PLAIN_FIELDS(TABLE)  the same for a level without has-bits.
//   ORVEK_RECORD_FIELDS(Record, TABLE)  ORVEK_FIELDS with the builder
//                              accessors on the class, for a mutable record.
// Both also declare FieldTypes, with one typedef per field.
//
// In the level's Builder, public:
//   ORVEK_BUILDER_FIELDS(Partial, TABLE)   set_name (returns the builder),
//       mutable_name (sets the has-bit, gives the field for change in
//       place) and clear_, reset_ or erase_ as the kind says, for a level
//       whose root builder keeps the object in `object_`;
//   ORVEK_PLAIN_BUILDER_FIELDS(Partial, TABLE)  the same without has-bits;
//   ORVEK_FIELD_ACCESSORS(TABLE) and ORVEK_PLAIN_FIELD_ACCESSORS(TABLE)  the
//       accessors alone, for a root builder that declares `Partial& fields_()`
//       itself (ORVEK_VALUE_BUILDER does for a value type).
//
// A derived level's builder repeats the setters of its ancestors so that a
// chain of calls keeps the derived type; a level with derived levels binds
// ORVEK_FIELD_FORWARDER to itself and offers the forwarders as a macro:
//   #define ORVEK_BLOB_FORWARDER_(kind, T, name, d) ORVEK_FIELD_FORWARDER(::orvek::BlobPartial, kind, T, name, d)
//   #define ORVEK_BLOB_BUILDER_SETTERS ORVEK_OBJECT_BUILDER_SETTERS ORVEK_BLOB_FIELDS(ORVEK_BLOB_FORWARDER_)

#define ORVEK_FIELD_STORED_FIELD_(T) T
#define ORVEK_FIELD_STORED_DEFAULTED_(T) T
#define ORVEK_FIELD_STORED_LIST_(T) std::vector<T>

#define ORVEK_FIELD_DEFAULT_FIELD_(name, d)
#define ORVEK_FIELD_DEFAULT_DEFAULTED_(name, d) \
    static FieldTypes::name default_##name() { return d; }
#define ORVEK_FIELD_DEFAULT_LIST_(name, d)

#define ORVEK_FIELD_INIT_FIELD_(name) {}
#define ORVEK_FIELD_INIT_DEFAULTED_(name) = default_##name()
#define ORVEK_FIELD_INIT_LIST_(name) {}

#define ORVEK_FIELD_TYPE_(kind, T, name, d) typedef ORVEK_FIELD_STORED_##kind##_(T) name;
#define ORVEK_FIELD_INDEX_(kind, T, name, d) fieldIndex_##name,
#define ORVEK_FIELD_MASK_(kind, T, name, d) \
    static constexpr std::uint32_t bitmask_##name = std::uint32_t(1) << fieldIndex_##name;
#define ORVEK_FIELD_READER_(kind, T, name, d)                                     \
    ::orvek::partial::Param<FieldTypes::name> name() const { return name##_; } \
    ORVEK_FIELD_DEFAULT_##kind##_(name, d)
#define ORVEK_FIELD_EXIST_(kind, T, name, d) \
    bool exist_##name() const { return (hasBits_ & bitmask_##name) != 0; }
#define ORVEK_FIELD_MEMBER_(kind, T, name, d) FieldTypes::name name##_ ORVEK_FIELD_INIT_##kind##_(name);

#define ORVEK_PLAIN_FIELDS(TABLE)             \
public:                                       \
    struct FieldTypes {                       \
        TABLE(ORVEK_FIELD_TYPE_)              \
    };                                        \
    TABLE(ORVEK_FIELD_READER_)                \
                                              \
private:                                      \
    TABLE(ORVEK_FIELD_MEMBER_)

#define ORVEK_FIELDS(TABLE)                                                  \
private:                                                                     \
    enum : unsigned { TABLE(ORVEK_FIELD_INDEX_) fieldCount_ };               \
    static_assert(fieldCount_ <= 32, "one has-bit word holds 32 fields");    \
                                                                             \
public:                                                                      \
    struct FieldTypes {                                                      \
        TABLE(ORVEK_FIELD_TYPE_)                                             \
    };                                                                       \
    TABLE(ORVEK_FIELD_MASK_)                                                 \
    TABLE(ORVEK_FIELD_READER_)                                               \
    TABLE(ORVEK_FIELD_EXIST_)                                                \
                                                                             \
private:                                                                     \
    std::uint32_t hasBits_ = 0;                                              \
    TABLE(ORVEK_FIELD_MEMBER_)

// Builder accessors; `mark` and `unmark` are the has-bit statements.
#define ORVEK_FIELD_MARK_BITS_(name) fields.hasBits_ |= bitmask_##name;
#define ORVEK_FIELD_UNMARK_BITS_(name) fields.hasBits_ &= ~bitmask_##name;
#define ORVEK_FIELD_MARK_PLAIN_(name)
#define ORVEK_FIELD_UNMARK_PLAIN_(name)

#define ORVEK_FIELD_CLEARER_FIELD_(mode, name)          \
    Builder& clear_##name() {                           \
        auto& fields = fields_();                       \
        fields.name##_ = FieldTypes::name();            \
        ORVEK_FIELD_UNMARK_##mode##_(name) return *this; \
    }
#define ORVEK_FIELD_CLEARER_DEFAULTED_(mode, name)      \
    Builder& reset_##name() {                           \
        auto& fields = fields_();                       \
        fields.name##_ = default_##name();              \
        ORVEK_FIELD_UNMARK_##mode##_(name) return *this; \
    }
#define ORVEK_FIELD_CLEARER_LIST_(mode, name)           \
    Builder& erase_##name() {                           \
        auto& fields = fields_();                       \
        fields.name##_.clear();                         \
        ORVEK_FIELD_UNMARK_##mode##_(name) return *this; \
    }

#define ORVEK_FIELD_SETTERS_(mode, name)                                \
    Builder& set_##name(::orvek::partial::Param<FieldTypes::name> value) { \
        auto& fields = fields_();                                       \
        fields.name##_ = value;                                         \
        ORVEK_FIELD_MARK_##mode##_(name) return *this;                  \
    }                                                                   \
    FieldTypes::name* mutable_##name() {                                \
        auto& fields = fields_();                                       \
        ORVEK_FIELD_MARK_##mode##_(name) return &fields.name##_;        \
    }

#define ORVEK_FIELD_ACCESSORS_BITS_(kind, T, name, d) \
    ORVEK_FIELD_SETTERS_(BITS, name) ORVEK_FIELD_CLEARER_##kind##_(BITS, name)
#define ORVEK_FIELD_ACCESSORS_PLAIN_(kind, T, name, d) \
    ORVEK_FIELD_SETTERS_(PLAIN, name) ORVEK_FIELD_CLEARER_##kind##_(PLAIN, name)

#define ORVEK_FIELD_ACCESSORS(TABLE) TABLE(ORVEK_FIELD_ACCESSORS_BITS_)
#define ORVEK_PLAIN_FIELD_ACCESSORS(TABLE) TABLE(ORVEK_FIELD_ACCESSORS_PLAIN_)

#define ORVEK_BUILDER_FIELDS_(Partial, TABLE, mode)                           \
private:                                                                      \
    Partial& fields_() { return static_cast<Partial&>(*object_); }            \
                                                                              \
public:                                                                       \
    TABLE(ORVEK_FIELD_ACCESSORS_##mode##_)

#define ORVEK_BUILDER_FIELDS(Partial, TABLE) ORVEK_BUILDER_FIELDS_(Partial, TABLE, BITS)
#define ORVEK_PLAIN_BUILDER_FIELDS(Partial, TABLE) ORVEK_BUILDER_FIELDS_(Partial, TABLE, PLAIN)

// A mutable record, filled in place and never finalized: ORVEK_FIELDS and
// the builder accessors on the record itself (set_ returns the record).
#define ORVEK_RECORD_FIELDS(Record, TABLE)                                   \
    ORVEK_FIELDS(TABLE)                                                      \
                                                                             \
public:                                                                      \
    typedef Record Builder;                                                  \
    TABLE(ORVEK_FIELD_ACCESSORS_BITS_)                                       \
                                                                             \
private:                                                                     \
    Record& fields_() { return *this; }

// A setter of the level `Partial` repeated in a derived level's builder.
#define ORVEK_FIELD_FORWARDER(Partial, kind, T, name, d)                     \
    Builder& set_##name(::orvek::partial::Param<Partial::FieldTypes::name> value) { \
        Partial::Builder::set_##name(value);                                 \
        return *this;                                                        \
    }

// The builder of a value type that is no merge object: it owns the value
// until finalize hands it out as a shared pointer. The definitions come
// from ORVEK_VALUE_BUILDER_DEFINITIONS in the level's source, where Type is
// complete.
#define ORVEK_VALUE_BUILDER(Partial, Type, TypeSPtr)                          \
public:                                                                       \
    Builder();                                                                \
    ~Builder();                                                               \
    Builder(const Builder&) = delete;                                         \
    Builder& operator=(const Builder&) = delete;                              \
    /* The value under construction, still owned by the builder. */          \
    const Type& build() const;                                                \
    /* Hands the value out; the builder is empty afterwards. */              \
    TypeSPtr finalize();                                                      \
                                                                              \
private:                                                                      \
    Partial& fields_();                                                       \
    std::unique_ptr<Type> object_;                                            \
                                                                              \
public:

#define ORVEK_VALUE_BUILDER_DEFINITIONS(Partial, Type)                        \
    Partial::Builder::Builder() : object_(new Type()) {}                      \
    Partial::Builder::~Builder() = default;                                   \
    Partial& Partial::Builder::fields_() {                                    \
        assert(object_ && "the builder has handed its value out");            \
        return *object_;                                                      \
    }                                                                         \
    const Type& Partial::Builder::build() const {                             \
        assert(object_ && "the builder has handed its value out");            \
        return *object_;                                                      \
    }                                                                         \
    boost::shared_ptr<Type> Partial::Builder::finalize() {                    \
        assert(object_ && "a builder builds one value");                      \
        return boost::shared_ptr<Type>(object_.release());                    \
    }

#endif
