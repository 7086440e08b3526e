#ifndef DOVETEL_DOCX_PART_STYLES_PART_H
#define DOVETEL_DOCX_PART_STYLES_PART_H

// A styles part (styles or styles with effects, at any path), merged style
// by style: a group of the document defaults, the latent-style attributes,
// the latent-style exceptions by name and the styles by id. A style both
// legs changed is settled by the time agency (the input saved last wins);
// any other conflict inside the part is refused. The list references of the
// styles follow the numbering part's renumbering. With tracked changes the
// base's styles all stay.

#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "docx/part/revision_part-mixin.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/part_base.h"
#include "orvek/agency/time_merge_agency.h"
#include "orvek/descriptor/descriptor_prefix.h"
#include "orvek/descriptor/descriptor_type.h"

namespace orvek {
class Dictionary;
typedef boost::shared_ptr<Dictionary> DictionarySPtr;
} // namespace orvek

namespace docx {

class NumberingPart;
typedef boost::shared_ptr<NumberingPart> NumberingPartSPtr;

// True for an XML blob that wraps a node: what the time agency may decide.
bool predicate(const orvek::ObjectSPtr& object);

class StylesPart : public ooxml::PartBase, private RevisionPartMixin, private ooxml::MarkupCompatibilityPartMixin {
public:
    static const ooxml::ContentTypeSPtr stylesContentType;
    static const ooxml::ContentTypeSPtr stylesWithEffectsContentType;

    struct desc {
        static const orvek::DescriptorPrefixSPtr prefix; // "docx word styles"
        static const orvek::DescriptorTypeSPtr group;
        static const orvek::DescriptorTypeSPtr docDefaultsBlob;
        static const orvek::DescriptorTypeSPtr latentStyleElement;
        static const orvek::DescriptorTypeSPtr latentStylesDictionary;
        static const orvek::DescriptorTypeSPtr latentStylesDictionaryAttr;
        static const orvek::DescriptorTypeSPtr latentStylesPropDictionary;
        static const orvek::DescriptorTypeSPtr stylesDictionary;
        static const orvek::DescriptorTypeSPtr styleElement;
    };
    struct xns {
        static const xml::NamespaceName w;
    };
    struct xelem {
        static const xml::ElementName docDefaults;
        static const xml::ElementName latentStyles;
        static const xml::ElementName lsdException;
        static const xml::ElementName style;
        static const xml::ElementName styles;
    };
    struct xattr {
        static const xml::AttributeName name;
        static const xml::AttributeName styleId;
    };

    // agency may be empty: then a conflicting style is refused too.
    StylesPart(const orvek::DocumentSPtr& document, const ooxml::PartPathSPtr& path,
               const ooxml::ContentTypeSPtr& contentType, const orvek::TimeMergeAgencySPtr& agency);
    ~StylesPart() override;

    ooxml::PartPathSPtr path() const override { return path_; }
    ooxml::ContentTypeSPtr contentType() const override { return contentType_; }

    // The input's numbering handler, whose remap index, once filled,
    // rewrites the styles' w:numId values when the part is explained.
    void setNumberingPart(const NumberingPartSPtr& numbering) { numbering_ = numbering; }
    // Whether the packed part keeps every style of the base that the merge
    // removed: tracked changes record previous properties, which may name one.
    void setKeepBaseStyles(bool keep) { keepBaseStyles_ = keep; }

    // The four-member group; qv::null for an object that is not a part.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // Own objects but the group: qv::unable "Merging documents with modified
    // styles is not yet implemented."; others qv::notInterested.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;

private:
    ooxml::PartPathSPtr path_;
    ooxml::ContentTypeSPtr contentType_;
    orvek::DescriptorSPtr group_;
    orvek::DescriptorSPtr docDefaultsBlob_;
    orvek::DescriptorSPtr latentStylesDictionary_;
    orvek::DescriptorSPtr latentStylesDictionaryAttr_;
    orvek::DescriptorSPtr latentStyleElement_;
    orvek::DescriptorSPtr latentStylesPropDictionary_;
    orvek::DescriptorSPtr stylesDictionary_;
    orvek::DescriptorSPtr styleElement_;
    DocSet documents_;
    orvek::TimeMergeAgencySPtr timeAgency_;
    NumberingPartSPtr numbering_;
    bool keepBaseStyles_ = false;
    // The styles dictionary this handler explained from the base.
    orvek::DictionarySPtr baseStyles_;
};

typedef boost::shared_ptr<StylesPart> StylesPartSPtr;

} // namespace docx

#endif
