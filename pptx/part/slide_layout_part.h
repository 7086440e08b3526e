#ifndef DOVETEL_PPTX_PART_SLIDE_LAYOUT_PART_H
#define DOVETEL_PPTX_PART_SLIDE_LAYOUT_PART_H

// Slide layouts: their constants, and the marker that carries a layout's
// master through the merge: a last child p:_masterRef of the root whose
// r:id is the layout's relationship to its master. preprocessContent is
// the slide tree cleaning of a layout's root.

#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/object/content_type.h"
#include "open_xml/object/relationship-partial.h"
#include "open_xml/object/relationship_type.h"
#include "pptx/part/slide_tree-mixin.h"

namespace orvek {
class Descriptor;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
} // namespace orvek

namespace pptx {

class SlideLayoutPart : public SlideTreeMixin {
public:
    struct desc {
        // The part inside a slide layout entry.
        static const orvek::DescriptorSPtr slideLayout;
    };
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::RelationshipTypeSPtr theRelationshipType;
    struct xns {
        static const xml::NamespaceName r;
    };
    struct xelem {
        // The marker naming a layout's master while the layout is merged.
        static const xml::ElementName _masterRef;
    };
    struct xattr {
        static const xml::AttributeName id;
    };

    // Appends the marker naming the relationship; declares "r" on the
    // document's root when it is not in scope there. qv::null when the
    // library makes nothing.
    [[nodiscard]] static qv::ECode insertMasterReference(const ooxml::RelationshipSPtr& relationship, xmlNode* root);
    // The marker's r:id. qv::unexpected when the root's last element is no
    // marker, qv::notFound when it has no r:id.
    [[nodiscard]] static qv::ECode getMasterReference(xmlNode* root, ooxml::RelationshipId& id);
    // Removes the marker; qv::unexpected when the root's last element is none.
    [[nodiscard]] static qv::ECode removeMasterReference(xmlNode* root);
};

} // namespace pptx

#endif
