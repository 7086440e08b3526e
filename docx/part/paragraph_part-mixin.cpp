/*
 * Removes rendered page breaks and joins runs below a root, and puts the children of a w:pPr into
 * schema order. The steps are independent static calls that change the tree in place; the joining
 * itself is left to the base mixin, given the w namespace found at the root.
 */
#include "docx/part/paragraph_part-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/part/w_names.h"

namespace docx {

const std::unordered_map<std::string, unsigned long>& pPrChildren() {
    // Built on the first call and shared afterwards. The position in this list is the sort order,
    // so a name must be inserted at its schema place, not appended.
    static const xml::Sort::IndexMap order = wnames::schemaOrder({
        "pStyle",      "keepNext",       "keepLines",    "pageBreakBefore", "framePr",      "widowControl",
        "numPr",       "suppressLineNumbers", "pBdr",    "shd",             "tabs",         "suppressAutoHyphens",
        "kinsoku",     "wordWrap",       "overflowPunct", "topLinePunct",   "autoSpaceDE",  "autoSpaceDN",
        "bidi",        "adjustRightInd", "snapToGrid",   "spacing",         "ind",          "contextualSpacing",
        "mirrorIndents", "suppressOverlap", "jc",        "textDirection",   "textAlignment", "textboxTightWrap",
        "outlineLvl",  "divId",          "cnfStyle",     "rPr",             "sectPr",       "pPrChange",
    });
    return order;
}

qv::ECode ParagraphPartMixin::cleanupLastRenderedPageBreak(xmlNode* root) {
    xmlNs* const w = xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::w));
    if (!w)
        return qv::ok;
    // Starting below the root means the root itself is never freed.
    xmlNode* node = root->children;
    while (node) {
        if (!wnames::is(node, w, xelem::lastRenderedPageBreak)) {
            node = xml::XmlElement::nextDocElement(node, root);
            continue;
        }
        // The successor is taken while the node is still linked, and it lies outside the node's
        // subtree, which xmlFreeNode releases too.
        xmlNode* const next = xml::XmlElement::nextNotChildElement(node, root);
        xmlUnlinkNode(node);
        xmlFreeNode(node);
        node = next;
    }
    return qv::ok;
}

qv::ECode ParagraphPartMixin::combineRuns(xmlNode* root) {
    QV_TRY(ooxml::ParagraphPartMixin::combineRuns(xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::w)),
                                                  root));
    return qv::ok;
}

qv::ECode ParagraphPartMixin::sortPPrChildren(xmlNode* pPr) {
    QV_TRY(wnames::sortChildren(pPr, xelem::pPr, pPrChildren()));
    return qv::ok;
}

} // namespace docx
