/*
 * Provides the steps that part handlers go through around their own merge logic. Descriptors are
 * obtained for a part path and later tell a handler which objects are its own. Reading turns an
 * object into a parsed document and root with current relationship ids, children become a
 * dictionary of blobs, and packing settles the root's namespaces before wrapping the document as a
 * part. The functions keep no state between calls, and the fallible ones return at the first step
 * that fails.
 */
#include "open_xml/part/handler_support.h"

#include "core/xml/xml_node.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/xml_blob.h"
#include "orvek/xml/xml_element_transformer.h"

#include <libxml/tree.h>

namespace ooxml {

orvek::DescriptorSPtr partDescriptor(const orvek::DescriptorManagerSPtr& manager,
                                     const orvek::DescriptorPrefixSPtr& prefix,
                                     const orvek::DescriptorTypeSPtr& type, const std::string& path) {
    if (manager)
        return manager->getDescriptor(prefix, type, path);
    // Without a manager the text is assembled here: prefix "A", type "B" and path "/x.xml" give "A
    // - B@/x.xml". The path keeps parts of one kind apart.
    return orvek::DescriptorFactory::create(prefix->value() + " - " + type->value() + "@" + path);
}

void partDescriptors(const orvek::DescriptorManagerSPtr& manager, const orvek::DescriptorPrefixSPtr& prefix,
                     std::initializer_list<std::pair<const orvek::DescriptorTypeSPtr*, orvek::DescriptorSPtr*>> wanted,
                     const std::string& path) {
    // There is nothing to batch without a manager, so each slot is filled through the single form
    // and gets the same text it would give.
    if (!manager) {
        for (const auto& slot : wanted)
            *slot.second = partDescriptor(manager, prefix, *slot.first, path);
        return;
    }
    // Parallel arrays: the type at an index belongs to the slot at that index, so both must be
    // filled in the same order. The slots point at the caller's own variables, which receive the
    // results directly.
    std::vector<const orvek::DescriptorTypeSPtr*> types;
    std::vector<orvek::DescriptorSPtr*> slots;
    types.reserve(wanted.size());
    slots.reserve(wanted.size());
    for (const auto& slot : wanted) {
        types.push_back(slot.first);
        slots.push_back(slot.second);
    }
    manager->getDescriptors(prefix, types.data(), types.size(), path, slots.data());
}

bool hasDescriptor(const orvek::ObjectSPtr& object, std::initializer_list<const orvek::DescriptorSPtr*> descriptors) {
    // An object without a descriptor has to be ruled out first, as its null pointer would
    // otherwise equal a candidate slot that is still null.
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    if (!descriptor)
        return false;
    for (const orvek::DescriptorSPtr* candidate : descriptors) {
        // Compares pointers and not descriptor text, so the match relies on descriptors being
        // shared through the manager.
        if (descriptor == *candidate)
            return true;
    }
    return false;
}

// Both results are output parameters that belong together: root points into doc's tree and is
// valid only as long as the caller keeps doc.
qv::ECode readPart(const orvek::ObjectSPtr& object, const RelationshipPartSPtr& relationships, xml::XmlDocSPtr& doc,
                   xmlNode*& root) {
    const PartSPtr part = viewAs<PartPartial>(object);
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    QV_TRY(part->getXmlDoc(doc));
    root = xmlDocGetRootElement(doc.get());
    if (!root)
        return QV_FAIL(qv::null, "the part has no root element");
    // Relationships may be null, and an empty index means there is nothing to renumber. Otherwise
    // the ids are rewritten from the root down, so the caller sees the new ones.
    if (relationships && !relationships->remapIndex().empty())
        QV_TRY(RelationshipPartMixin::updateRelationshipIds(relationships->remapIndex(), root));
    return qv::ok;
}

qv::ECode explainChildrenByName(const orvek::ObjectPartial::ESourceId& source, const xml::XmlDocSPtr& doc,
                                xmlNode* parent, const orvek::DescriptorSPtr& dictionary,
                                const orvek::DescriptorSPtr& entry, const std::vector<xml::ElementId>& excluded,
                                const std::vector<xml::ElementId>& notCanonical, orvek::ObjectSPtr& out) {
    // The two builders carry the source and descriptor for the two levels: this one for the blob
    // of each child, the next for the dictionary that collects them. The output is assigned only
    // after the transformation succeeds.
    orvek::XmlBlob::Builder entries;
    entries.set_source(source).set_descriptor(entry);
    orvek::DictionaryPartial::Builder children;
    children.set_source(source).set_descriptor(dictionary);
    QV_TRY(orvek::XmlElementTransformer::transformIntoElementDictionaryByElementName(doc, parent, excluded,
                                                                                     notCanonical, entries, children));
    out = children.finalize();
    return qv::ok;
}

qv::ECode finishPack(PartBase& handler, xml::XmlDocSPtr& doc, xmlNode* root,
                     const std::set<xml::XmlDocSPtr>* documents, orvek::ObjectSPtr& out) {
    // Has to come before the mc: attributes, because those may list only prefixes that are in
    // scope on the root. Packing comes last, once the document has its final form.
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    if (documents)
        QV_TRY(MarkupCompatibilityPartMixin::setMarkupCompatibilityAttrs(*documents, doc));
    PartSPtr part;
    QV_TRY(handler.packAsPart(doc, part));
    out = part;
    return qv::ok;
}

// The content type is compared as a whole string. For the comment authors at "/a.xml" the message
// names "the comment authors (/a.xml)"; for a type without an entry it names "the part /a.xml".
std::string collidingPartMessage(const std::string& path, const std::string& contentType) {
    // What users call the parts of a package that merge whole.
    static const struct {
        const char* type;
        const char* words;
    } kinds[] = {
        {"application/vnd.openxmlformats-officedocument.presentationml.commentAuthors+xml", "the comment authors"},
        {"application/vnd.openxmlformats-officedocument.custom-properties+xml", "the custom document properties"},
    };
    std::string what = "the part " + path;
    for (const auto& kind : kinds) {
        if (contentType == kind.type)
            what = std::string(kind.words) + " (" + path + ")";
    }
    return "both legs changed " + what + " differently, and no merge rule exists for that part";
}

} // namespace ooxml
