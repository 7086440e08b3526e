#ifndef DOVETEL_PPTX_PART_NOTES_SLIDE_PART_H
#define DOVETEL_PPTX_PART_NOTES_SLIDE_PART_H

// Notes slides: their constants and the cleaning a notes slide gets when
// it is read.

#include "open_xml/object/content_type.h"
#include "open_xml/object/relationship_type.h"
#include "pptx/part/slide_tree-mixin.h"

namespace orvek {
class Descriptor;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
} // namespace orvek

namespace pptx {

// preprocessContent: the slide tree cleaning of its root.
class NotesSlidePart : public SlideTreeMixin {
public:
    struct desc {
        // The part inside a notes slide entry.
        static const orvek::DescriptorSPtr notesSlide;
    };
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::RelationshipTypeSPtr theRelationshipType;
};

} // namespace pptx

#endif
