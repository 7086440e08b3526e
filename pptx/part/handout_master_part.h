#ifndef DOVETEL_PPTX_PART_HANDOUT_MASTER_PART_H
#define DOVETEL_PPTX_PART_HANDOUT_MASTER_PART_H

// The handout master: merged whole as the one entry of its folder, the
// newest source's version winning a collision; its constants and the
// cleaning it gets when it is read.

#include "core/xml/primitive/namespace_name.h"
#include "open_xml/object/content_type.h"
#include "pptx/part/slide_tree-mixin.h"

namespace pptx {

// preprocessContent: the slide tree cleaning of its root.
class HandoutMasterPart : public SlideTreeMixin {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    struct xns {
        static const xml::NamespaceName p;
    };
};

} // namespace pptx

#endif
