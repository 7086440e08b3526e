/*
 * Joins DrawingML text runs by looking up the "a" namespace at a node and passing it to the
 * general run joining.
 */
#include "pptx/part/paragraph_part-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/xml_node.h"

namespace pptx {

const xml::NamespaceName ParagraphPartMixin::xns::a{"a"};

qv::ECode ParagraphPartMixin::combineRuns(xmlNode* node) {
    if (!node)
        return QV_FAIL(qv::null, "no node to combine runs in");
    // The lookup starts at the node and goes up through its ancestors.
    QV_TRY(ooxml::ParagraphPartMixin::combineRuns(xml::XmlNode::searchNamespace(node, xns::a), node));
    return qv::ok;
}

} // namespace pptx
