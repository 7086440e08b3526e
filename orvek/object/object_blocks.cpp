#include "orvek/object/object_blocks.h"

#include <algorithm>
#include <cassert>
#include <new>

namespace orvek {

namespace {

// The objects hold nothing aligned wider than a pointer.
const std::size_t theAlignment = alignof(void*);

std::size_t aligned(std::size_t bytes) { return (bytes + theAlignment - 1) & ~(theAlignment - 1); }

} // namespace

// The objects sit from the start of the storage, each at an aligned offset
// past the one before; `used` ends the last one adopted.
class ObjectBlocks::Block {
public:
    Block(Footprint footprint, std::size_t bytes)
        : storage_(static_cast<char*>(::operator new(bytes))), footprint_(footprint), bytes_(bytes) {}
    ~Block() {
        for (std::size_t at = 0, end = adopted_; at < end;) {
            Object* object = std::launder(reinterpret_cast<Object*>(storage_ + at));
            at += aligned(footprint_(*object));
            object->~Object();
        }
        ::operator delete(storage_);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    bool fits(std::size_t bytes) const { return used_ + bytes <= bytes_; }
    void* room(std::size_t bytes) {
        asked_ = used_ + aligned(bytes);
        return storage_ + used_;
    }
    bool placed(const Object* object) const {
        return static_cast<const void*>(object) == storage_ + used_ && used_ < asked_ &&
               used_ + aligned(footprint_(*object)) == asked_;
    }
    void adopt() { adopted_ = used_ = asked_; }

private:
    char* storage_;
    Footprint footprint_;
    std::size_t bytes_;
    std::size_t used_ = 0;
    std::size_t asked_ = 0;
    std::size_t adopted_ = 0;
};

void* ObjectBlocks::room(std::size_t bytes) {
    assert(bytes <= theMaxObjectBytes && "an object in a block is small");
    if (!block_ || !block_->fits(aligned(bytes))) {
        // The first block as large as expected, if that holds this object.
        const std::size_t size = block_ ? theBlockBytes : std::clamp(firstBytes_, aligned(bytes), theBlockBytes);
        block_.reset(new Block(footprint_, size));
    }
    return block_->room(bytes);
}

ObjectSPtr ObjectBlocks::adopt(Object* object) {
    assert(block_ && block_->placed(object) && "the object built in the room given last");
    block_->adopt();
    ObjectSPtr shared(block_, object);
    object->_internal_accept_owner(&shared, object);
    return shared;
}

} // namespace orvek
