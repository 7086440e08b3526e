#ifndef DOVETEL_DOCX_PART_FONT_TABLE_PART_H
#define DOVETEL_DOCX_PART_FONT_TABLE_PART_H

// The font table of a word-processing package, merged font by font: a
// dictionary of fonts keyed by name. A font both legs changed is broken into
// its children; of those only panose1 merges further (as smart text),
// charset, family, pitch and sig explain into nothing, and any other
// conflicting child fails the merge. Written with fonts sorted by name and
// each merged font's children in schema order.

#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/descriptor/descriptor_prefix.h"
#include "orvek/descriptor/descriptor_type.h"

#include <set>
#include <string>

namespace ooxml {
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace docx {

// The children of a font in schema order; unlisted children follow them.
extern const char* const fontProperties[];
extern const std::size_t fontPropertiesCount;

class FontTablePart : public ooxml::PartBase,
                      private ooxml::RelationshipPartMixin,
                      private ooxml::MarkupCompatibilityPartMixin {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::PartPathSPtr thePath; // "/word/fontTable.xml"

    struct xns {
        static const xml::NamespaceName w;
    };
    struct xelem {
        static const xml::ElementName charset;
        static const xml::ElementName family;
        static const xml::ElementName font;
        static const xml::ElementName fonts;
        static const xml::ElementName panose1;
        static const xml::ElementName pitch;
        static const xml::ElementName sig;
    };
    struct xattr {
        static const xml::AttributeName name;
        static const xml::AttributeName val;
    };
    struct desc {
        static const orvek::DescriptorPrefixSPtr prefix; // "docx word fontTable"
        static const orvek::DescriptorTypeSPtr dictionary;
        static const orvek::DescriptorTypeSPtr font;
        static const orvek::DescriptorTypeSPtr fontDictionary;
        static const orvek::DescriptorTypeSPtr fontProperty;
        static const orvek::DescriptorTypeSPtr fontPropertyPanose1;
    };

    // The descriptors are named by the path; relationships may be empty.
    FontTablePart(const orvek::DocumentSPtr& document, const ooxml::PartPathSPtr& partPath,
                  const ooxml::RelationshipPartSPtr& relationships);
    ~FontTablePart() override;

    ooxml::PartPathSPtr path() const override { return thePath; }
    ooxml::ContentTypeSPtr contentType() const override { return theContentType; }

    // The part as the dictionary of its fonts by name; of two fonts of one
    // name the first is kept. qv::null for an object that is not a part.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;

private:
    [[nodiscard]] qv::ECode explainFont(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode explainFontProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packFont(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packFontPropertyPanose1(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // A new element of the output document with one val attribute, as a blob.
    [[nodiscard]] qv::ECode initProperty(const xml::NamespaceName& prefix, const xml::ElementName& elementName,
                                         const std::string& value, orvek::ObjectSPtr& out);

    ooxml::RelationshipPartSPtr relationships_;
    DocSet documents_;
    orvek::DescriptorSPtr dictionary_;
    orvek::DescriptorSPtr font_;
    orvek::DescriptorSPtr fontDictionary_;
    orvek::DescriptorSPtr fontProperty_;
    orvek::DescriptorSPtr fontPropertyPanose1_;
};

typedef boost::shared_ptr<FontTablePart> FontTablePartSPtr;

} // namespace docx

#endif
