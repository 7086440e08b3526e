#ifndef DOVETEL_PPTX_PART_SLIDE_MASTER_PART_H
#define DOVETEL_PPTX_PART_SLIDE_MASTER_PART_H

// Slide masters: their constants, and their layout lists, which are
// emptied when a master is read and rebuilt from the merged layouts when
// it is written.

#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"
#include "open_xml/object/relationship-partial.h"
#include "open_xml/object/relationship_type.h"
#include "pptx/part/slide_tree-mixin.h"

namespace orvek {
class Descriptor;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
} // namespace orvek

namespace pptx {

class PptxDocumentContext;

class SlideMasterPart : public SlideTreeMixin {
public:
    struct desc {
        // The part inside a slide master entry.
        static const orvek::DescriptorSPtr slideMaster;
    };
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::RelationshipTypeSPtr theRelationshipType;
    struct xns {
        static const xml::NamespaceName p;
    };
    struct xelem {
        static const xml::ElementName sldLayoutIdLst;
        static const xml::ElementName sldLayoutId;
    };
    struct xattr {
        static const xml::AttributeName id;
    };

    // The cleaning of a master as read: removeLayoutReferences, then the
    // slide tree cleaning.
    [[nodiscard]] static qv::ECode preprocessContent(xmlNode* node);
    // Empties the first p:sldLayoutIdLst of the root; qv::unexpected
    // "sldLayoutIdLst had an unexpected child" for anything but
    // p:sldLayoutId in it (those before it stay removed).
    [[nodiscard]] static qv::ECode removeLayoutReferences(xmlNode* node);
    // Fills each p:sldLayoutIdLst of the root with one p:sldLayoutId per
    // layout path, in order: an id drawn from the context's counter and
    // the r:id of a new layout relationship appended to relationships. A
    // root without a list gets one in schema order when there are layouts.
    // "r" is declared on the root when it is not in scope. qv::unexpected
    // "master's list of layouts was not empty", qv::null when the library
    // makes nothing.
    [[nodiscard]] static qv::ECode insertLayoutReferences(const std::vector<ooxml::PartPathSPtr>& layoutPaths,
                                                          PptxDocumentContext& context, xmlNode* root,
                                                          std::vector<ooxml::RelationshipSPtr>& relationships);
};

} // namespace pptx

#endif
