/*
 * Walks the child nodes or attributes of one libxml2 node and wraps those it picks as XML blobs
 * inside a dictionary, set, sequence or group; the packing half does the reverse, cloning what the
 * blobs wrap under an output node. The transformInto loops share one rhythm: check the input, put
 * the current node into the caller's blob builder, copy that builder into a member, append the
 * member, and clear the node field once the loop is done. The group path instead makes a fresh
 * builder per member and steers its walk by an item table. Packing passes a value through
 * asXmlBlob before copying it, and records the source document after the copy succeeds.
 */
#include "orvek/xml/xml_element_transformer.h"

#include "core/error/qverror.h"
#include "core/xml/xml_attribute.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "orvek/algorithm/range_manager.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/dictionary_pair.h"
#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"
#include "orvek/object/set.h"

#include <libxml/tree.h>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace orvek {

namespace {

// Marks a dictionary key as an attribute name.
const std::string gAttrNamePrefix = "@";

// Runs before a transform touches its builders. Members pair a borrowed node with `doc`, and
// packing later keeps that same document alive on the node's behalf, so a node from another tree
// would break the pairing.
qv::ECode checkInput(const xml::XmlDocSPtr& doc, xmlNode* node) {
    if (!doc || !node)
        return QV_FAIL(qv::null, nullptr);
    // Compares document pointers, so a node of an equal but separately parsed document is a
    // mismatch too.
    if (node->doc != doc.get())
        return QV_FAIL(qv::mismatch, nullptr);
    return qv::ok;
}

// An empty list matches nothing: as `listed` it selects no child, as `excluded` it drops none.
bool isOneOf(xmlNode* child, const std::vector<xml::ElementId>& ids) {
    return std::any_of(ids.begin(), ids.end(), [child](const xml::ElementId& id) {
        return xml::XmlElement::isElement(child, id);
    });
}

// A member: a copy of the blob under construction, without checksum.
XmlBlobSPtr copyOf(const XmlBlob::Builder& blobBuilder) {
    // The cast selects the partial builder's build(), and a second builder makes and finalises the
    // copy. `blobBuilder` itself stays open, so the next child can replace the element without
    // finalising the caller's builder.
    return XmlBlobPartial::Builder(static_cast<const XmlBlobPartial::Builder&>(blobBuilder).build()).finalize();
}

// Wraps the child as the builder's element and copies the blob.
XmlBlobSPtr elementMember(const xml::XmlDocSPtr& doc, xmlNode* child, XmlBlob::Builder& blobBuilder) {
    // Replaces the element of the previous child, so it has to come before the copy. The builder
    // still holds this child afterwards, which is why the callers reset the field after their
    // loops. Borrowed means the tree goes on owning the node.
    blobBuilder.set_xmlElement(xml::XmlElementFactory::create(child, doc, xml::XmlObject::borrowed));
    return copyOf(blobBuilder);
}

// Does not look for an existing key. Callers test their own `keys` set first; that set starts
// empty in each call, so entries the dictionary builder already held are not compared.
void appendPair(DictionaryPartial::Builder& dictionaryBuilder, const std::string& key, const BlobSPtr& value) {
    dictionaryBuilder.mutable_pairs()->push_back(DictionaryPair::Builder().set_key(key).set_value(value).finalize());
}

// The null test is needed because building a std::string from a null pointer is undefined.
std::string nameOf(const xmlChar* name) {
    return name ? reinterpret_cast<const char*>(name) : "";
}

// A packed value as an XML blob with an element (or, for attributes, an attribute).
qv::ECode asXmlBlob(const ObjectSPtr& value, bool attribute, XmlBlobSPtr& blob) {
    // The order matters: null first, then the type before the downcast, then the payload. `blob`
    // is already set when the payload test fails, so callers use it only after success.
    if (!value)
        return QV_FAIL(qv::null, "a value to copy is missing");
    if (!ObjectFactory::isA(*value, XmlBlobPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, "a packed value is no XML blob");
    blob = XmlBlobPartial::downcast(value);
    // With `attribute` true, a blob that wraps an element fails here, and the other way round.
    if (attribute ? !blob->xmlAttribute() : !blob->xmlElement())
        return QV_FAIL(qv::unexpected, attribute ? "a packed XML blob has no attribute" : "a packed XML blob has no element");
    return qv::ok;
}

// Copies the blob's element as the last child of `parent`. No DOM-wrap
// context is shared between copies: libxml2 then declares the namespaces it
// maps on the source nodes themselves, changing the source tree.
qv::ECode copyElement(const XmlBlobSPtr& blob, xmlNode* parent, XmlDocKeepAlive& keepAlive) {
    // A failing clone returns before the insert, so its document is not recorded. Since the
    // collection is a std::set, ten elements from one document leave one entry.
    QV_TRY(xml::XmlElement::cloneElement(blob->xmlElement(), parent));
    keepAlive.insert(blob->xmlElement()->doc());
    return qv::ok;
}

} // namespace

// Shared body of the two by-attribute-value methods. For children keyed a, b, a, skipDuplicates
// yields the first a and b, while rejectDuplicates fails at the third child with two entries
// already appended.
qv::ECode transformIntoElementDictionaryByAttributeValueDuplicates(const xml::XmlDocSPtr& doc, xmlNode* node,
                                                                   const xml::AttributeId& keyAttribute,
                                                                   const std::vector<xml::ElementId>& listed,
                                                                   XmlBlob::Builder& blobBuilder,
                                                                   DictionaryPartial::Builder& dictionaryBuilder,
                                                                   IgnoreDuplicates ignoreDuplicates) {
    QV_TRY(checkInput(doc, node));
    std::unordered_set<std::string> keys;
    for (xmlNode* child = node->children; child; child = child->next) {
        // Tested before the `listed` filter: an unlisted element is passed over, but text, even
        // white space between children, or a comment fails the whole call.
        if (child->type != XML_ELEMENT_NODE)
            return QV_FAIL(qv::unexpected, nullptr);
        if (!isOneOf(child, listed))
            continue;
        const xmlChar* value = xml::XmlElement::getAttributeValue(child, keyAttribute);
        if (!value)
            return QV_FAIL(qv::null, nullptr);
        const XmlBlobSPtr member = elementMember(doc, child, blobBuilder);
        const std::string key = nameOf(value);
        // insert() reports false in `second` when the key was there already. The member built
        // above is then simply dropped.
        if (!keys.insert(key).second) {
            if (ignoreDuplicates == rejectDuplicates)
                return QV_FAIL(qv::notUnique, nullptr);
            // The first child keeps the key.
            continue;
        }
        appendPair(dictionaryBuilder, key, member);
    }
    // Takes the last child out of the caller's builder. The early returns skip this step, so after
    // a failure the builder may still hold a child.
    blobBuilder.reset_xmlElement();
    return qv::ok;
}

// The caller passes an element node, since `properties` is read without a look at the node type.
// Namespace declarations give no entries: libxml2 keeps them in a separate list, not among the
// attributes.
qv::ECode XmlElementTransformer::transformIntoAttributeDictionaryByAttributeName(
    const xml::XmlDocSPtr& doc, xmlNode* node, XmlBlob::Builder& blobBuilder,
    DictionaryPartial::Builder& dictionaryBuilder) {
    QV_TRY(checkInput(doc, node));
    std::unordered_set<std::string> keys;
    for (xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        if (attribute->type != XML_ATTRIBUTE_NODE)
            return QV_FAIL(qv::unexpected, nullptr);
        blobBuilder.set_xmlAttribute(xml::XmlAttributeFactory::create(attribute, doc, xml::XmlObject::borrowed));
        const XmlBlobSPtr member = copyOf(blobBuilder);
        // The namespace is no part of the key: one local name in two namespaces collides.
        const std::string key = gAttrNamePrefix + nameOf(attribute->name);
        // For example `id` and `x:id` both become "@id", so the second one fails.
        if (!keys.insert(key).second)
            return QV_FAIL(qv::notUnique, nullptr);
        appendPair(dictionaryBuilder, key, member);
    }
    blobBuilder.reset_xmlAttribute();
    return qv::ok;
}

qv::ECode XmlElementTransformer::transformIntoElementDictionaryByElementName(
    const xml::XmlDocSPtr& doc, xmlNode* node, const std::vector<xml::ElementId>& excluded,
    const std::vector<xml::ElementId>& notCanonicalIds, XmlBlob::Builder& blobBuilder,
    DictionaryPartial::Builder& dictionaryBuilder) {
    QV_TRY(checkInput(doc, node));
    const BlobPartial::EProperties canonical = BlobPartial::default_properties();
    // Clears one bit and keeps the other defaults: if the defaults were 6 and the canonical bit 2,
    // the result would be 4.
    const BlobPartial::EProperties notCanonical(canonical.value() & ~BlobPartial::EProperties::canonical().value());
    std::unordered_set<std::string> keys;
    for (xmlNode* child = node->children; child; child = child->next) {
        // Has to precede the element test, which would otherwise fail on a comment. Text and
        // processing instructions still fail.
        if (child->type == XML_COMMENT_NODE)
            continue;
        if (child->type != XML_ELEMENT_NODE)
            return QV_FAIL(qv::unexpected, nullptr);
        // Excluded children leave before a key is made, so they cannot collide with others.
        if (isOneOf(child, excluded))
            continue;
        // Set for both outcomes because the builder carries over the value of the previous child.
        // This also means that properties the caller had put into the builder do not reach the
        // members.
        blobBuilder.set_properties(isOneOf(child, notCanonicalIds) ? notCanonical : canonical);
        const XmlBlobSPtr member = elementMember(doc, child, blobBuilder);
        std::string key;
        // Prefix `a` with name `b` gives "a:b"; a default namespace `urn:n` gives "urn:n:b"; no
        // namespace gives "b". The prefix is taken as written, so one namespace under two prefixes
        // yields two different keys.
        if (child->ns)
            key = nameOf(child->ns->prefix ? child->ns->prefix : child->ns->href) + ":";
        key += nameOf(child->name);
        if (!keys.insert(key).second)
            return QV_FAIL(qv::notUnique, qv::withDetails("settings key is not unique", {{"key", key}}).c_str());
        appendPair(dictionaryBuilder, key, member);
    }
    // The properties were overwritten per child, so they are cleared along with the element and
    // the caller's earlier value is not restored.
    blobBuilder.reset_properties();
    blobBuilder.reset_xmlElement();
    return qv::ok;
}

qv::ECode XmlElementTransformer::transformIntoElementDictionaryByAttributeValue(
    const xml::XmlDocSPtr& doc, xmlNode* node, const xml::AttributeId& keyAttribute,
    const std::vector<xml::ElementId>& listed, XmlBlob::Builder& blobBuilder,
    DictionaryPartial::Builder& dictionaryBuilder) {
    QV_TRY(transformIntoElementDictionaryByAttributeValueDuplicates(doc, node, keyAttribute, listed, blobBuilder,
                                                                    dictionaryBuilder, rejectDuplicates));
    return qv::ok;
}

// Leniency covers repeated keys alone: a listed child without the key attribute still fails, even
// if others were added before it.
qv::ECode XmlElementTransformer::transformIntoElementDictionaryByAttributeValueIgnoreDuplicates(
    const xml::XmlDocSPtr& doc, xmlNode* node, const xml::AttributeId& keyAttribute,
    const std::vector<xml::ElementId>& listed, XmlBlob::Builder& blobBuilder,
    DictionaryPartial::Builder& dictionaryBuilder) {
    QV_TRY(transformIntoElementDictionaryByAttributeValueDuplicates(doc, node, keyAttribute, listed, blobBuilder,
                                                                    dictionaryBuilder, skipDuplicates));
    return qv::ok;
}

qv::ECode XmlElementTransformer::transformIntoElementSet(const xml::XmlDocSPtr& doc, xmlNode* node,
                                                         const std::vector<xml::ElementId>& listed,
                                                         XmlBlob::Builder& blobBuilder,
                                                         SetPartial::Builder& setBuilder) {
    QV_TRY(checkInput(doc, node));
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            return QV_FAIL(qv::unexpected, nullptr);
        // Values go in by document order and are not compared, so two equal children give two
        // values.
        if (isOneOf(child, listed))
            setBuilder.mutable_values()->push_back(elementMember(doc, child, blobBuilder));
    }
    blobBuilder.reset_xmlElement();
    return qv::ok;
}

