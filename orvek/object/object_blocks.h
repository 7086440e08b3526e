#ifndef DOVETEL_ORVEK_OBJECT_OBJECT_BLOCKS_H
#define DOVETEL_ORVEK_OBJECT_OBJECT_BLOCKS_H

// Many small objects of one kind placed one after another in blocks of at
// most a fixed byte size, each block one allocation under one shared count:
// an object saves the allocation and count of its own. An object keeps its
// whole block (a few hundred objects at most) alive. Not safe for two
// threads at once.

#include "orvek/object/object.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>

namespace orvek {

class ObjectBlocks {
public:
    // The bytes an object placed in a block takes (its own type tells):
    // read again when the block goes, to step from object to object.
    typedef std::size_t (*Footprint)(const Object& object);

    static constexpr std::size_t theBlockBytes = 32 * 1024;
    // Larger objects are not placed in blocks.
    static constexpr std::size_t theMaxObjectBytes = 1024;

    // `expected`: the bytes the caller means to place, if it knows; the
    // first block is no larger, so that a few objects take no full block.
    explicit ObjectBlocks(Footprint footprint, std::size_t expected = theBlockBytes)
        : footprint_(footprint), firstBytes_(expected) {}
    ObjectBlocks(const ObjectBlocks&) = delete;
    ObjectBlocks& operator=(const ObjectBlocks&) = delete;

    // Room for an object of `bytes` (at most theMaxObjectBytes), to be
    // adopted before the next call.
    void* room(std::size_t bytes);
    // The object just built in room(), whose footprint is the bytes asked
    // for, under its block's count.
    ObjectSPtr adopt(Object* object);

private:
    class Block;
    Footprint footprint_;
    std::size_t firstBytes_;
    boost::shared_ptr<Block> block_;
};

} // namespace orvek

#endif
