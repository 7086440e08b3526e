#ifndef DOVETEL_PPTX_PART_PRESENTATION_PROPERTIES_PART_H
#define DOVETEL_PPTX_PART_PRESENTATION_PROPERTIES_PART_H

// The presentation properties ("/ppt/presProps.xml") and table styles
// ("/ppt/tableStyles.xml") parts. Properties merge child by child, keyed
// by qualified name, and are written in schema order. Table styles merge
// style by style, keyed by style id; their default style is decided by the
// time agency (the input saved last wins).

#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/part/common/element_dictionary_part.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/part_base.h"
#include "orvek/descriptor/descriptor_prefix.h"
#include "orvek/descriptor/descriptor_type.h"

namespace ooxml {
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace orvek {
class TimeMergeAgency;
typedef boost::shared_ptr<TimeMergeAgency> TimeMergeAgencySPtr;
} // namespace orvek

namespace pptx {

// Packed in the order prnPr, htmlPubPr, webPr, showPr, clrMru, extLst;
// another child qv::notFound.
class PresentationPropertiesPart : public ooxml::ElementDictionaryPart {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::PartPathSPtr thePath; // "/ppt/presProps.xml"
    struct desc {
        static const orvek::DescriptorPrefixSPtr prefix;       // "pptx presProps"
        static const orvek::DescriptorTypeSPtr singleElements; // "single elements dictionary"
        static const orvek::DescriptorTypeSPtr presentationPr; // "presentationPr"
    };
    struct xns {
        static const xml::NamespaceName p;
    };
    struct xelem {
        static const xml::ElementName presentationPr;
    };

    // relationships may be empty: ids are then kept as they are.
    PresentationPropertiesPart(const orvek::DocumentSPtr& document, const ooxml::RelationshipPartSPtr& relationships);
    ~PresentationPropertiesPart() override;

    ooxml::PartPathSPtr path() const override { return thePath; }
    ooxml::ContentTypeSPtr contentType() const override { return theContentType; }
};

class TableStylesPart : public ooxml::PartBase {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::PartPathSPtr thePath; // "/ppt/tableStyles.xml"
    struct desc {
        static const orvek::DescriptorPrefixSPtr prefix;         // "pptx tableStyles"
        static const orvek::DescriptorTypeSPtr group;            // "group"
        static const orvek::DescriptorTypeSPtr attributeDefault; // "default"
        static const orvek::DescriptorTypeSPtr dictionary;       // "dictionary"
        static const orvek::DescriptorTypeSPtr tblStyle;         // "tblStyle"
    };
    struct xns {
        static const xml::NamespaceName a;
    };
    struct xelem {
        static const xml::ElementName tblStyle;
        static const xml::ElementName tblStyleLst;
    };
    struct xattr {
        static const xml::AttributeName def;
        static const xml::AttributeName styleId;
    };

    // agency and relationships may be empty.
    TableStylesPart(const orvek::DocumentSPtr& document, const orvek::TimeMergeAgencySPtr& agency,
                    const ooxml::RelationshipPartSPtr& relationships);
    ~TableStylesPart() override;

    ooxml::PartPathSPtr path() const override { return thePath; }
    ooxml::ContentTypeSPtr contentType() const override { return theContentType; }

    // The group of the default style and the styles by id; qv::null for an
    // object that is not a part, a list without def or a style without id;
    // qv::notUnique for an id given twice.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // Styles in the order of their ids.
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;

private:
    orvek::TimeMergeAgencySPtr agency_;
    ooxml::RelationshipPartSPtr relationships_;
    ooxml::MarkupCompatibilityPartMixin::DocSet documents_;
    orvek::DescriptorSPtr group_;
    orvek::DescriptorSPtr default_;
    orvek::DescriptorSPtr dictionary_;
    orvek::DescriptorSPtr tblStyle_;
};

typedef boost::shared_ptr<PresentationPropertiesPart> PresentationPropertiesPartSPtr;
typedef boost::shared_ptr<TableStylesPart> TableStylesPartSPtr;

} // namespace pptx

#endif
