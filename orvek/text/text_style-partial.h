#ifndef DOVETEL_ORVEK_TEXT_TEXT_STYLE_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_STYLE_PARTIAL_H

// Generated layer of text styles: an optional checksum of the style's
// content. The level has no type identifier of its own (a style answers
// that of Object unless its concrete type has one) and registers nothing;
// concrete styles are built through their own builders.

#include "orvek/object/object.h"

namespace orvek {

class TextStyle;
typedef boost::shared_ptr<TextStyle> TextStyleSPtr;

class TextStylePartial : public Object {
public:
    class Builder;

    static const std::uint32_t bitmask_crc = 0x1u;

    // Two styles of one kind that both carry a checksum and whose checksums
    // differ are different. No builder sets it here; readers must work without.
    std::uint64_t crc() const { return crc_; }
    bool exist_crc() const { return (hasBits_ & bitmask_crc) != 0; }

    static TextStyleSPtr downcast(const ObjectSPtr& object);
    TextStyleSPtr shared_from_this();
    boost::shared_ptr<const TextStyle> shared_from_this() const;

protected:
    TextStylePartial() = default;
    TextStylePartial(const TextStylePartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    std::uint64_t crc_ = 0;
};

// The base of the concrete styles' builders.
class TextStylePartial::Builder : public ObjectPartial::Builder {
public:
    ORVEK_BUILDER_DECLARATIONS(TextStyle, TextStyleSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
};

} // namespace orvek

#endif
