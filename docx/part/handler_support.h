#ifndef DOVETEL_DOCX_PART_HANDLER_SUPPORT_H
#define DOVETEL_DOCX_PART_HANDLER_SUPPORT_H

// What the part handlers share at the two ends of their work: reading the
// part to explain, and writing the packed output as the handler's part.

#include "core/error/qverror.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"

#include <libxml/tree.h>

namespace docx {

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
    if (relationships && !relationships->remapIndex().empty())
        QV_TRY(ooxml::RelationshipPartMixin::updateRelationshipIds(relationships->remapIndex(), root));
    return qv::ok;
}

// Namespaces declared on the root, the mc: attributes of the documents
// copied from, and the output as the handler's part. Hold the pack lock.
[[nodiscard]] inline qv::ECode finishPack(ooxml::PartBase& handler, xml::XmlDocSPtr& doc, xmlNode* root,
                                          const ooxml::MarkupCompatibilityPartMixin::DocSet& documents,
                                          orvek::ObjectSPtr& out) {
    QV_TRY(xml::XmlNode::promoteNamespaces(root));
    QV_TRY(ooxml::MarkupCompatibilityPartMixin::setMarkupCompatibilityAttrs(documents, doc));
    ooxml::PartSPtr part;
    QV_TRY(handler.packAsPart(doc, part));
    out = part;
    return qv::ok;
}

} // namespace docx

#endif
