#ifndef DOVETEL_DOCX_STORY_DOCUMENT_PART_H
#define DOVETEL_DOCX_STORY_DOCUMENT_PART_H

// The handler of the main document part "/word/document.xml" of one input.
// It explains the part into its background, its body and the previews of
// its fields; the body into a sequence of block elements (or one text
// passage) and its final section properties into dictionaries of their
// children and the page properties, which the newest input decides as one
// unit. The base input's handler packs the merged objects back, inner
// levels first.

#include "open_xml/part/part_base.h"
#include "orvek/object/i_object_observer.h"
#include "docx/part/numbering_part-mixin.h"

#include <set>
#include <utility>
#include <vector>

namespace orvek {
class DescriptorPrefix;
class DescriptorType;
class TimeMergeAgency;
typedef boost::shared_ptr<DescriptorPrefix> DescriptorPrefixSPtr;
typedef boost::shared_ptr<DescriptorType> DescriptorTypeSPtr;
typedef boost::shared_ptr<TimeMergeAgency> TimeMergeAgencySPtr;
} // namespace orvek

namespace ooxml {
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace docx {

class DocxDocumentContext;
class DocxMetadata;
class DocxStyleObserver;
class EndnotesPart;
class FootnotesPart;
class Shapetype;
typedef boost::shared_ptr<EndnotesPart> EndnotesPartSPtr;
typedef boost::shared_ptr<Shapetype> ShapetypeSPtr;
typedef boost::shared_ptr<FootnotesPart> FootnotesPartSPtr;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;
typedef boost::shared_ptr<DocxMetadata> DocxMetadataSPtr;
typedef boost::shared_ptr<DocxStyleObserver> DocxStyleObserverSPtr;

// The schema order of the children of w:sectPr; names it does not list
// sort after the listed ones.
extern const char* const sectionProperties[22];

class DocumentPart : public ooxml::PartBase, public orvek::IObjectObserver {
public:
    typedef std::vector<std::pair<xmlNode*, xmlNode*>> NodePairs;

    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::PartPathSPtr thePath;             // "/word/document.xml"
    static const ooxml::PartPathSPtr theRelationshipPath; // "/word/_rels/document.xml.rels"

    struct desc {
        static const orvek::DescriptorPrefixSPtr prefix; // "docx word document"
        static const orvek::DescriptorTypeSPtr group;
        static const orvek::DescriptorTypeSPtr background;
        static const orvek::DescriptorTypeSPtr body;
        static const orvek::DescriptorTypeSPtr bodyGroup;
        static const orvek::DescriptorTypeSPtr bodySequence;
        static const orvek::DescriptorTypeSPtr bodySequenceElement;
        static const orvek::DescriptorTypeSPtr bodySubsequence;
        static const orvek::DescriptorTypeSPtr bodySubsequencePassage;
        static const orvek::DescriptorTypeSPtr bodyTextPassage;
        static const orvek::DescriptorTypeSPtr fieldSet;
        static const orvek::DescriptorTypeSPtr fieldItem;
        static const orvek::DescriptorTypeSPtr fieldPreview;
        static const orvek::DescriptorTypeSPtr bodySectPr;
        static const orvek::DescriptorTypeSPtr sectPrGroup;
        static const orvek::DescriptorTypeSPtr sectPrDictionary;
        static const orvek::DescriptorTypeSPtr sectPrElement;
        static const orvek::DescriptorTypeSPtr sectPrHeaderReferenceDictionary;
        static const orvek::DescriptorTypeSPtr sectPrHeaderReferenceElement;
        static const orvek::DescriptorTypeSPtr sectPrFooterReferenceDictionary;
        static const orvek::DescriptorTypeSPtr sectPrFooterReferenceElement;
        static const orvek::DescriptorTypeSPtr sectPrPgProperty;
        static const orvek::DescriptorTypeSPtr sectPrPgProperties;
    };
    struct xns {
        static const char* const w;
    };
    struct xelem {
        static const char* const background;
        static const char* const body;
        static const char* const document;
        static const char* const sectPr;
        static const char* const headerReference;
        static const char* const footerReference;
        static const char* const pgSz;
        static const char* const pgMar;
        static const char* const pgBorders;
        static const char* const pgNumType;
    };
    struct xattr {
        static const char* const type;
    };

    // The handlers and the document's shapetype holder may be empty.
    DocumentPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                 const orvek::TimeMergeAgencySPtr& timeAgency, const ooxml::RelationshipPartSPtr& relationshipPart,
                 const EndnotesPartSPtr& endnotesPart, const FootnotesPartSPtr& footnotesPart,
                 const DocxMetadataSPtr& metadata, const NumberingRemapSPtr& numberingRemap = NumberingRemapSPtr(),
                 const ShapetypeSPtr& shapetype = ShapetypeSPtr());
    ~DocumentPart() override;

    ooxml::PartPathSPtr path() const override { return thePath; }
    ooxml::ContentTypeSPtr contentType() const override { return theContentType; }

    // The part (an ooxml::Part, else qv::null) into the group of its
    // background, body and field previews; the part observes the group.
    // An element under w:document other than w:background and w:body, or a
    // node that is no element, is qv::unexpected.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out);
    // The body, the section properties and the runs of body elements that
    // merge word by word (as a text passage) of this input are explained;
    // those of another input are acknowledged (qv::ok, nothing out). The
    // part's own finer objects are qv::unable; any other qv::notInterested.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    // The merged group, body group and section-properties group, and a
    // merged passage of body elements back into a sequence of paragraphs;
    // any other descriptor qv::notInterested.
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPrepared(const orvek::ObjectSPtr&) override { return qv::ok; }

    // The body blob into the group of its content (a block sequence, or
    // one text passage when the whole body merges word by word) and its
    // final section properties (empty when w:body does not end with
    // w:sectPr). Makes the part's style observer. qv::null for a body
    // without children; qv::unable for a whole body without text form.
    [[nodiscard]] qv::ECode explainBody(const orvek::ObjectSPtr& body, orvek::ObjectSPtr& out);
    // The section properties into the group of the other children, the
    // header and footer references by type, and the page properties.
    // qv::notUnique for two children of one name or two references of one type.
    [[nodiscard]] qv::ECode explainBodySectPr(const orvek::ObjectSPtr& sectPr, orvek::ObjectSPtr& out);

    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out);
    // The merged body group into a w:body blob; the section properties end it.
    [[nodiscard]] qv::ECode packBody(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out);
    // The merged section-properties group into one w:sectPr in schema order.
    [[nodiscard]] qv::ECode packBodySectPr(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out);

private:
    orvek::DescriptorSPtr descriptor(const orvek::DescriptorTypeSPtr& type) const;
    // The output document and its "w" declaration; hold the lock.
    [[nodiscard]] qv::ECode packTarget(xml::XmlDocSPtr& doc, xmlNs*& w);
    // Whether the object comes from this part's input.
    bool isOwn(const orvek::ObjectSPtr& object) const;

