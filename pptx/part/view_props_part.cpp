/*
 * Defines the content type by which the view properties part is recognised.
 */
#include "pptx/part/view_props_part.h"

namespace pptx {

const ooxml::ContentTypeSPtr ViewPropsPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.viewProps+xml");

} // namespace pptx
