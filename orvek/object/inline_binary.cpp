/*
 * Keeps a byte string in the same memory block as the object that owns it. The first four bytes
 * sit in the object's last field and the rest follow directly after it, so whoever allocates must
 * first work out the extra room from the length. The builder and clone take a heap block of that
 * size, while make places small values in shared object blocks. Readers get a view of the bytes in
 * place; obtainData copies them.
 */
#include "orvek/object/inline_binary.h"

#include "core/error/qverror.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/object_blocks.h"
#include "orvek/object/object_factory.h"

#include <cassert>
#include <cstring>
#include <new>
#include <ostream>
#include <string>
#include <typeinfo>

namespace orvek {

ORVEK_ABSTRACT_PARTIAL_DEFINITIONS(InlineBinary, InlineBinary, "orvek.object.InlineBinary")
ORVEK_BUILDER_DEFINITIONS(InlineBinary, InlineBinary, BinaryPartial)

void* InlineBinary::operator new(std::size_t size, Room room) { return ::operator new(size + room.bytes); }

// Matches the sized operator new; the language calls it when a constructor throws after that
// allocation.
void InlineBinary::operator delete(void* block, Room) { ::operator delete(block); }

void InlineBinary::operator delete(void* block) { ::operator delete(block); }

InlineBinary::InlineBinary(std::string_view bytes) : length_(static_cast<std::uint32_t>(bytes.size())) {
    assert(bytes.size() <= theMaxBytes && "an inline binary holds at most theMaxBytes");
    // start() counts back from the end of the object, so padding after spare_ would put the bytes
    // in the wrong place.
    assert(reinterpret_cast<const char*>(&spare_ + 1) == reinterpret_cast<const char*>(this + 1) &&
           "the spare bytes end the object");
    if (length_ != 0)
        std::memcpy(start(), bytes.data(), length_);
}

// Writes past the object just as the constructor from bytes does, so the block must already have
// room for the other's length.
InlineBinary::InlineBinary(const InlineBinary& other) : Binary(other), length_(other.length_) {
    if (length_ != 0)
        std::memcpy(start(), other.start(), length_);
}

Object* InlineBinary::clone(const Object& from) {
    const InlineBinary& binary = static_cast<const InlineBinary&>(from);
    // Ten bytes need room for 6 more, since 4 fit in the object; three bytes need none.
    return new (Room{roomFor(binary.length_)}) InlineBinary(binary);
}

InlineBinary::Builder::Builder(std::string_view bytes)
    : BinaryPartial::Builder(new (Room{roomFor(bytes.size())}) InlineBinary(bytes)) {
    set_size(static_cast<unsigned long>(bytes.size()));
}

InlineBinarySPtr InlineBinary::make(std::string_view bytes, ObjectBlocks& blocks) {
    const std::size_t need = sizeof(InlineBinary) + roomFor(bytes.size());
    if (need > ObjectBlocks::theMaxObjectBytes)
        return Builder(bytes).finalize();
    // The global placement form is spelled out because the class's own operator new hides it. The
    // size is set by hand below, as the constructor from bytes does for itself.
    Builder builder(::new (blocks.room(need)) InlineBinary(bytes));
    builder.set_size(static_cast<unsigned long>(bytes.size()));
    return boost::static_pointer_cast<InlineBinary>(builder.finalizeIn(blocks));
}

std::size_t InlineBinary::footprint(const Object& object) {
    // Must give the same number as need in make, or a walk over the blocks would miss the next
    // object. The cast is unchecked: pass an inline binary only.
    return sizeof(InlineBinary) + roomFor(static_cast<const InlineBinary&>(object).length_);
}

qv::ECode InlineBinary::obtainData(primitive::DataSPtr& data) const {
    data = primitive::DataFactory::create(std::string(bytes()));
    return qv::ok;
}

qv::ECode InlineBinary::sameContent(const Binary& other, bool& equal) const {
    // Binary's isEqual calls this for another of the same type only.
    equal = bytes() == static_cast<const InlineBinary&>(other).bytes();
    return qv::ok;
}

qv::ECode InlineBinary::dump(std::ostream& out) const {
    out.write(bytes().data(), static_cast<std::streamsize>(length_));
    return qv::ok;
}

[[maybe_unused]] bool g_init_InlineBinary =
    ObjectFactory::registerCloneFunction(InlineBinary::staticInprocId(), &InlineBinary::clone) &&
    ObjectFactory::registerRelationship(BinaryPartial::staticInprocId(), InlineBinary::staticInprocId()) &&
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), InlineBinary::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), InlineBinary::staticInprocId());

bool bytesInPlace(const Blob& blob, std::string_view& bytes) {
    // The exact type is compared, which makes the casts below valid. The view points into the
    // blob's own bytes and must not outlive them; on false it is left as it was.
    const std::type_info& type = typeid(blob);
    if (type == typeid(InlineBinary)) {
        bytes = static_cast<const InlineBinary&>(blob).bytes();
        return true;
    }
    if (type != typeid(DataBinary))
        return false;
    const primitive::DataSPtr& data = static_cast<const DataBinary&>(blob).data();
    if (!data)
        return false;
    bytes = data->bytes();
    return true;
}

} // namespace orvek
