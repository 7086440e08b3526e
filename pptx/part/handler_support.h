#ifndef DOVETEL_PPTX_PART_HANDLER_SUPPORT_H
#define DOVETEL_PPTX_PART_HANDLER_SUPPORT_H

// What the presentation-level part handlers share: their descriptors per
// part path, reading the part to explain and writing the packed output.

#include "core/error/qverror.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/descriptor/descriptor_manager.h"

#include <libxml/tree.h>

#include <string>

namespace pptx {

// One descriptor per type and path from the merge's manager, so that the
// three inputs' handlers share it; the handler's own without a manager.
inline orvek::DescriptorSPtr partDescriptor(const orvek::DescriptorManagerSPtr& manager,
                                            const orvek::DescriptorPrefixSPtr& prefix,
                                            const orvek::DescriptorTypeSPtr& type, const std::string& path) {
    if (manager)
        return manager->getDescriptor(prefix, type, path);
    return orvek::DescriptorFactory::create(prefix->value() + " - " + type->value() + "@" + path);
}

// The part's parsed document and root, its relationship ids renumbered
// once its relationships are merged. qv::null for an object that is not a part.
[[nodiscard]] inline qv::ECode readPart(const orvek::ObjectSPtr& object,
                                        const ooxml::RelationshipPartSPtr& relationships, xml::XmlDocSPtr& doc,
                                        xmlNode*& root) {
    const ooxml::PartSPtr part = ooxml::viewAs<ooxml::PartPartial>(object);
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    QV_TRY(part->getXmlDoc(doc));
    root = xmlDocGetRootElement(doc.get());
    if (!root)
        return QV_FAIL(qv::null, nullptr);
    if (relationships && !relationships->remapIndex().empty())
        QV_TRY(ooxml::RelationshipPartMixin::updateRelationshipIds(relationships->remapIndex(), root));
    return qv::ok;
}

// Namespaces declared on the root, the mc: attributes of the documents
// copied from (when asked), and the output as the handler's part. Hold the
// pack lock.
[[nodiscard]] inline qv::ECode finishPack(ooxml::PartBase& handler, xml::XmlDocSPtr& doc, xmlNode* root,
                                          const ooxml::MarkupCompatibilityPartMixin::DocSet* documents,
                                          orvek::ObjectSPtr& out) {
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    if (documents)
        QV_TRY(ooxml::MarkupCompatibilityPartMixin::setMarkupCompatibilityAttrs(*documents, doc));
    ooxml::PartSPtr part;
    QV_TRY(handler.packAsPart(doc, part));
    out = part;
    return qv::ok;
}

} // namespace pptx

#endif
