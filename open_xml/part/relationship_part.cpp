/*
 * Reads the relationships of a package part into Relationship objects and writes such objects back
 * as XML. In a merge, explain turns one input part into a group holding an optional thumbnail and
 * a set of relationship elements without ids. onPrepared then numbers the merged elements and
 * records in remapIndex_ which new id replaces each old id it can match, and pack writes the
 * output part. The steps share state: explain fills relationshipManager_, onPrepared compares
 * against it and fills preparedRelationshipManager_, and pack picks its route by whether the
 * latter is set. parseElement is the common reader behind these steps, so they agree on how a
 * target is resolved. normalizeRelationships stands apart from the merge and renumbers a plain
 * list.
 */
#include "open_xml/part/relationship_part.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/xml/algorithm/sort.h"
#include "core/xml/validator.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/object/log_text.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/part.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/set.h"
#include "orvek/object/xml_blob.h"
#include "orvek/xml/xml_element_transformer.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <algorithm>
#include <string>
#include <unordered_map>

namespace ooxml {

// The position in this array is the position in the output: pack turns it into a sort index (Id 0,
// Type 1, Target 2, TargetMode 3). packToDoc gets the same order by the sequence of its
// setAttribute calls, so change both together.
const std::array<xml::AttributeName, 4> attributes = {
    xml::AttributeName("Id"), xml::AttributeName("Type"), xml::AttributeName("Target"),
    xml::AttributeName("TargetMode")};

const ContentTypeSPtr RelationshipPart::theContentType =
    ContentTypeFactory::create("application/vnd.openxmlformats-package.relationships+xml");
const orvek::DescriptorPrefixSPtr RelationshipPart::desc::prefix =
    boost::make_shared<orvek::DescriptorPrefix>("docx relationships");
const orvek::DescriptorTypeSPtr RelationshipPart::desc::group = boost::make_shared<orvek::DescriptorType>("group");
const orvek::DescriptorTypeSPtr RelationshipPart::desc::relationship =
    boost::make_shared<orvek::DescriptorType>("relationship");
const orvek::DescriptorTypeSPtr RelationshipPart::desc::set = boost::make_shared<orvek::DescriptorType>("set");
const orvek::DescriptorTypeSPtr RelationshipPart::desc::thumbnail =
    boost::make_shared<orvek::DescriptorType>("thumbnail");
const xml::NamespaceHref RelationshipPart::xuri::default_{"http://schemas.openxmlformats.org/package/2006/relationships"};
const xml::ElementName RelationshipPart::xelem::Relationships{"Relationships"};
const xml::ElementName RelationshipPart::xelem::Relationship{"Relationship"};
const xml::AttributeName RelationshipPart::xattr::Id{"Id"};
const xml::AttributeName RelationshipPart::xattr::Target{"Target"};
const xml::AttributeName RelationshipPart::xattr::TargetMode{"TargetMode"};
const xml::AttributeName RelationshipPart::xattr::Type{"Type"};
const xml::AttributeValue RelationshipPart::xval::Internal{"Internal"};
const xml::AttributeValue RelationshipPart::xval::External{"External"};

namespace {

typedef RelationshipPartial::ETargetMode ETargetMode;

const char theHexDigits[] = "0123456789ABCDEF";

// A view of the libxml2 text, not a copy: it is valid only while the attribute keeps its value, so
// callers copy it into a string or object before the node is changed.
const char* targetText(const xmlChar* text) { return reinterpret_cast<const char*>(text); }

// The value 0 to 15 of a hex digit in either case, or -1 for any other character; decodeNonAscii
// relies on the negative result to reject malformed escapes.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Part names hold non-ASCII characters as they are, relationship targets
// percent-encode them: escapes of bytes 0x80 and above are decoded, every
// other escape (and a malformed one) stays as written.
std::string decodeNonAscii(const std::string& target) {
    std::string text;
    text.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        // The bound asks for two characters after the percent sign, so an escape cut off at the
        // end of the text is copied as it stands.
        if (target[i] == '%' && i + 2 < target.size()) {
            const int high = hexValue(target[i + 1]);
            const int low = hexValue(target[i + 2]);
            // A high digit of 8 or more means a byte of 0x80 or above, and the test also turns
            // away -1. "%C3" gives 12 and 3, so 12 * 16 + 3 = 195 is appended as one byte; "%20"
            // has the high digit 2 and stays three characters, which keeps an escaped space or
            // slash distinct from a literal one.
            if (high >= 8 && low >= 0) {
                text += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        text += target[i];
    }
    return text;
}

// The inverse of decodeNonAscii: bytes 0x80 and above percent-encoded.
std::string encodeNonAscii(const std::string& name) {
    std::string text;
    text.reserve(name.size());
    for (const char c : name) {
        // Plain char may be signed, in which case bytes from 0x80 up would be negative, pass the
        // comparison below and stay unencoded. Byte 0xC3 is written as "%C3": 0xC3 >> 4 is 12 and
        // 0xC3 & 0xF is 3. The digits are upper case, so a target read with "%c3" is written back
        // as "%C3".
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += '%';
            text += theHexDigits[byte >> 4];
            text += theHexDigits[byte & 0xF];
        }
    }
    return text;
}

bool isInternal(const Relationship& relationship) {
    return relationship.targetMode() == ETargetMode::internal();
}

// The Target text of a relationship written from the folder.
std::string targetText(const PartPath& folder, const Relationship& relationship) {
    const PartPathSPtr& target = relationship.targetPath();
    // These targets were kept by parseElement as written, without decoding, so they are returned
    // without encoding too. Only an absolute internal part name is made relative to the folder and
    // encoded. The target path must not be null; packToDoc skips relationships without one before
    // it gets here.
    if (!isInternal(relationship) || relationship.noCheckTarget() || !target->isAbsolute())
        return target->value();
    return encodeNonAscii(target->makeRelative(folder)->value());
}

// Sets an attribute without a namespace, replacing its value if it is already there, which is how
// explain rewrites Target and Type in place.
qv::ECode setAttribute(xmlNode* node, const xml::AttributeName& name, const std::string& value) {
    if (!xmlSetNsProp(node, nullptr, name, xml::AttributeValue(value)))
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

// The root of a relationships part: an unprefixed Relationships element
// alone at the top of the document.
qv::ECode relationshipsRoot(const xml::XmlDocSPtr& doc, xmlNode*& root) {
    xmlNode* found = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    QV_TRY(xml::Validator::expectElement(found, xml::NamespaceName::nil, RelationshipPart::xelem::Relationships));
    QV_TRY(xml::Validator::expectAlone(found));
    // Assigned only after both checks pass, so a failing call leaves the caller's pointer as it
    // was.
    root = found;
    return qv::ok;
}

// The thumbnail and the set of a merged group; qv::null when the group or its set is missing.
qv::ECode mergedMembers(const orvek::ObjectSPtr& merged, orvek::XmlBlobSPtr& thumbnail, orvek::SetSPtr& set) {
    if (!merged || !orvek::ObjectFactory::isA(merged, orvek::GroupPartial::staticInprocId()))
        return QV_FAIL(qv::null, nullptr);
    const std::vector<orvek::ObjectSPtr>& values = orvek::GroupPartial::downcast(merged)->values();
    // The layout is the one explain builds: the thumbnail at index 0, which may be null, and the
    // set at index 1. A group of another size is refused rather than searched.
    if (values.size() != 2 || !values[1] || !orvek::ObjectFactory::isA(values[1], orvek::SetPartial::staticInprocId()))
        return QV_FAIL(qv::null, nullptr);
    set = orvek::SetPartial::downcast(values[1]);
    thumbnail.reset();
    if (values[0]) {
        if (!orvek::ObjectFactory::isA(values[0], orvek::XmlBlobPartial::staticInprocId()))
            return QV_FAIL(qv::unexpected, nullptr);
        thumbnail = orvek::XmlBlobPartial::downcast(values[0]);
    }
    return qv::ok;
}

// Gives the node itself, not a copy: what a caller writes to it, such as the ids set by
// onPrepared, changes the element that the blob refers to.
qv::ECode elementOf(const orvek::ObjectSPtr& value, xmlNode*& node) {
    if (!value || !orvek::ObjectFactory::isA(value, orvek::XmlBlobPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    const orvek::XmlBlobSPtr blob = orvek::XmlBlobPartial::downcast(value);
    if (!blob->xmlElement() || !blob->xmlElement()->node())
        return QV_FAIL(qv::null, "a relationship value has no element");
    node = blob->xmlElement()->node();
    return qv::ok;
}

orvek::DescriptorSPtr descriptorFor(const orvek::DescriptorManagerSPtr& manager, const orvek::DescriptorTypeSPtr& type,
                                    const std::string& key) {
    return partDescriptor(manager, RelationshipPart::desc::prefix, type, key);
}

} // namespace

qv::ECode ConfirmUsedPartsPredicate::operator()(const orvek::XmlBlobSPtr& element, bool& keep) const {
    xmlNode* node = nullptr;
    QV_TRY(elementOf(element, node));
    RelationshipSPtr relationship;
    QV_TRY(RelationshipPart::parseElement(node, folder_, relationship));
    // External relationships are kept without looking at their target; an internal one is left out
    // when its target is the `dropped` path. packToDoc applies the same rule to Relationship
    // objects, so the two routes of pack leave out the same relationships.
    keep = !isInternal(*relationship) || !relationship->targetPath()->isEqual(*RelationshipPartMixin::dropped);
    return qv::ok;
}

// Orders referenced relationships before unreferenced ones, the former by position and the latter
// by metaCompare. With positions rId7 at 0 and rId3 at 1, rId7 comes first, then rId3, then the
// rest. The mixed case has to be settled first: past it, either both iterators are valid or
// neither is, so the dereference below is sound.
bool CompareNormalRelationship::operator()(const RelationshipSPtr& a, const RelationshipSPtr& b) const {
    const auto first = positions_.find(a->id());
    const auto second = positions_.find(b->id());
    const bool firstReferenced = first != positions_.end();
    const bool secondReferenced = second != positions_.end();
    if (firstReferenced != secondReferenced)
        return firstReferenced;
    if (firstReferenced)
        return first->second < second->second;
    return a->metaCompare(*b) < 0;
}

RelationshipPart::RelationshipPart(const orvek::DocumentSPtr& document, const PartPathSPtr& path,
                                   const OoxmlDocumentContextSPtr& context)
    : PartBase(document), path_(path), context_(context),
      relationshipManager_(boost::make_shared<RelationshipManager>()) {
    // The four descriptors share this key and differ only in their type; a handler without a path
    // uses the empty key. The event methods below recognise this handler's objects by comparing
    // against these descriptors.
    const std::string key = path ? path->value() : std::string();
    groupDescriptor_ = descriptorFor(descriptorManager(), desc::group, key);
    setDescriptor_ = descriptorFor(descriptorManager(), desc::set, key);
    relationshipDescriptor_ = descriptorFor(descriptorManager(), desc::relationship, key);
    thumbnailDescriptor_ = descriptorFor(descriptorManager(), desc::thumbnail, key);
    setRootElement(xml::NamespaceName::nil, xuri::default_, xelem::Relationships);
}

RelationshipPart::~RelationshipPart() = default;

// The folder against which relative targets are resolved is the one above the folder of the
// relationships part: "/word/_rels/document.xml.rels" gives the folder "word", and "/_rels/.rels"
// gives the root. Without a path the root is used.
PartPathSPtr RelationshipPart::sourceFolder(const PartPathSPtr& relsPath) {
    return relsPath ? relsPath->directory()->parentDirectory() : PartPathFactory::create("/");
}

qv::ECode RelationshipPart::parseElement(xmlNode* node, const PartPathSPtr& base, RelationshipSPtr& relationship) {
    QV_TRY(xml::Validator::expectElement(node, xml::NamespaceName::nil, xelem::Relationship));
    RelationshipId id;
    QV_TRY(getRelationshipId(node, id));

    const xmlChar* type = xml::XmlElement::getAttributeValue(node, xml::NamespaceName::nil, xattr::Type);
    if (!type)
        return QV_FAIL(qv::null, nullptr);

    // A missing TargetMode means internal, which is why packToDoc writes the attribute for
    // external relationships only. The comparison is exact, so "external" in lower case is refused
    // like any other unknown value.
    ETargetMode mode = ETargetMode::internal();
    if (const xmlChar* targetMode = xml::XmlElement::getAttributeValue(node, xml::NamespaceName::nil, xattr::TargetMode)) {
        const std::string value = targetText(targetMode);
        if (value == xval::External.text()) {
            mode = ETargetMode::external();
        } else if (value != xval::Internal.text()) {
            return QV_FAIL(qv::unexpected, qv::withDetails("invalid Relationship TargetMode: ",
                                                           {{"(const char *)pTargetMode", logText(value)}})
                                               .c_str());
        }
    }

    const xmlChar* targetValue = xml::XmlElement::getAttributeValue(node, xml::NamespaceName::nil, xattr::Target);
    if (!targetValue)
        return QV_FAIL(qv::null, nullptr);
    const std::string target = targetText(targetValue);
    PartPathSPtr targetPath = PartPathFactory::create(target);
    if (mode == ETargetMode::internal() && !Relationship::noCheckTargetPath(target)) {
        // Resolved as the part name it refers to.
        const std::string decoded = decodeNonAscii(target);
        // A target with a leading delimiter is already a full part name and needs no base. A
        // relative one is appended to the base by plain concatenation, so the base value has to
        // end with the delimiter: "/word/" and "../customXml/item1.xml" give
        // "/word/../customXml/item1.xml", which the dot evaluation below reduces to
        // "/customXml/item1.xml".
        if (decoded.empty() || decoded[0] != zip::ZipPath::delimiter()) {
            if (!base)
                return QV_FAIL(qv::null, "no source part to resolve a relative target against");
            targetPath = PartPathFactory::create(base->value() + decoded);
        } else {
            targetPath = PartPathFactory::create(decoded);
        }
        // ".." segments above the root are dropped, as URI resolution does
        // (some writers put "../customXml/item1.xml" in the package's own
        // relationships): a target never leaves the package.
        targetPath = targetPath->evaluateRelativeDotNotation();
    }

    relationship = RelationshipPartial::Builder()
                       .set_id(id)
                       .set_type(RelationshipTypeFactory::create(targetText(type)))
                       .set_targetPath(targetPath)
                       .set_targetMode(mode)
                       .finalize();
    return qv::ok;
}

qv::ECode RelationshipPart::getRelationships(const xml::XmlDocSPtr& doc, const PartPathSPtr& path,
                                            std::vector<RelationshipSPtr>& relationships) {
    xmlNode* root = nullptr;
    QV_TRY(relationshipsRoot(doc, root));
    const PartPathSPtr folder = sourceFolder(path);
    // Results are appended to what the vector already holds. If an element fails to parse, the
    // ones read before it stay in the vector, so callers should not use it after an error.
    for (xmlNode* node = root->children; node; node = node->next) {
        RelationshipSPtr relationship;
        QV_TRY(parseElement(node, folder, relationship));
        relationships.push_back(relationship);
    }
    return qv::ok;
}

qv::ECode RelationshipPart::getRelationships(const PartSPtr& part, std::vector<RelationshipSPtr>& relationships) {
    if (!part)
        return QV_FAIL(qv::null, "no relationship part to read");
    xml::XmlDocSPtr doc;
    QV_TRY(part->readXmlDoc(doc));
    QV_TRY(getRelationships(doc, part->path(), relationships));
    return qv::ok;
}

qv::ECode RelationshipPart::getRelationships(const PartSPtr& part, RelationshipMap& relationships) {
    std::vector<RelationshipSPtr> list;
    QV_TRY(getRelationships(part, list));
    // When two relationships have the same id, the later one in document order replaces the
    // earlier one in the map.
    for (const RelationshipSPtr& relationship : list)
        relationships[relationship->id()] = relationship;
    return qv::ok;
}

// Rewrites the elements of the input part's own document in place, then wraps them in blobs. The
// handler's state and the result are assigned at the very end, so a failure leaves
// relationshipManager_ as it was, although elements already visited keep their changes.
qv::ECode RelationshipPart::explain(const orvek::ObjectSPtr& object, const PathRemap& remap,
                                    const PartRelationshipTypeMap& typeMap, orvek::ObjectSPtr& result) {
    if (!object)
        return QV_FAIL(qv::null, nullptr);
    if (!orvek::ObjectFactory::isA(object, PartPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    xml::XmlDocSPtr doc;
    QV_TRY(PartPartial::downcast(object)->getXmlDoc(doc));
    xmlNode* root = nullptr;
    QV_TRY(relationshipsRoot(doc, root));

    const PartPathSPtr folder = sourceFolder(path_);
    const RelationshipManagerSPtr explained = boost::make_shared<RelationshipManager>();
    orvek::ObjectSPtr thumbnail;
    std::vector<orvek::BlobSPtr> values;
    for (xmlNode* node = root->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            return QV_FAIL(qv::unexpected, nullptr);
        RelationshipSPtr relationship;
        QV_TRY(parseElement(node, folder, relationship));

        // Targets and types follow this input's remap and type map; external
        // targets and fragments are no part names.
        const PartPathSPtr stored = relationship->targetPath();
        bool rewritten = false;
        if (isInternal(*relationship) && !relationship->noCheckTarget()) {
            // A remap entry with a null path counts as no entry, and the target stays as it is.
            const auto remapped = remap.find(stored);
            if (remapped != remap.end() && remapped->second) {
                relationship = RelationshipPartial::Builder(*relationship).set_targetPath(remapped->second).finalize();
                QV_TRY(setAttribute(node, xattr::Target, targetText(*folder, *relationship)));
                rewritten = true;
            }
        }
        // Looked up by the target as it was read, not by the remapped one: the relationship may
        // have been replaced just above, so the type map has to be keyed by the input's original
        // part names.
        const auto typed = typeMap.find(stored->value());
        if (typed != typeMap.end() && typed->second) {
            QV_TRY(setAttribute(node, xattr::Type, typed->second->value()));
            rewritten = true;
        }
        // Read again only what was rewritten.
        if (rewritten)
            QV_TRY(parseElement(node, folder, relationship));
        explained->push_back(relationship);

        // Without their ids the relationships of the inputs compare by type,
        // target and mode.
        if (xmlUnsetNsProp(node, nullptr, xattr::Id) != 0) {
            LGR_LOG(lgr::Warning) << "relationship element without Id";
        }

        // Decided on the type after any rewriting by the type map. If several relationships have
        // the thumbnail type, the last one takes the place of those before it in the group.
        const bool isThumbnail = thumbnailType->isEqual(relationship->type());
        orvek::XmlBlob::Builder builder;
        builder.set_source(source())
            .set_descriptor(isThumbnail ? thumbnailDescriptor_ : relationshipDescriptor_)
            .set_xmlElement(xml::XmlElementFactory::create(node, doc, xml::XmlObject::borrowed));
        orvek::XmlBlobSPtr blob;
        QV_TRY(builder.finalize(blob));
        if (isThumbnail)
            thumbnail = blob;
        else
            values.push_back(blob);
    }

    orvek::SetPartial::Builder set;
    set.set_source(source()).set_descriptor(setDescriptor_).set_type(orvek::SetPartial::EType::completeConsolidation());
    set.mutable_values()->swap(values);
    orvek::Group::Builder group;
    group.set_source(source()).set_descriptor(groupDescriptor_);
    // Pushed even when null, because mergedMembers expects exactly two values and finds the set at
    // index 1.
    group.mutable_values()->push_back(thumbnail);
    group.mutable_values()->push_back(set.finalize());
    const orvek::GroupSPtr made = group.finalize();
    // shared_from_this throws when no shared pointer owns the handler, so a handler that explains
    // parts must be created through one.
    QV_TRY(made->subscribe(boost::static_pointer_cast<RelationshipPart>(shared_from_this())));
    relationshipManager_ = explained;
    result = made;
    return qv::ok;
}

qv::ECode RelationshipPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    // The set and the relationship blobs are built by explain itself, so a request to explain one
    // separately is refused. A thumbnail is accepted with an empty result, and anything else is
    // left to other handlers.
    if (hasDescriptor(object, {&relationshipDescriptor_, &setDescriptor_}))
        return QV_FAIL(qv::unable, nullptr);
    if (descriptor && descriptor == thumbnailDescriptor_) {
        result.reset();
        return qv::ok;
    }
    return qv::notInterested;
}

qv::ECode RelationshipPart::onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    // Only the group made with this handler's descriptor is packed; its members are written as
    // part of it, not as objects of their own.
    if (!object || !object->descriptor() || object->descriptor() != groupDescriptor_)
        return qv::notInterested;
    QV_TRY(pack(object, result));
    return qv::ok;
}

// Gives the merged elements their final ids and works out which id each relationship of this input
// now has. It needs the group in the shape explain made and a document context. When explain has
// not run, relationshipManager_ is still empty and no ids are remapped.
qv::ECode RelationshipPart::onPrepared(const orvek::ObjectSPtr& merged) {
    orvek::XmlBlobSPtr thumbnail;
    orvek::SetSPtr set;
    QV_TRY(mergedMembers(merged, thumbnail, set));
    const PartPathSPtr folder = sourceFolder(path_);

    if (!context_)
        return QV_FAIL(qv::null, "the relationships part has no document context to number its ids by");
    // The counter is raised before each use, so numbering starts one above the offset. With an
    // offset of 10 the thumbnail gets number 11 and the set goes on from 12; without a thumbnail
    // the set starts at 11.
    long n = static_cast<long>(context_->packageOptions().relationshipIdOffset);
    if (thumbnail) {
        xmlNode* node = nullptr;
        QV_TRY(elementOf(thumbnail, node));
        QV_TRY(setRelationshipId(Relationship::getRelationshipId(++n), nullptr, node));
    }
    const RelationshipManagerSPtr prepared = boost::make_shared<RelationshipManager>();
    for (const orvek::BlobSPtr& value : set->values()) {
        xmlNode* node = nullptr;
        QV_TRY(elementOf(value, node));
        // explain took the Id off, so the new one is written before the element is parsed; the
        // relationship stored in `prepared` then carries it. The thumbnail is numbered but not
        // stored there, since pack copies it on its own.
        QV_TRY(setRelationshipId(Relationship::getRelationshipId(++n), nullptr, node));
        RelationshipSPtr relationship;
        QV_TRY(parseElement(node, folder, relationship));
        prepared->push_back(relationship);
    }
    preparedRelationshipManager_ = prepared;

    // Each of this input's relationships takes the id of the first merged
    // one with its type, target and mode.
    const auto keyOf = [](const Relationship& relationship) {
        // The mode is part of the key so that an internal and an external relationship with the
        // same type and target text stay apart. Both sides compare rewritten targets and types,
        // because explain stored its relationships after applying the remaps.
        return RelationshipIndex::typeAndTarget(*relationship.type(), *relationship.targetPath()) + ':' +
               std::to_string(relationship.targetMode().value());
    };
    std::unordered_map<std::string, RelationshipId> firstByKey;
    firstByKey.reserve(prepared->size());
    for (const RelationshipSPtr& renamed : *prepared)
        firstByKey.emplace(keyOf(*renamed), renamed->id());
    for (const RelationshipSPtr& old : *relationshipManager_) {
        const auto found = firstByKey.find(keyOf(*old));
        // An old relationship without a counterpart among the merged ones gets no entry in
        // remapIndex_.
        if (found != firstByKey.end())
            remapIndex_[old->id()] = found->second;
    }
    return qv::ok;
}

qv::ECode RelationshipPart::pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    orvek::XmlBlobSPtr thumbnail;
    orvek::SetSPtr set;
    QV_TRY(mergedMembers(object, thumbnail, set));
    xml::XmlDocSPtr doc = getPackXmlDoc();
    // Held until the part is serialised, so the root cannot be changed by another thread between
    // filling and writing it. The overloads called below lock again, which works because the mutex
    // is recursive.
    const PackLock lock = lockPackXmlDoc();
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return QV_FAIL(qv::null, nullptr);
    const ConfirmUsedPartsPredicate used(sourceFolder(path_));

    if (thumbnail) {
        bool keep = false;
        QV_TRY(used(thumbnail, keep));
        // Cloned under the output root, so the merged group keeps its own element. This happens
        // before either route below, which puts the thumbnail ahead of the other relationships.
        if (keep)
            QV_TRY(xml::XmlElement::cloneElement(thumbnail->xmlElement(), root));
    }
    // After onPrepared the elements are written from the parsed relationships, not copied from the
    // set. That route sets the attributes in order itself and needs no sorting.
    if (preparedRelationshipManager_) {
        QV_TRY(pack(*preparedRelationshipManager_, result));
        return qv::ok;
    }

    // Not told of this merged group: its elements carry the ids that the
    // handlers that were told wrote into them.
    orvek::XmlDocKeepAlive keepAlive;
    QV_TRY(orvek::XmlElementTransformer::reformElementSet(set, root, keepAlive, used));
    xml::Sort::IndexMap order;
    for (std::size_t i = 0; i < attributes.size(); ++i)
        order[attributes[i].text()] = i;
    for (xmlNode* child = root->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            QV_TRY(xml::Sort::elementAttributes(child, order));
    }
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    PartSPtr part;
    QV_TRY(packAsPart(doc, part));
    result = part;
    return qv::ok;
}

// Appends to the one output document of the handler without clearing it. A thumbnail already
// copied there by the other overload is therefore kept, and a second call would add its
// relationships after those of the first.
qv::ECode RelationshipPart::pack(const std::vector<RelationshipSPtr>& relationships, orvek::ObjectSPtr& result) {
    xml::XmlDocSPtr doc = getPackXmlDoc();
    if (!doc)
        return QV_FAIL(qv::null, nullptr);
    const PackLock lock = lockPackXmlDoc();
    QV_TRY(packToDoc(relationships, doc));
    PartSPtr part;
    QV_TRY(packAsPart(doc, part));
    result = part;
    return qv::ok;
}

qv::ECode RelationshipPart::packToDoc(const std::vector<RelationshipSPtr>& relationships, xml::XmlDocSPtr& doc) {
    const PackLock lock = lockPackXmlDoc();
    QV_TRY(packToDoc(sourceFolder(path_), relationships, doc));
    return qv::ok;
}

// Takes no lock itself: when the document is a handler's output document, the caller has to hold
// that handler's lock, as the overload above does.
qv::ECode RelationshipPart::packToDoc(const PartPathSPtr& base, const std::vector<RelationshipSPtr>& relationships,
                                      xml::XmlDocSPtr& doc) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root || !base)
        return QV_FAIL(qv::null, nullptr);
    for (const RelationshipSPtr& relationship : relationships) {
        // Entries that are null or lack a type or target are passed over without an error, so the
        // output can have fewer elements than the list.
        if (!relationship || !relationship->type() || !relationship->targetPath())
            continue;
        if (isInternal(*relationship) && relationship->targetPath()->isEqual(*dropped))
            continue;
        // The child takes the root's namespace, so it needs no declaration of its own.
        xmlNode* child = xmlNewChild(root, root->ns, xelem::Relationship, nullptr);
        if (!child)
            return QV_FAIL(qv::null, nullptr);
        QV_TRY(setAttribute(child, xattr::Id, relationship->id().value()));
        QV_TRY(setAttribute(child, xattr::Type, relationship->type()->value()));
        QV_TRY(setAttribute(child, xattr::Target, targetText(*base, *relationship)));
        if (!isInternal(*relationship))
            QV_TRY(setAttribute(child, xattr::TargetMode, xval::External.text()));
    }
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    return qv::ok;
}

// Sorts the relationships by first reference and numbers them from 1, returning old to new ids in
// the remap. The input objects are not modified: each renamed one is a new object built from the
// old. The remap and the normalized list are replaced, not extended.
qv::ECode RelationshipPart::normalizeRelationships(const std::vector<RelationshipSPtr>& relationships,
                                                   const std::vector<RelationshipId>& referenceOrder, IdRemap& remap,
                                                   std::vector<RelationshipSPtr>& normalized) {
    std::vector<RelationshipSPtr> sorted;
    sorted.reserve(relationships.size());
    for (const RelationshipSPtr& relationship : relationships) {
        if (relationship)
            sorted.push_back(relationship);
    }
    CompareNormalRelationship::Positions positions;
    // emplace keeps the first position of an id that is referenced repeatedly: the order a, b, a
    // gives a the position 0 and b the position 1.
    for (std::size_t i = 0; i < referenceOrder.size(); ++i)
        positions.emplace(referenceOrder[i], static_cast<unsigned>(i));
    // Stable, so relationships that compare as equal keep their input order and the numbering is
    // the same on every run.
    std::stable_sort(sorted.begin(), sorted.end(), CompareNormalRelationship(positions));

    remap.clear();
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const RelationshipId renamed = Relationship::getRelationshipId(static_cast<long>(i + 1));
        // The old id is read here, before the next statement replaces the object with its renamed
        // copy.
        remap[sorted[i]->id()] = renamed;
        sorted[i] = RelationshipPartial::Builder(*sorted[i]).set_id(renamed).finalize();
    }
    normalized.swap(sorted);
    return qv::ok;
}

} // namespace ooxml