// Works in two passes: the first turns children into values and notes their indexes, the second
// translates node pairs into index ranges. The pairs must wait, since a pair can end in a later
// child than the one it starts in.
qv::ECode XmlElementTransformer::transformIntoElementSequence(
    const xml::XmlDocSPtr& doc, xmlNode* node, const std::vector<xml::ElementId>& excluded,
    const std::vector<std::pair<xmlNode*, xmlNode*>>& nodePairs, XmlBlob::Builder& blobBuilder,
    SequencePartial::Builder& sequenceBuilder) {
    QV_TRY(checkInput(doc, node));
    // The index in the sequence's values of each child that became a value.
    std::unordered_map<const xmlNode*, unsigned long> indexes;
    std::vector<BlobSPtr>& values = *sequenceBuilder.mutable_values();
    for (xmlNode* child = node->children; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            return QV_FAIL(qv::unexpected, nullptr);
        if (isOneOf(child, excluded))
            continue;
        // Noted before the push, when size() is still the index the child is about to take. If the
        // builder already held two values, the first child gets index 2, so ranges stay right for
        // a part-filled sequence.
        indexes.emplace(child, static_cast<unsigned long>(values.size()));
        values.push_back(elementMember(doc, child, blobBuilder));
    }
    const RangeManagerSPtr& manager = sequenceBuilder.build().rangeManager();
    // Without a manager the pairs are not read at all, so a last node outside the values raises no
    // failure then.
    if (manager) {
        // The index of the value holding the node: itself or its nearest ancestor that is one.
        auto holder = [&indexes](const xmlNode* start, unsigned long& index) {
            // Climbs by parent links: a node two levels below the child with index 4 is found on
            // the third look and gives 4. A null start, or a node inside an excluded child, runs
            // out of parents and gives false, leaving `index` unchanged.
            for (const xmlNode* n = start; n; n = n->parent) {
                const auto found = indexes.find(n);
                if (found != indexes.end()) {
                    index = found->second;
                    return true;
                }
            }
            return false;
        };
        for (const std::pair<xmlNode*, xmlNode*>& span : nodePairs) {
            unsigned long first = 0, last = 0;
            // The two ends are treated differently: an unheld start drops the pair, but once the
            // start is held, an unheld end fails the call.
            if (!holder(span.first, first))
                continue;
            if (!holder(span.second, last))
                return QV_FAIL(qv::null, nullptr);
            // With children A, B, C in an initially empty sequence, a pair from inside A to inside
            // C adds 0 to 2. Both indexes are equal when the pair lies within one value.
            QV_TRY(manager->addRange(first, last));
        }
    }
    blobBuilder.reset_xmlElement();
    return qv::ok;
}

