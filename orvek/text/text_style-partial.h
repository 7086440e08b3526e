#ifndef DOVETEL_ORVEK_TEXT_TEXT_STYLE_PARTIAL_H
#define DOVETEL_ORVEK_TEXT_TEXT_STYLE_PARTIAL_H

// Field layer of text styles: an optional checksum of the style's
// content. The level has no type identifier of its own (a style answers
// that of Object unless its concrete type has one) and registers nothing;
// concrete styles are built through their own builders.

#include "orvek/object/object.h"

namespace orvek {

class TextStyle;
typedef boost::shared_ptr<TextStyle> TextStyleSPtr;

#define ORVEK_TEXT_STYLE_FIELDS(X)                                                 \
    /* Two styles of one kind that both carry a checksum and whose checksums */  \
    /* differ are different. No builder sets it here; readers must work without. */ \
    X(FIELD, std::uint64_t, crc, )

class TextStylePartial : public Object {
public:
    class Builder;

    static TextStyleSPtr downcast(const ObjectSPtr& object);
    TextStyleSPtr shared_from_this();
    boost::shared_ptr<const TextStyle> shared_from_this() const;

protected:
    TextStylePartial() = default;
    TextStylePartial(const TextStylePartial&) = default;

    ORVEK_FIELDS(ORVEK_TEXT_STYLE_FIELDS)
};

// The base of the concrete styles' builders; it has no accessors of its own.
class TextStylePartial::Builder : public ObjectPartial::Builder {
public:
    ORVEK_BUILDER_DECLARATIONS(TextStyle, TextStyleSPtr)
    ORVEK_OBJECT_BUILDER_SETTERS
};

} // namespace orvek

#endif
