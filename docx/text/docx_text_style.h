#ifndef DOVETEL_DOCX_TEXT_DOCX_TEXT_STYLE_H
#define DOVETEL_DOCX_TEXT_DOCX_TEXT_STYLE_H

// The styles that word-processing text carries through the word-level
// merge. A run style holds a run's w:rPr (or a paragraph mark's), a
// paragraph style a w:pPr, a hyperlink style the w:instrText of a HYPERLINK
// field. Two versions match when both lack the element or the elements
// compare equal. Every merge answers an orvek::MergedTextStyle whose style
// is a new style of the same kind holding the chosen element and, where a
// leg changed it, the one it replaced. qv::unable says the versions do not
// merge by these rules.

#include "core/xml/primitive/element_name.h"
#include "docx/text/docx_text_style-partial.h"

namespace docx {

class DocxMetadata;
typedef boost::shared_ptr<DocxMetadata> DocxMetadataSPtr;

class DocxTextStyle : public DocxTextStylePartial {
public:
    struct desc {
        // "any prop node child": the XML blobs of single property children.
        static const orvek::DescriptorSPtr anyPropChild;
    };

    [[nodiscard]] qv::ECode merge3way(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& leg1,
                                      const orvek::ObjectSPtr& leg2, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode merge2way(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& leg,
                                      orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode mergeTwins(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& other,
                                       orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode mergeSingle(const orvek::MergeObjectsSubjectSPtr& subject, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode dump(std::ostream& out) const override;
    [[nodiscard]] qv::ECode isEqual(const orvek::ObjectSPtr& other, bool& equal) const override;
    [[nodiscard]] qv::ECode createEmpty(const orvek::ObjectPartial::ESourceId& source,
                                        orvek::TextStyleSPtr& out) const override;

    // Both unchanged: base; one leg changed: that leg's; both alike: leg 1's;
    // otherwise qv::unable. qv::unexpected for an input of source invalid.
    [[nodiscard]] static qv::ECode doMerge(const orvek::MergeObjectsSubjectSPtr& subject,
                                           const orvek::ObjectSPtr& base, const orvek::ObjectSPtr& leg1,
                                           const orvek::ObjectSPtr& leg2, orvek::ObjectSPtr& out);

    // The packed style of a merged run or paragraph style: a detached copy
    // of props (an empty element when only prevProps is given), ending in a
    // change mark (changeName) that records prevProps when trackChanges is
    // set and metadata is given. The inputs are not changed.
    [[nodiscard]] static qv::ECode makeMergedResult(const xml::XmlElementSPtr& props,
                                                    const xml::XmlElementSPtr& prevProps,
                                                    const DocxMetadataSPtr& metadata, bool trackChanges,
                                                    const orvek::DescriptorSPtr& descriptor,
                                                    const xml::ElementName& propsName,
                                                    const xml::ElementName& changeName, orvek::ObjectSPtr& out);
    // Appends the change mark to node: w:id "_NEED_ID_", the author, the
    // date when known, and a copy of prevProps (or an empty propsName);
    // nothing without metadata.
    [[nodiscard]] static qv::ECode combineNewAndOld(xmlNode* node, const xml::XmlElementSPtr& prevProps,
                                                    const DocxMetadataSPtr& metadata,
                                                    const xml::ElementName& propsName,
                                                    const xml::ElementName& changeName);

protected:
    friend class DocxTextStylePartial;
    friend class DocxTextStylePartial::Builder;

    DocxTextStyle() = default;
    DocxTextStyle(const DocxTextStyle&) = default;
};

class DocxHyperlinkStyle : public DocxHyperlinkStylePartial {
public:
    // As for run styles, except that an instruction the base lacks never
    // merges: a link added by both legs is a conflict.
    [[nodiscard]] qv::ECode merge3way(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& leg1,
                                      const orvek::ObjectSPtr& leg2, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode merge2way(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& leg,
                                      orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode mergeTwins(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& other,
                                       orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode mergeSingle(const orvek::MergeObjectsSubjectSPtr& subject, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode dump(std::ostream& out) const override;
    [[nodiscard]] qv::ECode isEqual(const orvek::ObjectSPtr& other, bool& equal) const override;
    [[nodiscard]] qv::ECode createEmpty(const orvek::ObjectPartial::ESourceId& source,
                                        orvek::TextStyleSPtr& out) const override;

protected:
    friend class DocxHyperlinkStylePartial;
    friend class DocxHyperlinkStylePartial::Builder;

    DocxHyperlinkStyle() = default;
    DocxHyperlinkStyle(const DocxHyperlinkStyle&) = default;
};

} // namespace docx

#endif
