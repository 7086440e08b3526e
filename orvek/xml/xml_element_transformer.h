#ifndef DOVETEL_ORVEK_XML_XML_ELEMENT_TRANSFORMER_H
#define DOVETEL_ORVEK_XML_XML_ELEMENT_TRANSFORMER_H

// Turns one element of a parsed part into an engine container of XML blobs
// (a dictionary, set, sequence or group whose members wrap its children or
// attributes) and copies merged containers back into XML. Stateless: every
// call works on the document and builders the caller passes.
//
// The transformInto operations add members to the container builder after
// those it holds; each member is a copy of the blob under construction in
// `blobBuilder` (source, descriptor, properties set by the caller) with its
// own element or attribute, borrowed from `doc`, and no checksum. The
// caller sets the container's own fields and finalises it. On a failure the
// members added so far stay: callers drop both builders.
//
// The packing operations put into `keepAlive` the document of every element
// or attribute they copy; the caller keeps the set until the output has
// been written.

#include "core/error/object/error.h"
#include "core/xml/primitive/attribute_id.h"
#include "core/xml/primitive/element_id.h"
#include "core/xml/xml_fwd.h"
#include "orvek/object/dictionary-partial.h"
#include "orvek/object/sequence-partial.h"
#include "orvek/object/set-partial.h"
#include "orvek/object/xml_blob.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace xml {
typedef boost::shared_ptr<xmlDoc> XmlDocSPtr;
} // namespace xml

namespace orvek {

class Group;
typedef boost::shared_ptr<Group> GroupSPtr;

// What a by-attribute-value dictionary does with a key an earlier child made.
enum IgnoreDuplicates {
    skipDuplicates = 0,   // the later child is left out
    rejectDuplicates = 1, // the transform fails with qv::notUnique
};

// One row of the item table of a sequence-as-group element.
struct GroupSequenceItem {
    static const std::uint32_t skipped = 0;  // a matching child is consumed and gives no member
    static const std::uint32_t optional = 1; // the child may be missing
    static const std::uint32_t required = 2; // the child must be present

    std::uint32_t presence;
    std::uint32_t notCanonical; // 1: the member is made without the canonical property
    DescriptorSPtr descriptor;  // of the member (empty in skipped rows)
    xml::NamespaceName namespaceName;
    xml::ElementName name;
};

typedef std::set<xml::XmlDocSPtr> XmlDocKeepAlive;

class XmlElementTransformer {
public:
    // Decides whether a value is packed.
    typedef std::function<qv::ECode(const XmlBlobSPtr& blob, bool& accept)> Predicate;

    // Accepts every value.
    class ConfirmAllPredicate {
    public:
        qv::ECode operator()(const XmlBlobSPtr&, bool& accept) const {
            accept = true;
            return qv::ok;
        }
    };

    // Common failures: a null document or node is qv::null, a node of another
    // document qv::mismatch, a child that may not stand there qv::unexpected (no messages).

