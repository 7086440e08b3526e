#ifndef DOVETEL_DOCX_PART_GLOSSARY_DOCUMENT_PART_H
#define DOVETEL_DOCX_PART_GLOSSARY_DOCUMENT_PART_H

// The glossary document: its content normalised like every story part, then
// merged as the background and a dictionary of building blocks by name,
// each block whole. A block both legs changed is refused. Written back with
// the background first and the merged blocks in one w:docParts, with fresh
// drawing, object and revision ids.

#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "docx/part/content_part-mixin.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/relationship_part_mixin.h"

namespace ooxml {
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;
class NumberingPart;
typedef boost::shared_ptr<NumberingPart> NumberingPartSPtr;

class GlossaryDocumentPart : public ooxml::PartBase,
                             private ContentPartMixin,
                             private ooxml::MarkupCompatibilityPartMixin,
                             private ooxml::RelationshipPartMixin {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::PartPathSPtr thePath; // "/word/glossary/document.xml"

    struct desc {
        static const orvek::DescriptorSPtr group;    // "docx word glossary - group"
        static const orvek::DescriptorSPtr background; // "docx word glossary - background"
        static const orvek::DescriptorSPtr docParts; // "docx word glossary - docPart dict"
        static const orvek::DescriptorSPtr docPart;  // "docx word glossary - docPart item"
    };
    struct xns {
        static const xml::NamespaceName w;
    };
    struct xelem {
        static const xml::ElementName background;
        static const xml::ElementName docParts;
        static const xml::ElementName docPart;
        static const xml::ElementName docPartPr;
        static const xml::ElementName glossaryDocument;
        static const xml::ElementName name;
    };
    struct xattr {
        static const xml::AttributeName val;
    };

    // relationships may be empty.
    GlossaryDocumentPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                         const ooxml::RelationshipPartSPtr& relationships);
    ~GlossaryDocumentPart() override;

    ooxml::PartPathSPtr path() const override { return thePath; }
    ooxml::ContentTypeSPtr contentType() const override { return theContentType; }

    // The glossary's numbering handler, whose remap index, once filled,
    // rewrites the blocks' w:numId values.
    void setNumberingPart(const NumberingPartSPtr& numbering) { numbering_ = numbering; }

    // The group of the background (or nothing) and the blocks by name.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // The blocks and their dictionary: qv::unable; others qv::notInterested.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;

private:
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);

    DocxDocumentContextSPtr context_;
    ooxml::RelationshipPartSPtr relationships_;
    NumberingPartSPtr numbering_;
};

typedef boost::shared_ptr<GlossaryDocumentPart> GlossaryDocumentPartSPtr;

} // namespace docx

#endif
