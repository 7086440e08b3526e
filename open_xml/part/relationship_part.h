#ifndef DOVETEL_OPEN_XML_PART_RELATIONSHIP_PART_H
#define DOVETEL_OPEN_XML_PART_RELATIONSHIP_PART_H

// The handler of one relationships part (".rels") of one input. It reads
// Relationship elements into relationships with resolved targets, explains
// a relationships part that no directory claims into a group of the
// thumbnail relationship and a set of the others, renumbers the merged
// relationships and keeps the map from this input's old ids to the new
// ones, and writes relationships parts from a list or a merged group.
//
// Internal targets are resolved against the source part's folder: "." and
// ".." segments are resolved (also in absolute targets), percent-encoded
// non-ASCII bytes are decoded into the part name and encoded again when a
// target is written, and a target that climbs above the package root is
// refused. External targets, targets starting with "#" and "NULL" are kept
// as written.

#include "core/xml/primitive/attribute_value.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_href.h"
#include "open_xml/configuration/ooxml_document_context.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/object/i_object_observer.h"

#include <map>

namespace orvek {
class DescriptorPrefix;
class DescriptorType;
class XmlBlob;
typedef boost::shared_ptr<DescriptorPrefix> DescriptorPrefixSPtr;
typedef boost::shared_ptr<DescriptorType> DescriptorTypeSPtr;
typedef boost::shared_ptr<XmlBlob> XmlBlobSPtr;
} // namespace orvek

namespace ooxml {

// Target part path text to the relationship type that relationships to that
// part must bear.
typedef std::map<std::string, RelationshipTypeSPtr> PartRelationshipTypeMap;

// The attributes of written Relationship elements, in their order: "Id",
// "Type", "Target", "TargetMode".
extern const std::array<xml::AttributeName, 4> attributes;

// Keeps a Relationship element unless it is internal and targets the drop
// marker; targets are resolved against the folder.
class ConfirmUsedPartsPredicate {
public:
    explicit ConfirmUsedPartsPredicate(const PartPathSPtr& folder) : folder_(folder) {}
    [[nodiscard]] qv::ECode operator()(const orvek::XmlBlobSPtr& element, bool& keep) const;

private:
    PartPathSPtr folder_;
};

// The order of a directory entry's normal form: referenced ids in reference
// order, then the unreferenced ones by type, target and mode.
class CompareNormalRelationship {
public:
    typedef std::unordered_map<RelationshipId, unsigned, RelationshipPartMixin::hasher> Positions;

    explicit CompareNormalRelationship(const Positions& positions) : positions_(positions) {}
    bool operator()(const RelationshipSPtr& a, const RelationshipSPtr& b) const;

private:
    const Positions& positions_;
};

class RelationshipPart : public PartBase, public orvek::IObjectObserver, private RelationshipPartMixin {
public:
    typedef RelationshipPartMixin::IdRemap IdRemap;
    typedef std::unordered_map<RelationshipId, RelationshipSPtr, RelationshipPartMixin::hasher> RelationshipMap;

    static const ContentTypeSPtr theContentType; // "application/vnd.openxmlformats-package.relationships+xml"

    struct desc {
        static const orvek::DescriptorPrefixSPtr prefix; // "docx relationships"
        static const orvek::DescriptorTypeSPtr group;
        static const orvek::DescriptorTypeSPtr relationship;
        static const orvek::DescriptorTypeSPtr set;
        static const orvek::DescriptorTypeSPtr thumbnail;
    };
    struct xuri {
        // The package relationships namespace of the Open Packaging Conventions.
        static const xml::NamespaceHref default_;
    };
    struct xelem {
        static const xml::ElementName Relationships;
        static const xml::ElementName Relationship;
    };
    struct xattr {
        static const xml::AttributeName Id;
        static const xml::AttributeName Target;
        static const xml::AttributeName TargetMode;
        static const xml::AttributeName Type;
    };
    struct xval {
        static const xml::AttributeValue Internal;
        static const xml::AttributeValue External;
    };

    // The descriptors are those of the document's descriptor manager for the
    // path, so the handlers of one relationships part in the three inputs
    // share them. The document's context gives the options the merged ids
    // follow.
    RelationshipPart(const orvek::DocumentSPtr& document, const PartPathSPtr& path,
                     const OoxmlDocumentContextSPtr& context);
    ~RelationshipPart() override;