qv::ECode XmlElementTransformer::transformIntoElementSequence(const xml::XmlDocSPtr& doc, xmlNode* node,
                                                              const std::vector<xml::ElementId>& excluded,
                                                              XmlBlob::Builder& blobBuilder,
                                                              SequencePartial::Builder& sequenceBuilder) {
    // The empty pair list means that no range is added, even when the sequence has a manager.
    QV_TRY(transformIntoElementSequence(doc, node, excluded, std::vector<std::pair<xmlNode*, xmlNode*>>(),
                                        blobBuilder, sequenceBuilder));
    return qv::ok;
}

// Moves through the items and the children side by side; a child is left behind only once an item
// matches it. For items optional a, required b, skipped c and children b, c: a is given up, b
// fills slot 1, c is consumed without a member, and the slots end as empty, b, empty. There is no
// backtracking: with optional a followed by required a, a single child a goes to the optional item
// and the required one fails.
qv::ECode XmlElementTransformer::explainSequenceAsGroup(const DescriptorSPtr& groupDescriptor,
                                                        const GroupSequenceItem* items, const std::size_t& count,
                                                        const ObjectPartial::ESourceId& source,
                                                        const xml::XmlElementSPtr& element,
                                                        const IObjectObserverSPtr& observer, ObjectSPtr& result) {
    if (!element || !element->node() || !element->doc())
        return QV_FAIL(qv::null, nullptr);
    // Item namespaces are looked up from the document root, not from `element`.
    xmlNode* root = xmlDocGetRootElement(element->doc().get());
    const BlobPartial::EProperties canonical = BlobPartial::default_properties();
    const BlobPartial::EProperties notCanonical(canonical.value() & ~BlobPartial::EProperties::canonical().value());
    // Starts with `count` empty slots, so items without a member need no further work and slot i
    // keeps belonging to item i, as packSequenceAsGroup expects.
    std::vector<ObjectSPtr> members(count);
    xmlNode* child = element->node()->children;
    for (std::size_t i = 0; i < count; ++i) {
        const GroupSequenceItem& item = items[i];
        if (!child) {
            if (item.presence == GroupSequenceItem::optional)
                continue;
            return QV_FAIL(qv::unexpected, qv::withDetails("did not find a required child of sequence (at end)",
                                                           {{"item->name", item.name.text()}})
                                               .c_str());
        }
        const xmlNs* ns = xml::XmlNode::searchNamespace(root, item.namespaceName);
        // Reached while a child is left, whatever the item's presence: an undeclared namespace
        // fails even for an optional item.
        if (!ns)
            return QV_FAIL(qv::null, nullptr);
        // Namespaces are compared by pointer, so the child must use the very declaration found
        // from the root; the same URI declared again lower down does not match. Text and comments
        // match no item and stay current until a required item or the leftover test fails.
        const bool match = child->type == XML_ELEMENT_NODE && child->ns == ns && nameOf(child->name) == item.name.text();
        if (!match) {
            // A skipped or optional item is given up; the child meets the next item.
            if (item.presence != GroupSequenceItem::required)
                continue;
            return QV_FAIL(qv::unexpected, qv::withDetails("did not find a required child of sequence",
                                                           {{"item->name", item.name.text()}})
                                               .c_str());
        }
        if (item.presence != GroupSequenceItem::skipped) {
            // A new builder per member, so no property or descriptor carries over from the item
            // before.
            XmlBlob::Builder builder;
            builder.set_source(source)
                .set_descriptor(item.descriptor)
                .set_properties(item.notCanonical == 1 ? notCanonical : canonical)
                .set_xmlElement(xml::XmlElementFactory::create(child, element->doc(), xml::XmlObject::borrowed));
            XmlBlobSPtr member;
            QV_TRY(builder.finalize(member));
            if (observer)
                QV_TRY(member->subscribe(observer));
            members[i] = member;
        }
        // Reached by matched children alone, skipped items included; the `continue` above keeps
        // the child in place for the next item.
        child = child->next;
    }
    // The items are used up, so a remaining node of whatever type is an error. Nothing has been
    // written to `result` yet.
    if (child) {
        return QV_FAIL(qv::unexpected,
                       qv::withDetails("found extra child of sequence", {{"child->name", nameOf(child->name)}}).c_str());
    }
    Group::Builder group;
    group.set_source(source).set_descriptor(groupDescriptor).set_values(members);
    result = group.finalize();
    return qv::ok;
}

