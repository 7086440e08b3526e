#ifndef DOVETEL_ORVEK_OBJECT_INLINE_BINARY_H
#define DOVETEL_ORVEK_OBJECT_INLINE_BINARY_H

// An in-memory binary whose bytes end the object in its own allocation,
// the first few in its last word: one block a value, for the many short
// values such as the lines of a text. Holds at most theMaxBytes. Its builder
// sets the size field to the byte count. Only made through its builder or a
// clone, never on the stack.

#include "orvek/object/binary.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvek {

class ObjectBlocks;
class InlineBinary;
typedef boost::shared_ptr<InlineBinary> InlineBinarySPtr;

class InlineBinary : public Binary {
    ORVEK_ABSTRACT_PARTIAL_DECLARATIONS(InlineBinary, InlineBinarySPtr)

public:
    class Builder;

    // A copy of `from`, bytes included.
    static Object* clone(const Object& from);

    // A binary holding a copy of the bytes, as its builder makes it, placed
    // in `blocks` when small enough; the blocks step by footprint().
    static InlineBinarySPtr make(std::string_view bytes, ObjectBlocks& blocks);
    // The bytes an inline binary takes, its own included.
    static std::size_t footprint(const Object& object);

    static constexpr std::size_t theMaxBytes = UINT32_MAX;

    std::string_view bytes() const { return std::string_view(start(), length_); }

    // A new data block with a copy of the bytes.
    [[nodiscard]] qv::ECode obtainData(primitive::DataSPtr& data) const override;
    // Writes the raw bytes and nothing else.
    [[nodiscard]] qv::ECode dump(std::ostream& out) const override;

    // The object and the bytes past it in one block.
    struct Room {
        std::size_t bytes;
    };
    static void* operator new(std::size_t size, Room room);
    static void operator delete(void* block, Room room);
    static void operator delete(void* block);

protected:
    // The bytes of both compared in place.
    [[nodiscard]] qv::ECode sameContent(const Binary& other, bool& equal) const override;

private:
    explicit InlineBinary(std::string_view bytes);
    InlineBinary(const InlineBinary& other);
    // The bytes live past the object: an assignment could not carry them.
    InlineBinary& operator=(const InlineBinary&) = delete;

    // The room past the object that `bytes` bytes need.
    static std::size_t roomFor(std::size_t bytes) { return bytes > sizeof(spare_) ? bytes - sizeof(spare_) : 0; }
    // The bytes begin at spare_, which ends the object, and run on past it.
    const char* start() const { return reinterpret_cast<const char*>(this + 1) - sizeof(spare_); }
    char* start() { return reinterpret_cast<char*>(this + 1) - sizeof(spare_); }

    std::uint32_t length_;
    char spare_[4];
};

class InlineBinary::Builder : public BinaryPartial::Builder {
public:
    // A binary holding a copy of the bytes.
    explicit Builder(std::string_view bytes);
    ORVEK_BUILDER_DECLARATIONS(InlineBinary, InlineBinarySPtr)
    ORVEK_BINARY_BUILDER_SETTERS
};

// The bytes of an in-memory binary (an inline or a data binary, of exactly
// that type) read in place; false for any other blob, or a data binary
// without data.
bool bytesInPlace(const Blob& blob, std::string_view& bytes);

} // namespace orvek

#endif