    PartPathSPtr path() const override { return path_; }
    ContentTypeSPtr contentType() const override { return theContentType; }

    // The relationship a Relationship element states, target resolved
    // against the folder of the source part. qv::null without Id, Type or
    // Target; qv::unexpected for a TargetMode other than "Internal" or "External" and
    // for a target that climbs above the package root; the validator's code
    // for a node that is no unprefixed Relationship element.
    [[nodiscard]] static qv::ECode parseElement(xmlNode* node, const PartPathSPtr& base,
                                                RelationshipSPtr& relationship);
    // Appends the relationships of a parsed relationships part in element
    // order; those read before a failing element stay.
    [[nodiscard]] static qv::ECode getRelationships(const xml::XmlDocSPtr& doc, const PartPathSPtr& path,
                                                    std::vector<RelationshipSPtr>& relationships);
    [[nodiscard]] static qv::ECode getRelationships(const PartSPtr& part, std::vector<RelationshipSPtr>& relationships);
    // By id; of two with one id the later one stays.
    [[nodiscard]] static qv::ECode getRelationships(const PartSPtr& part, RelationshipMap& relationships);

    // The group of the thumbnail relationship (or an empty member) and the
    // set of the other relationships, their Id attributes removed and their
    // targets and types rewritten by the remap and the type map. Fills the
    // relationship manager and observes the group.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, const PathRemap& remap,
                                    const PartRelationshipTypeMap& typeMap, orvek::ObjectSPtr& result);

    // Relationship or set: qv::unable; thumbnail: qv::ok with an empty result;
    // anything else qv::notInterested.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    // The group: pack; anything else qv::notInterested.
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    // Gives the merged relationships the ids "rId" + offset + k (the
    // thumbnail first), fills the prepared manager and maps each of this
    // input's ids to the new id of its equal merged relationship.
    [[nodiscard]] qv::ECode onPrepared(const orvek::ObjectSPtr& merged) override;

    // The merged group written as a part: the prepared list when there is
    // one, else the merged elements. Relationships to the drop marker are
    // left out.
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result);
    // The list written as a part at the handler's path.
    [[nodiscard]] qv::ECode pack(const std::vector<RelationshipSPtr>& relationships, orvek::ObjectSPtr& result);
    // Appends the list to the document's root, targets relative to the
    // handler's source folder (or to `base`).
    [[nodiscard]] qv::ECode packToDoc(const std::vector<RelationshipSPtr>& relationships, xml::XmlDocSPtr& doc);
    [[nodiscard]] static qv::ECode packToDoc(const PartPathSPtr& base, const std::vector<RelationshipSPtr>& relationships,
                                             xml::XmlDocSPtr& doc);

    // The normal form of a directory entry's relationships: referenced ids
    // first in reference order, the rest by type, target and mode, renamed
    // rId1, rId2 ... (no offset); remap maps the old ids to the new.
    [[nodiscard]] static qv::ECode normalizeRelationships(const std::vector<RelationshipSPtr>& relationships,
                                                          const std::vector<RelationshipId>& referenceOrder,
                                                          IdRemap& remap, std::vector<RelationshipSPtr>& normalized);

    // This input's relationships as explained.
    const RelationshipManagerSPtr& relationshipManager() const { return relationshipManager_; }
    // The merged relationships under their new ids; empty before onPrepared.
    const RelationshipManagerSPtr& preparedRelationshipManager() const { return preparedRelationshipManager_; }
    // This input's old ids to the new ids.
    const IdRemap& remapIndex() const { return remapIndex_; }

    // The folder that the targets of a relationships part are relative to:
    // /word/ for /word/_rels/document.xml.rels, "/" for "/_rels/.rels".
    static PartPathSPtr sourceFolder(const PartPathSPtr& relsPath);

private:
    PartPathSPtr path_;
    OoxmlDocumentContextSPtr context_;
    RelationshipManagerSPtr relationshipManager_;
    RelationshipManagerSPtr preparedRelationshipManager_;
    orvek::DescriptorSPtr groupDescriptor_;
    orvek::DescriptorSPtr setDescriptor_;
    orvek::DescriptorSPtr relationshipDescriptor_;
    orvek::DescriptorSPtr thumbnailDescriptor_;
    IdRemap remapIndex_;
};

typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;

} // namespace ooxml

#endif
