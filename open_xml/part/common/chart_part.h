#ifndef DOVETEL_OPEN_XML_PART_CHART_PART_H
#define DOVETEL_OPEN_XML_PART_CHART_PART_H

// DrawingML chart parts: their vocabulary and the cleaning a chart gets when
// it is loaded, so that charts that differ only in noise compare equal. The
// axis ids are renumbered in the tree itself; the 1904 date system flag is
// left out of comparisons only: clean notes it on the root and
// restoreDateSystem puts it back before the chart is written, since dropping
// it would move every date of the chart by 1,462 days.

#include "core/error/object/error.h"
#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/attribute_value.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "core/xml/purifier.h"
#include "open_xml/object/content_type.h"
#include "open_xml/object/relationship_type.h"

namespace orvek {
class Descriptor;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
} // namespace orvek

namespace ooxml {

// Removes c:date1904 set to 1 or left without attributes.
class ChartPartPurifier : public xml::Purifier {
public:
    ChartPartPurifier();
    ~ChartPartPurifier() override;
};

typedef boost::shared_ptr<ChartPartPurifier> ChartPartPurifierSPtr;

// Made at start-up level 3; empty before.
extern ChartPartPurifierSPtr gPurifier;

class ChartPart {
public:
    static const ContentTypeSPtr theContentType;
    static const RelationshipTypeSPtr theRelationshipType;

    struct desc {
        static const orvek::DescriptorSPtr chart;
    };
    struct xns {
        static const xml::NamespaceName c;
    };
    struct xelem {
        static const xml::ElementName axId;
        static const xml::ElementName chartSpace;
        static const xml::ElementName crossAx;
        static const xml::ElementName date1904;
    };
    struct xattr {
        static const xml::AttributeName val;
    };
    struct xval {
        static const xml::AttributeValue _1;
    };

    // The process-wide purifier on the tree under the node; qv::null before start-up.
    [[nodiscard]] static qv::ECode purify(xmlNode* node);
    // Renumbers the values of c:axId and c:crossAx 1, 2, 3 ... in the order
    // their distinct values first appear. qv::null for one without val,
    // qv::invalidDataFormat for a val that is not a whole number.
    [[nodiscard]] static qv::ECode fixAxIds(xmlNode* node);

    // The load cleaning of a chart's root: notes its date system, then
    // purify and fixAxIds.
    [[nodiscard]] static qv::ECode clean(xmlNode* root);
    // Puts back on a cleaned root the c:date1904 that purify removed from
    // it; nothing for another root. Repeating it changes nothing.
    [[nodiscard]] static qv::ECode restoreDateSystem(xmlNode* root);
};

} // namespace ooxml

#endif