    // One entry per attribute, keyed "@" and its local name (qv::notUnique when two
    // attributes share a local name).
    [[nodiscard]] static qv::ECode transformIntoAttributeDictionaryByAttributeName(
        const xml::XmlDocSPtr& doc, xmlNode* node, XmlBlob::Builder& blobBuilder,
        DictionaryPartial::Builder& dictionaryBuilder);
    // One entry per child element that is not excluded, keyed by the prefix
    // (or the URI of a namespace without prefix), ":" and the local name, or
    // the local name alone without namespace; comments are passed over.
    // Children of `notCanonicalIds` are made without the canonical property.
    // A repeated key is qv::notUnique "settings key is not unique: key = ...".
    [[nodiscard]] static qv::ECode transformIntoElementDictionaryByElementName(
        const xml::XmlDocSPtr& doc, xmlNode* node, const std::vector<xml::ElementId>& excluded,
        const std::vector<xml::ElementId>& notCanonicalIds, XmlBlob::Builder& blobBuilder,
        DictionaryPartial::Builder& dictionaryBuilder);
    // One entry per listed child, keyed by the value of its key attribute
    // (qv::null when it has none); a repeated key is qv::notUnique.
    [[nodiscard]] static qv::ECode transformIntoElementDictionaryByAttributeValue(
        const xml::XmlDocSPtr& doc, xmlNode* node, const xml::AttributeId& keyAttribute,
        const std::vector<xml::ElementId>& listed, XmlBlob::Builder& blobBuilder,
        DictionaryPartial::Builder& dictionaryBuilder);
    // The same, but a repeated key leaves the later child out.
    [[nodiscard]] static qv::ECode transformIntoElementDictionaryByAttributeValueIgnoreDuplicates(
        const xml::XmlDocSPtr& doc, xmlNode* node, const xml::AttributeId& keyAttribute,
        const std::vector<xml::ElementId>& listed, XmlBlob::Builder& blobBuilder,
        DictionaryPartial::Builder& dictionaryBuilder);
    // One value per listed child.
    [[nodiscard]] static qv::ECode transformIntoElementSet(const xml::XmlDocSPtr& doc, xmlNode* node,
                                                           const std::vector<xml::ElementId>& listed,
                                                           XmlBlob::Builder& blobBuilder,
                                                           SetPartial::Builder& setBuilder);
    // One value per child element that is not excluded. When the sequence
    // under construction has a range manager, each (first node, last node)
    // pair adds the range from the value holding the first node to the one
    // holding the last node (a node holds itself and its descendants): a
    // first node in no value passes the pair over, a last node in no value
    // is qv::null.
    [[nodiscard]] static qv::ECode transformIntoElementSequence(
        const xml::XmlDocSPtr& doc, xmlNode* node, const std::vector<xml::ElementId>& excluded,
        const std::vector<std::pair<xmlNode*, xmlNode*>>& nodePairs, XmlBlob::Builder& blobBuilder,
        SequencePartial::Builder& sequenceBuilder);
    [[nodiscard]] static qv::ECode transformIntoElementSequence(const xml::XmlDocSPtr& doc, xmlNode* node,
                                                                const std::vector<xml::ElementId>& excluded,
                                                                XmlBlob::Builder& blobBuilder,
                                                                SequencePartial::Builder& sequenceBuilder);

    // Matches the children of `element`, of every node type, against the
    // item table in one greedy pass and puts into `result` a group with one
    // member slot per item (empty for a skipped or missing optional item).
    // Members are finalised XML blobs with their checksum, subscribed by
    // `observer` when one is given. A missing required child, or one left
    // over, is qv::unexpected with a message naming it; an item prefix not declared at
    // the root is qv::null. `result` is set on success only.
    [[nodiscard]] static qv::ECode explainSequenceAsGroup(const DescriptorSPtr& groupDescriptor,
                                                          const GroupSequenceItem* items, const std::size_t& count,
                                                          const ObjectPartial::ESourceId& source,
                                                          const xml::XmlElementSPtr& element,
                                                          const IObjectObserverSPtr& observer, ObjectSPtr& result);

    // Packing. The values, entries and members must be XML blobs (another
    // object is qv::unexpected). A null container, parent or node is qv::null; a failing
    // copy passes up, the copies made before it stay.

    // Copies the element of every value the predicate accepts, in order, as
    // the last child of `parent`.
    [[nodiscard]] static qv::ECode reformElementSet(const std::vector<BlobSPtr>& values, xmlNode* parent,
                                                    XmlDocKeepAlive& keepAlive, const Predicate& predicate);
    [[nodiscard]] static qv::ECode reformElementSet(const SetSPtr& set, xmlNode* parent, XmlDocKeepAlive& keepAlive,
                                                    const Predicate& predicate);
    // Copies the element of every entry's value, in entry order; keys are not read.
    [[nodiscard]] static qv::ECode reformElementDictionary(const DictionarySPtr& dictionary, xmlNode* parent,
                                                           XmlDocKeepAlive& keepAlive);
    // Copies the attribute of every entry's value onto `node`.
    [[nodiscard]] static qv::ECode reformAttributeDictionary(const DictionarySPtr& dictionary, xmlNode* node,
                                                             XmlDocKeepAlive& keepAlive);
    // Copies the group's members, in item order, as children of `element`
    // (the caller made it). A member count other than `count`, or an empty
    // slot of a required item, is qv::impossible. The descriptor, names and `result`
    // are not used.
    [[nodiscard]] static qv::ECode packSequenceAsGroup(const DescriptorSPtr& groupDescriptor,
                                                       const xml::NamespaceName& namespaceName,
                                                       const xml::ElementName& name, const GroupSequenceItem* items,
                                                       const std::size_t& count, const GroupSPtr& group,
                                                       const xml::XmlElementSPtr& element, XmlDocKeepAlive& keepAlive,
                                                       ObjectSPtr& result);

    // `name` is the key without its leading "@"; qv::unexpected for a key without it.
    [[nodiscard]] static qv::ECode removeAttributeNamePrefix(const std::string& key, std::string& name);
};

} // namespace orvek

#endif
