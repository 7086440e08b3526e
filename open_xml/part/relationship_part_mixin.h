#ifndef DOVETEL_OPEN_XML_PART_RELATIONSHIP_PART_MIXIN_H
#define DOVETEL_OPEN_XML_PART_RELATIONSHIP_PART_MIXIN_H

// Static relationship operations shared by the relationships part handler,
// the part directories, the package document and the part handlers of the
// formats, which inherit them privately: where a part's relationships part
// lies, relationship ids in XML attributes, the relationship references of
// a part's XML, path remaps with the drop marker, fresh relationship ids and
// relationship lookups.

#include "core/error/object/error.h"
#include "core/primitive/system/file_extension.h"
#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "core/xml/xml_fwd.h"
#include "open_xml/object/relationship.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace ooxml {

class Part;
typedef boost::shared_ptr<Part> PartSPtr;

// Where each part of one input goes in the merged package: old part path to
// its output path, or to RelationshipPartMixin::dropped.
typedef std::unordered_map<PartPathSPtr, PartPathSPtr, PartPath::hasher, PartPath::hasher> PathRemap;
// The parts of one input by path text.
typedef std::unordered_map<std::string, PartSPtr> PartMap;

// The local names, in the namespace of prefix "r", of the attributes that
// hold a relationship id in part XML, in the order they are visited.
extern const std::array<xml::AttributeName, 10> relationshipAttrs;

class RelationshipPartMixin {
public:
    // Hash of relationship ids by their text.
    struct hasher {
        std::size_t operator()(const RelationshipId& id) const { return hash_value(id); }
    };
    // Old relationship id to new one.
    typedef std::unordered_map<RelationshipId, RelationshipId, hasher> IdRemap;

    static const PartPathSPtr _rels;                   // "_rels/"
    static const primitive::FileExtensionSPtr rels;    // ".rels"
    static const PartPathSPtr dropped;                 // "/trash/~~~~/drop": never written
    static const RelationshipTypeSPtr thumbnailType;  // the package thumbnail

    struct xns {
        static const xml::NamespaceName r;
    };
    struct xattr {
        static const xml::AttributeName id; // "id"
        static const xml::AttributeName Id; // "Id"
    };

    // The folder, "_rels/", the file name and ".rels": /word/document.xml
    // gives /word/_rels/document.xml.rels, the package ("/" or "") gives
    // "/_rels/.rels". Always qv::ok.
    [[nodiscard]] static qv::ECode getRelationshipPath(const PartPathSPtr& path, PartPathSPtr& relsPath);
    // A ".rels" file (extension compared in lower case) directly inside a
    // "_rels" folder. qv::null for an empty path.
    [[nodiscard]] static qv::ECode isRelationshipPath(const PartPathSPtr& path, bool& isRels);

    // The id with that text; qv::null for a null value.
    [[nodiscard]] static qv::ECode getRelationshipId(const xmlChar* value, RelationshipId& id);
    // The attribute "Id" without namespace of a Relationship element; qv::null without one.
    [[nodiscard]] static qv::ECode getRelationshipId(xmlNode* node, RelationshipId& id);
    // The attribute of that local name with the prefix "r"; qv::notFound without one.
    [[nodiscard]] static qv::ECode getReferenceRelationshipId(xmlNode* node, const xml::AttributeName& name,
                                                              RelationshipId& id);
    // Adds or replaces the attribute "Id" in the namespace (null: none);
    // qv::null when the library refuses.
    [[nodiscard]] static qv::ECode setRelationshipId(const RelationshipId& id, xmlNs* ns, xmlNode* node);

    // Rewrites every relationship reference under the root (the attributes
    // of relationshipAttrs in the namespace of "r" in scope at the root)
    // from its old value, so ids may be exchanged. A reference to an id the
    // map lacks is left as it is and logged at Warning. A root without an
    // "r" namespace in scope has no references. qv::null when the library
    // refuses an attribute.
    [[nodiscard]] static qv::ECode updateRelationshipIds(const IdRemap& remapIndex, xmlNode* node);
    // The namespace of "r" in scope at the root, or null.
    static xmlNs* referenceNamespace(xmlNode* root);
    // Whether the element has an attribute in that namespace: only such an
    // element can hold a reference.
    static bool mayHoldReferences(const xmlNode* node, const xmlNs* r);
    // updateRelationshipIds for the attributes of one element, r being the
    // root's referenceNamespace.
    [[nodiscard]] static qv::ECode updateRelationshipIdsOf(const IdRemap& remapIndex, xmlNode* element, xmlNs* r);
    // The referenced ids in order of first reference, each once.
    [[nodiscard]] static qv::ECode collectRelationshipIdsByReferencePosition(xmlNode* node,
                                                                             std::vector<RelationshipId>& ids);

    // Records old -> new. qv::unexpected (an Error record, the remap unchanged)
    // when old is already mapped to another path.
    [[nodiscard]] static qv::ECode setRemap(const PartPathSPtr& oldPath, const PartPathSPtr& newPath,
                                            PathRemap& remap);
    // setRemap of the two paths, then of their relationships part paths.
    [[nodiscard]] static qv::ECode setRemapWithRelationship(const PartPathSPtr& oldPath, const PartPathSPtr& newPath,
                                                            PathRemap& remap);

    // Appends an internal relationship of the type to the target under the
    // lowest "rId" + n the list does not use. Always qv::ok.
    [[nodiscard]] static qv::ECode addImplicitRelationship(const PartPathSPtr& targetPath,
                                                           const RelationshipTypeSPtr& type,
                                                           std::vector<RelationshipSPtr>& relationships);
    // The target of the relationships part's first relationship of the type;
    // empty when the part pointer is empty or there is none.
    [[nodiscard]] static qv::ECode getRelationshipPath(const PartSPtr& relsPart, const RelationshipTypeSPtr& type,
                                                       PartPathSPtr& targetPath);
    // The source part's first relationship of the type. qv::unexpected
    // "part should have had relationships but doesn't" when the map has no
    // relationships part for it, qv::null when it has none of the type.
    [[nodiscard]] static qv::ECode findRelationship(const PartSPtr& part, const PartMap& parts,
                                                    const RelationshipTypeSPtr& type, RelationshipSPtr& relationship);
};

} // namespace ooxml

#endif
