#ifndef DOVETEL_DOCX_STORY_HEADER_FOOTER_PART_H
#define DOVETEL_DOCX_STORY_HEADER_FOOTER_PART_H

// The handler of one header or footer part of one input: its content
// merges as a sequence of block elements, runs of them that both legs
// changed word by word, its field previews as a set, and the base input's
// handler writes the merged part back.

#include "open_xml/part/part_base.h"
#include "orvek/object/i_object_observer.h"
#include "docx/part/numbering_part-mixin.h"

namespace orvek {
class DescriptorPrefix;
class DescriptorType;
typedef boost::shared_ptr<DescriptorPrefix> DescriptorPrefixSPtr;
typedef boost::shared_ptr<DescriptorType> DescriptorTypeSPtr;
} // namespace orvek

namespace ooxml {
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace docx {

class DocxDocumentContext;
class DocxMetadata;
class DocxStyleObserver;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;
typedef boost::shared_ptr<DocxMetadata> DocxMetadataSPtr;
typedef boost::shared_ptr<DocxStyleObserver> DocxStyleObserverSPtr;
class Shapetype;
typedef boost::shared_ptr<Shapetype> ShapetypeSPtr;

class HeaderFooterPart : public ooxml::PartBase, public orvek::IObjectObserver {
public:
    struct desc {
        static const orvek::DescriptorTypeSPtr group;
        static const orvek::DescriptorTypeSPtr sequence;
        static const orvek::DescriptorTypeSPtr sequenceElement;
        static const orvek::DescriptorTypeSPtr subsequence;
        static const orvek::DescriptorTypeSPtr subsequencePassage;
        static const orvek::DescriptorTypeSPtr fieldSet;
        static const orvek::DescriptorTypeSPtr fieldItem;
        static const orvek::DescriptorTypeSPtr fieldPreview;
    };
    struct xns {
        static const char* const w;
    };

    ~HeaderFooterPart() override;

    ooxml::PartPathSPtr path() const override { return path_; }
    ooxml::ContentTypeSPtr contentType() const override { return contentType_; }

    // Subscribes the handler, then its new style observer, to its
    // document's observer notifier.
    [[nodiscard]] qv::ECode subscribe();
    // The part (an ooxml::Part, else qv::null) into the group of its block
    // sequence and its field previews; the handler observes the group.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out);
    // Sub-sequences of this input's content into text passages (those of
    // another input: qv::ok, nothing out); the handler's own containers
    // are qv::unable, anything else qv::notInterested.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    // The merged group, and a merged passage back into a sequence of
    // paragraphs; anything else qv::notInterested.
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPrepared(const orvek::ObjectSPtr&) override { return qv::ok; }
    // The merged group (a group whose first member is a sequence, else
    // qv::null) into the part.
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out);

protected:
    // The subclass names the content type, the descriptor prefix and the
    // root element. The numbering handler and the shapetype holder may be empty.
    HeaderFooterPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                     const ooxml::PartPathSPtr& path, const ooxml::RelationshipPartSPtr& relationshipPart,
                     const DocxMetadataSPtr& metadata, const NumberingRemapSPtr& numberingRemap,
                     const ShapetypeSPtr& shapetype, const ooxml::ContentTypeSPtr& contentType,
                     const orvek::DescriptorPrefixSPtr& prefix, const char* root);

private:
    DocxStyleObserverSPtr styleObserver_;
    DocxDocumentContextSPtr context_;
    ooxml::PartPathSPtr path_;
    ooxml::ContentTypeSPtr contentType_;
    orvek::DescriptorSPtr group_, sequence_, sequenceElement_, subsequence_, subsequencePassage_, fieldSet_,
        fieldItem_, fieldPreview_;
    ooxml::RelationshipPartSPtr relationshipPart_;
    DocxMetadataSPtr metadata_;
    NumberingRemapSPtr numberingRemap_;
    ShapetypeSPtr shapetype_;
};

typedef boost::shared_ptr<HeaderFooterPart> HeaderFooterPartSPtr;

} // namespace docx

#endif
