/*
 * Supplies the builder code of text styles and the conversions that return them as TextStyle
 * pointers.
 */
#include "orvek/text/text_style-partial.h"

#include "orvek/text/text_style.h"

namespace orvek {

ORVEK_BUILDER_DEFINITIONS(TextStylePartial, TextStyle, ObjectPartial)

TextStyleSPtr TextStylePartial::downcast(const ObjectSPtr& object) {
    // The cast is unchecked, so the caller must already know that the object is a text style.
    return boost::static_pointer_cast<TextStyle>(object);
}

TextStyleSPtr TextStylePartial::shared_from_this() {
    return boost::static_pointer_cast<TextStyle>(ObjectPartial::shared_from_this());
}

boost::shared_ptr<const TextStyle> TextStylePartial::shared_from_this() const {
    return boost::static_pointer_cast<const TextStyle>(ObjectPartial::shared_from_this());
}

} // namespace orvek
