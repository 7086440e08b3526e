#ifndef DOVETEL_PPTX_PART_VIEW_PROPS_PART_H
#define DOVETEL_PPTX_PART_VIEW_PROPS_PART_H

// The view properties part, told apart by its content type only.

#include "open_xml/object/content_type.h"

namespace pptx {

class ViewPropsPart {
public:
    static const ooxml::ContentTypeSPtr theContentType;
};

} // namespace pptx

#endif
