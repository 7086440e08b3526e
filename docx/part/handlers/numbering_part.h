#ifndef DOVETEL_DOCX_PART_NUMBERING_PART_H
#define DOVETEL_DOCX_PART_NUMBERING_PART_H

// The numbering part of a word-processing package. Each w:num is expanded
// into a self-contained definition (its abstract definition copied in, the
// level overrides applied, the ids removed, the picture bullets its levels
// use carried inline), and the definitions merge as a set matched by
// content. The merged definitions are numbered from the numbering id
// offset; each input's remap index then maps its old w:numId values to the
// new ones, for the parts that refer to lists. Written back as one
// w:abstractNum and one w:num per definition, both with the new id, after
// the picture bullets the levels use.

#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "core/xml/xml_node_free_bucket.h"
#include "docx/object/numbering.h"
#include "docx/part/numbering_part-mixin.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/part_base.h"
#include "orvek/object/i_object_observer.h"

#include <map>
#include <unordered_map>

namespace ooxml {
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;

class NumberingPart : public ooxml::PartBase,
                      public orvek::IObjectObserver,
                      private ooxml::MarkupCompatibilityPartMixin,
                      private NumberingPartMixin {
public:
    typedef std::unordered_map<NumberingId, NumberingId, NumberingPartMixin::hasher> RemapIndex;
    typedef std::map<NumberingId, xmlNode*> NodeMap;

    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::PartPathSPtr thePath; // "/word/numbering.xml"

    struct desc {
        // Of the part at thePath; a part at another path has its own.
        static const orvek::DescriptorSPtr expandedNum;    // "numbering - expanded num"
        static const orvek::DescriptorSPtr expandedNumSet; // "numbering - expanded num set"
    };
    struct xns {
        static const xml::NamespaceName w;
    };
    struct xelem {
        static const xml::ElementName abstractNum;
        static const xml::ElementName abstractNumId;
        static const xml::ElementName lvl;
        static const xml::ElementName lvlOverride;
        static const xml::ElementName lvlPicBulletId;
        static const xml::ElementName nsid;
        static const xml::ElementName num;
        static const xml::ElementName numbering;
        static const xml::ElementName numPicBullet;
        static const xml::ElementName start;
        static const xml::ElementName startOverride;
        static const xml::ElementName tmpl;
    };
    struct xattr {
        static const xml::AttributeName abstractNumId;
        static const xml::AttributeName ilvl;
        static const xml::AttributeName numId;
        static const xml::AttributeName numPicBulletId;
        static const xml::AttributeName tplc;
        static const xml::AttributeName tentative;
        static const xml::AttributeName val;
    };

    // relationships (may be empty) renumber the picture bullets' images; the
    // context's options give the first number of the merged definitions.
    NumberingPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                  const ooxml::RelationshipPartSPtr& relationships = ooxml::RelationshipPartSPtr());
    ~NumberingPart() override;

    ooxml::PartPathSPtr path() const override { return path_; }
    ooxml::ContentTypeSPtr contentType() const override { return theContentType; }

    // The input's definitions as a set of expanded w:num blobs, observed
    // by the handler. qv::null for an object that is not a part.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // Expands every w:num of the document and leaves exactly the expanded
    // definitions under its root. A w:num that cannot be expanded because
    // it names a missing definition or level, or overrides with an unknown
    // child, is logged at Error and left out.
    [[nodiscard]] qv::ECode initWithXml(const xml::XmlDocSPtr& doc);
    // Whether an expansion copies the abstract definition's children or
    // takes them (they are not needed after it).
    enum AbstractUse { copyAbstract, takeAbstract };
    // One expanded definition, a new node linked nowhere; num is unchanged,
    // the abstract definition too unless its children are taken. Cut nodes
    // go to the bucket. Picture bullets are looked up by id.
    [[nodiscard]] static qv::ECode expandNumNode(xmlNode* num, const xml::XmlDocSPtr& doc,
                                                 const NodeMap& abstractNums, const NodeMap& picBullets,
                                                 const xml::XmlNodeFreeBucketSPtr& bucket, xmlNode*& out,
                                                 AbstractUse use = copyAbstract);
    [[nodiscard]] qv::ECode explainInitialized(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);

    // Numbers the merged definitions (once per merge) and fills this
    // input's remap index.
    [[nodiscard]] qv::ECode onPrepared(const orvek::ObjectSPtr& merged) override;
    const RemapIndex& remapIndex() const { return remapIndex_; }

    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out);
    // Own objects are not explained further (qv::unable); others qv::notInterested.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;

protected:
    NumberingPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                  const ooxml::RelationshipPartSPtr& relationships, const ooxml::PartPathSPtr& path);

private:
    ooxml::PartPathSPtr path_;
    DocxDocumentContextSPtr context_;
    ooxml::RelationshipPartSPtr relationships_;
    orvek::DescriptorSPtr expandedNum_;
    orvek::DescriptorSPtr expandedNumSet_;
    // By old w:numId; null where the expansion was left out.
    NodeMap expanded_;
    RemapIndex remapIndex_;
    xml::XmlDocSPtr partDoc_;
};

typedef boost::shared_ptr<NumberingPart> NumberingPartSPtr;

// The numbering of the glossary document: its own path, descriptors and
// remap index, never the document's.
class GlossaryNumberingPart : public NumberingPart {
public:
    static const ooxml::PartPathSPtr thePath; // "/word/glossary/numbering.xml"

    GlossaryNumberingPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                          const ooxml::RelationshipPartSPtr& relationships = ooxml::RelationshipPartSPtr());
    ~GlossaryNumberingPart() override;
};

} // namespace docx

#endif