    // Made with the body's explanation: the styles of the part's text passages.
    DocxStyleObserverSPtr styleObserver_;
    std::set<xml::XmlDocSPtr> packedDocs_;
    DocxDocumentContextSPtr context_;
    DocxMetadataSPtr metadata_;
    orvek::TimeMergeAgencySPtr timeAgency_;
    ooxml::RelationshipPartSPtr relationshipPart_;
    EndnotesPartSPtr endnotesPart_;
    FootnotesPartSPtr footnotesPart_;
    NumberingRemapSPtr numberingRemap_;
    ShapetypeSPtr shapetype_;

    orvek::DescriptorSPtr group_, background_, body_, bodyGroup_, bodySequence_, bodySequenceElement_,
        bodySubsequence_, bodySubsequencePassage_, bodyTextPassage_, fieldSet_, fieldItem_, fieldPreview_, bodySectPr_,
        sectPrGroup_, sectPrDictionary_, sectPrElement_, sectPrHeaderReferenceDictionary_,
        sectPrHeaderReferenceElement_, sectPrFooterReferenceDictionary_, sectPrFooterReferenceElement_,
        sectPrPgProperty_, sectPrPgProperties_;

    NodePairs fieldNodePairs_;
};

typedef boost::shared_ptr<DocumentPart> DocumentPartSPtr;

} // namespace docx

#endif