// The input check comes before the predicate, so a missing value or one that is no XML blob fails
// even if the predicate would have turned it down. The predicate must hold a callable: calling an
// empty std::function throws.
qv::ECode XmlElementTransformer::reformElementSet(const std::vector<BlobSPtr>& values, xmlNode* parent,
                                                  XmlDocKeepAlive& keepAlive, const Predicate& predicate) {
    if (!parent)
        return QV_FAIL(qv::null, nullptr);
    for (const BlobSPtr& value : values) {
        XmlBlobSPtr blob;
        QV_TRY(asXmlBlob(value, false, blob));
        // Starts as false, so a predicate that succeeds without setting it leaves the value out.
        bool accept = false;
        QV_TRY(predicate(blob, accept));
        if (accept)
            QV_TRY(copyElement(blob, parent, keepAlive));
    }
    return qv::ok;
}

// Unpacks the set and leaves the test of `parent` to the vector overload.
qv::ECode XmlElementTransformer::reformElementSet(const SetSPtr& set, xmlNode* parent, XmlDocKeepAlive& keepAlive,
                                                  const Predicate& predicate) {
    if (!set)
        return QV_FAIL(qv::null, nullptr);
    QV_TRY(reformElementSet(set->values(), parent, keepAlive, predicate));
    return qv::ok;
}

