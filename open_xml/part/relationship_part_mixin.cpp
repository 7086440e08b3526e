/*
 * Derives where a part's relationships part lies, walks part XML for the attributes that hold
 * relationship ids, and records where part paths move in the merge. Collecting and rewriting
 * references share one walk: it finds the "r" namespace once at the root, passes over elements
 * without an attribute in it, and tries the names of relationshipAttrs on the others. The lookups
 * by type let RelationshipPart parse a relationships part into a list and RelationshipManager pick
 * from it. Apart from constants no state is kept between calls; lists and maps belong to the
 * caller.
 */
#include "open_xml/part/relationship_part_mixin.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/object/log_text.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"

#include <libxml/tree.h>

#include <set>

namespace ooxml {

// The order matters as well as the names, because it decides the order in which the ids of one
// element are collected. An element with r:link="rId1" and r:embed="rId2" yields rId2 first, since
// embed stands before link here. Another name also needs the array size raised, here and in the
// header's declaration.
const std::array<xml::AttributeName, 10> relationshipAttrs = {
    xml::AttributeName("blip"), xml::AttributeName("cs"),   xml::AttributeName("dm"),   xml::AttributeName("embed"),
    xml::AttributeName("href"), xml::AttributeName("id"),   xml::AttributeName("link"), xml::AttributeName("lo"),
    xml::AttributeName("pict"), xml::AttributeName("qs"),
};

const PartPathSPtr RelationshipPartMixin::_rels = PartPathFactory::create("_rels/");
const primitive::FileExtensionSPtr RelationshipPartMixin::rels = primitive::FileExtensionFactory::create(".rels");
const PartPathSPtr RelationshipPartMixin::dropped = PartPathFactory::create("/trash/~~~~/drop");
const RelationshipTypeSPtr RelationshipPartMixin::thumbnailType = RelationshipTypeFactory::create(
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail");
const xml::NamespaceName RelationshipPartMixin::xns::r{"r"};
// XML names are case-sensitive, so these are two different attributes. The functions below that
// read or set the id of a Relationship element use "Id".
const xml::AttributeName RelationshipPartMixin::xattr::id{"id"};
const xml::AttributeName RelationshipPartMixin::xattr::Id{"Id"};

namespace {

const char* attributeText(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// The value text of an attribute; empty when it has none.
std::string valueOf(const xmlAttr* attribute) {
    const xmlNode* text = attribute->children;
    return text && text->content ? attributeText(text->content) : std::string();
}

// Calls visit(element, attribute, value) for every non-empty reference
// attribute of the element, in the order of relationshipAttrs; stops at the
// first failure.
template <class Visit>
qv::ECode forEachReferenceOf(xmlNode* node, xmlNs* ns, Visit visit) {
    if (node->type != XML_ELEMENT_NODE)
        return qv::ok;
    // Goes by name and not along the element's attribute list, so the visiting order does not
    // depend on how the attributes were written, and visit may replace a value without disturbing
    // the loop.
    for (const xml::AttributeName& name : relationshipAttrs) {
        xmlAttr* attribute = xml::XmlElement::getAttribute(node, ns, name);
        if (!attribute)
            continue;
        const xml::AttributeValue value(valueOf(attribute));
        if (value.empty())
            continue;
        QV_TRY(visit(node, attribute, value));
    }
    return qv::ok;
}

// Calls visit(element, r) for every element under the root, in document
// order, that has an attribute in the root's reference namespace r.
template <class Visit>
qv::ECode forEachReferringElement(xmlNode* root, Visit visit) {
    // Looked up once and handed on, so the whole tree is tested against one declaration. Without
    // it the walk ends successfully with nothing visited.
    xmlNs* const r = RelationshipPartMixin::referenceNamespace(root);
    if (!r)
        return qv::ok;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        if (RelationshipPartMixin::mayHoldReferences(node, r))
            QV_TRY(visit(node, r));
    return qv::ok;
}

// forEachReferenceOf for every element under the root, in document order.
template <class Visit>
qv::ECode forEachReference(xmlNode* root, Visit visit) {
    return forEachReferringElement(
        root, [&visit](xmlNode* element, xmlNs* r) { return forEachReferenceOf(element, r, visit); });
}

} // namespace

qv::ECode RelationshipPartMixin::getRelationshipPath(const PartPathSPtr& path, PartPathSPtr& relsPath) {
    // An empty path stands for the package and gives the folder "/" with no file name. The plain
    // concatenation below relies on the folder text ending in a slash.
    const PartPathSPtr folder = path ? path->directory() : PartPathFactory::create("/");
    const std::string name = path ? path->name() : std::string();
    relsPath = PartPathFactory::create(folder->value() + _rels->value() + name + rels->value());
    return qv::ok;
}

qv::ECode RelationshipPartMixin::isRelationshipPath(const PartPathSPtr& path, bool& isRels) {
    if (!path)
        return QV_FAIL(qv::null, nullptr);
    const std::string folder = path->directory()->value();
    // The leading slash makes this match a whole folder name: "/my_rels/" ends in "y_rels/", not
    // "/_rels/", and is refused. The size test has to come before compare, because for a shorter
    // folder such as "/" the unsigned subtraction would wrap around.
    const std::string suffix = "/" + _rels->value();
    isRels = path->extension(PartPath::fromLeadingDot)->isEqual(*rels) && folder.size() >= suffix.size() &&
             folder.compare(folder.size() - suffix.size(), suffix.size(), suffix) == 0;
    return qv::ok;
}

qv::ECode RelationshipPartMixin::getRelationshipId(const xmlChar* value, RelationshipId& id) {
    if (!value)
        return QV_FAIL(qv::null, nullptr);
    id = RelationshipId(attributeText(value));
    return qv::ok;
}

qv::ECode RelationshipPartMixin::getRelationshipId(xmlNode* node, RelationshipId& id) {
    QV_TRY(getRelationshipId(xml::XmlElement::getAttributeValue(node, xml::NamespaceName::nil, xattr::Id), id));
    return qv::ok;
}

qv::ECode RelationshipPartMixin::getReferenceRelationshipId(xmlNode* node, const xml::AttributeName& name,
                                                            RelationshipId& id) {
    // Asks for the prefix "r" on this node directly, without the namespace pointer that the walk
    // uses. When the attribute is absent, id keeps its former value.
    const xmlChar* value = xml::XmlElement::getAttributeValue(node, xns::r, name);
    if (!value)
        return QV_FAIL(qv::notFound, nullptr);
    id = RelationshipId(attributeText(value));
    return qv::ok;
}

qv::ECode RelationshipPartMixin::setRelationshipId(const RelationshipId& id, xmlNs* ns, xmlNode* node) {
    if (!node || !xmlSetNsProp(node, ns, xattr::Id, xml::AttributeValue(id.value())))
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

xmlNs* RelationshipPartMixin::referenceNamespace(xmlNode* root) {
    return root ? xml::XmlNode::searchNamespace(root, xns::r) : nullptr;
}

// A cheap filter that spares most elements the lookup of ten names. It compares namespace
// pointers, so r should come from referenceNamespace and must not be null: attributes without a
// prefix have a null namespace and would match.
bool RelationshipPartMixin::mayHoldReferences(const xmlNode* node, const xmlNs* r) {
    if (node->type != XML_ELEMENT_NODE)
        return false;
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next)
        if (attribute->ns == r)
            return true;
    return false;
}

qv::ECode RelationshipPartMixin::updateRelationshipIds(const IdRemap& remapIndex, xmlNode* node) {
    QV_TRY(forEachReferringElement(
        node, [&remapIndex](xmlNode* element, xmlNs* r) { return updateRelationshipIdsOf(remapIndex, element, r); }));
    return qv::ok;
}

// Each attribute is looked up by the value it had and is not visited again, so a map with rId1 to
// rId2 and rId2 to rId1 exchanges the two correctly. For the same reason a tree must be updated
// only once per map: a second pass would exchange them back. After a failure the attributes
// already rewritten stay rewritten.
qv::ECode RelationshipPartMixin::updateRelationshipIdsOf(const IdRemap& remapIndex, xmlNode* element, xmlNs* r) {
    QV_TRY(forEachReferenceOf(element, r, [&](xmlNode*, xmlAttr* attribute, const xml::AttributeValue& value) {
        const auto found = remapIndex.find(RelationshipId(value.text()));
        if (found == remapIndex.end()) {
            // A reference to a relationship the part does not have: kept.
            LGR_LOG(lgr::Warning) << "relationship reference without relationship left unchanged: "
                                  << logText(value.text());
            return qv::ok;
        }
        if (!xmlSetNsProp(element, attribute->ns, attribute->name, xml::AttributeValue(found->second.value())))
            return QV_FAIL(qv::null, nullptr);
        return qv::ok;
    }));
    return qv::ok;
}

qv::ECode RelationshipPartMixin::collectRelationshipIdsByReferencePosition(xmlNode* node,
                                                                          std::vector<RelationshipId>& ids) {
    // Earlier content of the list is discarded. The set only filters repeats while the vector
    // keeps the order of first use, so the references rId3, rId1, rId3 give rId3, rId1.
    ids.clear();
    std::set<RelationshipId> seen;
    QV_TRY(forEachReference(node, [&](xmlNode*, xmlAttr*, const xml::AttributeValue& value) {
        RelationshipId id(value.text());
        if (seen.insert(id).second)
            ids.push_back(std::move(id));
        return qv::ok;
    }));
    return qv::ok;
}

qv::ECode RelationshipPartMixin::setRemap(const PartPathSPtr& oldPath, const PartPathSPtr& newPath,
                                          PathRemap& remap) {
    if (!oldPath || !newPath)
        return QV_FAIL(qv::null, "no old or no new path to remap");
    // Recording the same pair again is accepted, so callers may reach one part by several routes.
    // Only a different new path is a conflict, and it returns before the assignment below, leaving
    // the first mapping in force.
    const auto found = remap.find(oldPath);
    if (found != remap.end() && !found->second->isEqual(*newPath)) {
        LGR_LOG(lgr::Error) << "conflicting remaps : old = " << logText(oldPath->value())
                            << " new = " << logText(newPath->value()) << " already = " << logText(found->second->value())
                            << "\n";
        return QV_FAIL(qv::unexpected, nullptr);
    }
    remap[oldPath] = newPath;
    return qv::ok;
}

qv::ECode RelationshipPartMixin::setRemapWithRelationship(const PartPathSPtr& oldPath, const PartPathSPtr& newPath,
                                                          PathRemap& remap) {
    // Moving /word/a.xml to /word/b.xml also moves /word/_rels/a.xml.rels to
    // /word/_rels/b.xml.rels, whether or not such a part exists. If the second entry conflicts,
    // the first one stays in the map.
    QV_TRY(setRemap(oldPath, newPath, remap));
    PartPathSPtr oldRels;
    PartPathSPtr newRels;
    QV_TRY(getRelationshipPath(oldPath, oldRels));
    QV_TRY(getRelationshipPath(newPath, newRels));
    QV_TRY(setRemap(oldRels, newRels, remap));
    return qv::ok;
}

qv::ECode RelationshipPartMixin::addImplicitRelationship(const PartPathSPtr& targetPath,
                                                         const RelationshipTypeSPtr& type,
                                                         std::vector<RelationshipSPtr>& relationships) {
    // The generator is built from the list as it stands, so the new id cannot repeat one already
    // there. The list is not searched for an equal relationship: calling this twice appends two,
    // under different ids.
    RelationshipUniqueIdGenerator generator;
    QV_TRY(RelationshipManager::getRelationshipUniqueIdGenerator(relationships, generator));
    relationships.push_back(RelationshipPartial::Builder()
                                .set_id(generator.generateRelationshipId())
                                .set_type(type)
                                .set_targetMode(RelationshipPartial::ETargetMode::internal())
                                .set_targetPath(targetPath)
                                .finalize());
    return qv::ok;
}

qv::ECode RelationshipPartMixin::getRelationshipPath(const PartSPtr& relsPart, const RelationshipTypeSPtr& type,
                                                     PartPathSPtr& targetPath) {
    // Cleared first, so that a caller's old path cannot pass for a result. A missing part or type
    // is a normal outcome here, in contrast to findRelationship below, which fails on both.
    targetPath.reset();
    if (!relsPart)
        return qv::ok;
    std::vector<RelationshipSPtr> relationships;
    QV_TRY(RelationshipPart::getRelationships(relsPart, relationships));
    if (const RelationshipSPtr found = RelationshipManager::findRelationship(relationships, type))
        targetPath = found->targetPath();
    return qv::ok;
}

qv::ECode RelationshipPartMixin::findRelationship(const PartSPtr& part, const PartMap& parts,
                                                  const RelationshipTypeSPtr& type, RelationshipSPtr& relationship) {
    if (!part)
        return QV_FAIL(qv::null, "no part to find a relationship of");
    PartPathSPtr relsPath;
    QV_TRY(getRelationshipPath(part->path(), relsPath));
    // The map is keyed by path text, so the computed path has to be spelled as the key is. An
    // entry holding an empty pointer counts as no relationships part.
    const auto found = parts.find(relsPath->value());
    if (found == parts.end() || !found->second)
        return QV_FAIL(qv::unexpected, "part should have had relationships but doesn't");
    std::vector<RelationshipSPtr> relationships;
    QV_TRY(RelationshipPart::getRelationships(found->second, relationships));
    const RelationshipSPtr first = RelationshipManager::findRelationship(relationships, type);
    // The output is assigned only after this check, so on failure the caller's relationship is
    // unchanged.
    if (!first)
        return QV_FAIL(qv::null, nullptr);
    relationship = first;
    return qv::ok;
}

} // namespace ooxml
