/*
 * Gives the whole-part merge what is specific to themes: content and relationship types, the blob
 * descriptor and the root's XML names. Explaining and packing are inherited from WholeXmlPart
 * unchanged.
 */
#ifndef DOVETEL_OPEN_XML_PART_THEME_PART_H
#define DOVETEL_OPEN_XML_PART_THEME_PART_H

// A theme, merged whole.

#include "open_xml/object/relationship_type.h"
#include "open_xml/part/common/whole_xml_part.h"

namespace ooxml {

class ThemePart : public WholeXmlPart {
public:
    static const ContentTypeSPtr theContentType;
    static const RelationshipTypeSPtr theRelationshipType;

    struct desc {
        // The blobs made by explain carry this descriptor, and onExplainObject and onPackObject
        // recognise a theme by it.
        static const orvek::DescriptorSPtr theme;
    };
    struct xns {
        static const xml::NamespaceName a;
    };
    struct xelem {
        static const xml::ElementName theme;
    };
    struct xuri {
        static const xml::NamespaceHref a;
    };

    ThemePart(const orvek::DocumentSPtr& document, const PartPathSPtr& path,
              const RelationshipPartSPtr& relationships);

    ContentTypeSPtr contentType() const override { return theContentType; }
};

typedef boost::shared_ptr<ThemePart> ThemePartSPtr;

} // namespace ooxml

#endif