qv::ECode XmlElementTransformer::reformElementDictionary(const DictionarySPtr& dictionary, xmlNode* parent,
                                                         XmlDocKeepAlive& keepAlive) {
    if (!dictionary || !parent)
        return QV_FAIL(qv::null, nullptr);
    for (const DictionaryPairSPtr& pair : dictionary->pairs()) {
        XmlBlobSPtr blob;
        // A null pair is passed on as an empty value, so it fails with the same message as a pair
        // without a value.
        QV_TRY(asXmlBlob(pair ? pair->value() : ObjectSPtr(), false, blob));
        QV_TRY(copyElement(blob, parent, keepAlive));
    }
    return qv::ok;
}

// The "@" keys play no part here; the source attribute itself is handed to the clone.
qv::ECode XmlElementTransformer::reformAttributeDictionary(const DictionarySPtr& dictionary, xmlNode* node,
                                                           XmlDocKeepAlive& keepAlive) {
    if (!dictionary || !node)
        return QV_FAIL(qv::null, nullptr);
    for (const DictionaryPairSPtr& pair : dictionary->pairs()) {
        XmlBlobSPtr blob;
        QV_TRY(asXmlBlob(pair ? pair->value() : ObjectSPtr(), true, blob));
        QV_TRY(xml::XmlAttribute::cloneAttribute(blob->xmlAttribute()->attribute(), node));
        // Follows the clone, as in copyElement, so the document of a failed copy is not recorded.
        keepAlive.insert(blob->xmlAttribute()->doc());
    }
    return qv::ok;
}

