#ifndef DOVETEL_PPTX_PART_SLIDE_PART_H
#define DOVETEL_PPTX_PART_SLIDE_PART_H

// Slides: their constants and the cleaning a slide gets when it is read.

#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"
#include "open_xml/object/relationship_type.h"
#include "pptx/part/slide_tree-mixin.h"

namespace orvek {
class Blob;
class Descriptor;
typedef boost::shared_ptr<Blob> BlobSPtr;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
} // namespace orvek

namespace pptx {

// preprocessContent: the slide tree cleaning of its root.
class SlidePart : public SlideTreeMixin {
public:
    struct desc {
        // The part inside a slide entry.
        static const orvek::DescriptorSPtr slide;
    };
    struct xns {
        static const xml::NamespaceName p;
    };
    struct xelem {
        static const xml::ElementName sld;
    };
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::RelationshipTypeSPtr theRelationshipType;
    // "/ppt/slides/slide0.xml": the name pattern of slide parts.
    static const ooxml::PartPathSPtr thePathPattern;

    // qv::unexpected, with a message naming the part, unless the item is
    // an XML part whose root is p:sld.
    [[nodiscard]] static qv::ECode checkIsSlide(const orvek::BlobSPtr& item);
};

} // namespace pptx

#endif
