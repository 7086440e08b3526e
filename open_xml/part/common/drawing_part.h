/*
 * Declares a part that leaves its merging to WholeXmlPart and supplies only what sets a drawing
 * apart, namely its content type, descriptor, root prefix and root element name.
 */
#ifndef DOVETEL_OPEN_XML_PART_DRAWING_PART_H
#define DOVETEL_OPEN_XML_PART_DRAWING_PART_H

// A chart-shapes drawing, merged whole.

#include "open_xml/object/relationship_type.h"
#include "open_xml/part/common/whole_xml_part.h"

namespace ooxml {

class DrawingPart : public WholeXmlPart {
public:
    static const ContentTypeSPtr theContentType;
    // None: a drawing is found through its chart.
    static const RelationshipTypeSPtr theRelationshipType;

    struct desc {
        static const orvek::DescriptorSPtr drawing;
    };
    struct xns {
        static const xml::NamespaceName c;
    };
    struct xelem {
        static const xml::ElementName drawing;
    };
    // Not passed to the base constructor, which gets the prefix and the element name but no href.
    struct xuri {
        static const xml::NamespaceHref c;
    };

    DrawingPart(const orvek::DocumentSPtr& document, const PartPathSPtr& path,
                const RelationshipPartSPtr& relationships);

    ContentTypeSPtr contentType() const override { return theContentType; }
};

typedef boost::shared_ptr<DrawingPart> DrawingPartSPtr;

} // namespace ooxml

#endif
