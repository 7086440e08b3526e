/*
 * Joins neighbouring text runs that differ only in their text, so that text split over several
 * runs ends up in one. combineRuns walks the tree under the root, joinable decides whether a node
 * and its next sibling may merge, and join moves the text together and frees one of the two. The
 * helpers that read a run's children rely on isSimpleTextRun having accepted it first.
 */
#include "open_xml/part/run_combining/paragraph_part-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/compare.h"
#include "core/xml/xml_element.h"

#include <libxml/tree.h>

#include <cstring>

namespace ooxml {

const xml::ElementName ParagraphPartMixin::xelem::r{"r"};
const xml::ElementName ParagraphPartMixin::xelem::rPr{"rPr"};
const xml::ElementName ParagraphPartMixin::xelem::t{"t"};

namespace {

bool named(xmlNode* node, const xml::ElementName& name) {
    return node->type == XML_ELEMENT_NODE && name.text() == reinterpret_cast<const char*>(node->name);
}

// The run properties of a simple text run, or null.
xmlNode* runProperties(xmlNode* run) {
    xmlNode* first = run->children;
    return named(first, ParagraphPartMixin::xelem::rPr) ? first : nullptr;
}

// The last child is the text element only because isSimpleTextRun allows nothing after it.
xmlNode* textElement(xmlNode* run) { return run->last; }

// The text of a text element: the content of its first child; null when it
// has none.
const xmlChar* textContentOf(xmlNode* t) { return t->children ? t->children->content : nullptr; }

bool hasText(xmlNode* t) { return t->children != nullptr; }

xmlAttr* spaceAttribute(xmlNode* t) { return xmlHasNsProp(t, xml::AttributeName::space, XML_XML_NAMESPACE); }

bool joinable(xmlNs* ns, xmlNode* x, xmlNode* y) {
    if (!ParagraphPartMixin::isSimpleTextRun(ns, x) || !ParagraphPartMixin::isSimpleTextRun(ns, y))
        return false;
    if (xml::Compare::compareElementAttributes(x, y, xml::Compare::runCombining) != 0)
        return false;
    // Properties must be absent from both runs or compare equal in both; a run with an empty rPr
    // does not join one without any.
    xmlNode* const xProperties = runProperties(x);
    xmlNode* const yProperties = runProperties(y);
    if (!xProperties || !yProperties)
        return !xProperties && !yProperties;
    return xml::Compare::compare(xProperties, yProperties, xml::Compare::runCombining) == 0;
}

void freeRun(xmlNode* run) {
    // xmlFreeNode does not detach the node, so without unlinking first the parent and siblings
    // would keep pointers to freed memory.
    xmlUnlinkNode(run);
    xmlFreeNode(run);
}

// Joins y into x or x into y; survivor is the run left in the tree.
qv::ECode join(xmlNode* x, xmlNode* y, xmlNode*& survivor) {
    xmlNode* const tX = textElement(x);
    xmlNode* const tY = textElement(y);
    xmlNode* s = x;
    xmlNode* d = y;
    std::string joined;
    if (hasText(tY) && hasText(tX)) {
        const xmlChar* const appended = textContentOf(tY);
        const int length = appended ? static_cast<int>(std::strlen(reinterpret_cast<const char*>(appended))) : 0;
        if (xmlTextConcat(tX->children, appended, length) != 0)
            return QV_FAIL(qv::systemError, nullptr);
    } else if (hasText(tY)) {
        // Only y has text, so y survives as it is and nothing needs copying. In the remaining
        // cases x survives.
        s = y;
        d = x;
    }
    if (const xmlChar* text = textContentOf(textElement(s)))
        joined = reinterpret_cast<const char*>(text);

    xmlNode* const tS = textElement(s);
    xmlNode* const tD = textElement(d);
    // Blanks matter only at the ends of the joined text: "Hello " and "world" give "Hello world",
    // whose blank is now inside, so xml:space can go.
    const bool blankAtEdge = !joined.empty() && (joined.front() == ' ' || joined.back() == ' ');
    if (!blankAtEdge) {
        if (xmlAttr* space = spaceAttribute(tS))
            xmlRemoveProp(space);
    } else if (!spaceAttribute(tS) && spaceAttribute(tD)) {
        // The text keeps its blanks in the element that preserves them.
        QV_TRY(xml::XmlElement::setTextContent(joined, tD));
        // The roles change with the text, so that the run freed below is the one without it.
        std::swap(s, d);
    }
    freeRun(d);
    survivor = s;
    return qv::ok;
}

} // namespace

bool ParagraphPartMixin::isSimpleTextRun(xmlNs* ns, xmlNode* node) {
    if (!ns || !node || node->type != XML_ELEMENT_NODE || node->ns != ns || !named(node, xelem::r))
        return false;
    xmlNode* taken = node->children;
    if (!taken || taken->ns != ns)
        return false;
    if (named(taken, xelem::rPr)) {
        taken = taken->next;
        if (!taken || taken->ns != ns)
            return false;
    }
    // Nothing may follow the text element, so a run with a second t or a break is left alone.
    return !taken->next && named(taken, xelem::t);
}

qv::ECode ParagraphPartMixin::combineRuns(xmlNs* ns, xmlNode* root) {
    // Without the vocabulary's namespace there is no run to join.
    if (!root || !ns)
        return qv::ok;
    xmlNode* node = root->children;
    while (node) {
        if (joinable(ns, node, node->next)) {
            // The survivor becomes the current node and is tried again with its new neighbour, so
            // three equal runs "a", "b", "c" collapse into "abc" before the walk moves on.
            QV_TRY(join(node, node->next, node));
            continue;
        }
        node = xml::XmlElement::nextDocElement(node, root);
    }
    return qv::ok;
}

} // namespace ooxml
