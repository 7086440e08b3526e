/*
 * Turns a part's XML tree into a single blob and a merged blob back into a part. The two on...
 * methods first compare descriptors, so that foreign objects are left to others; explain and pack
 * do the work. Relationship ids are rewritten while explaining, so pack can copy the element as it
 * is.
 */
#include "open_xml/part/common/whole_xml_part.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/object/xml_blob.h"

#include <libxml/tree.h>

namespace ooxml {

WholeXmlPart::WholeXmlPart(const orvek::DocumentSPtr& document, const PartPathSPtr& path,
                           const RelationshipPartSPtr& relationships, const orvek::DescriptorSPtr& descriptor,
                           const xml::NamespaceName& prefix, const xml::ElementName& root)
    : PartBase(document), path_(path), relationships_(relationships), descriptor_(descriptor) {
    setRootElement(prefix, xml::NamespaceHref::nil, root);
}

WholeXmlPart::~WholeXmlPart() = default;

qv::ECode WholeXmlPart::explain(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) {
    const PartSPtr part = viewAs<PartPartial>(in);
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlDocSPtr doc;
    QV_TRY(part->getXmlDoc(doc));
    xmlNode* root = xmlDocGetRootElement(doc.get());
    // The ids are rewritten in the document's own tree before the blob is made. The relationships
    // part must have been prepared by then: an empty remap means the ids are kept.
    if (relationships_ && !relationships_->remapIndex().empty())
        QV_TRY(RelationshipPartMixin::updateRelationshipIds(relationships_->remapIndex(), root));
    orvek::XmlBlob::Builder builder;
    // The element is borrowed from doc, not copied, so doc is handed over along with it.
    builder.set_source(source())
        .set_descriptor(descriptor_)
        .set_xmlElement(xml::XmlElementFactory::create(root, doc, xml::XmlObject::borrowed));
    QV_TRY(builder.finalize(out));
    return qv::ok;
}

qv::ECode WholeXmlPart::onExplainObject(const orvek::ObjectSPtr& in, orvek::ObjectSPtr&) {
    if (in && in->descriptor() == descriptor_)
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

qv::ECode WholeXmlPart::onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    if (!merged || merged->descriptor() != descriptor_)
        return qv::notInterested;
    QV_TRY(pack(merged, out));
    return qv::ok;
}

qv::ECode WholeXmlPart::pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    const orvek::XmlBlobSPtr blob = viewAs<orvek::XmlBlobPartial>(merged);
    xmlNode* element = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
    if (!element)
        return QV_FAIL(qv::null, nullptr);
    // The lock is held until the function returns, because the output document is in use up to and
    // including packAsPart.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc = getPackXmlDoc();
    if (!doc)
        return QV_FAIL(qv::null, nullptr);
    // The element is cloned, which leaves the merged blob intact for further use. Namespaces are
    // promoted afterwards, since that works on the new root.
    QV_TRY(xml::XmlDoc::cloneAsRootElement(element, doc));
    QV_TRY(xml::XmlNode::promoteNamespaces(xmlDocGetRootElement(doc.get())));
    PartSPtr part;
    QV_TRY(packAsPart(doc, part));
    out = part;
    return qv::ok;
}

} // namespace ooxml