// Counterpart of explainSequenceAsGroup: slots holding empty, b, empty write b alone, so a child
// consumed by a skipped item does not come back from the group.
qv::ECode XmlElementTransformer::packSequenceAsGroup(const DescriptorSPtr&, const xml::NamespaceName&,
                                                     const xml::ElementName&, const GroupSequenceItem* items,
                                                     const std::size_t& count, const GroupSPtr& group,
                                                     const xml::XmlElementSPtr& element, XmlDocKeepAlive& keepAlive,
                                                     ObjectSPtr&) {
    if (!group || !element || !element->node())
        return QV_FAIL(qv::null, nullptr);
    // Guards the loop below, which uses one index for both the item table and the group's values.
    if (group->values().size() != count)
        return QV_FAIL(qv::impossible, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        const ObjectSPtr& member = group->values()[i];
        // An empty slot is fine for optional and skipped items. A filled slot is copied whatever
        // its item's presence.
        if (!member) {
            if (items[i].presence == GroupSequenceItem::required)
                return QV_FAIL(qv::impossible, nullptr);
            continue;
        }
        XmlBlobSPtr blob;
        QV_TRY(asXmlBlob(member, false, blob));
        QV_TRY(copyElement(blob, element->node(), keepAlive));
    }
    return qv::ok;
}

// Undoes the key made by transformIntoAttributeDictionaryByAttributeName: "@id" gives "id", and
// "@" alone gives an empty name. An empty key compares unequal to the prefix and fails; `name` is
// left untouched on failure.
qv::ECode XmlElementTransformer::removeAttributeNamePrefix(const std::string& key, std::string& name) {
    if (key.compare(0, gAttrNamePrefix.size(), gAttrNamePrefix) != 0)
        return QV_FAIL(qv::unexpected, nullptr);
    name = key.substr(gAttrNamePrefix.size());
    return qv::ok;
}

} // namespace orvek
