/*
 * Rewrites a word-processing tree in place so that its tracked changes read as accepted, tests a
 * tree for remaining marks, and strips revision save ids. acceptAllChanges looks up the
 * namespaces, fills one Accept record and passes it to acceptWalk, which goes through the tree in
 * document order. At each "w" element a handler may edit the tree and pick the node where the walk
 * goes on. Moved-away ranges are only recorded during the walk; they are taken out after it, and
 * the paragraph joins they call for come last. checkForTrackChanges and cleanUpRsids are separate
 * passes that need no Accept record.
 */
#include "docx/part/revision_part-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "core/xml/xml_node_free_bucket.h"
#include "docx/part/field_part-mixin.h"
#include "docx/part/w_names.h"
#include "orvek/system/global_memory_manager.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

namespace docx {

using wnames::bad;
using wnames::is;
using wnames::isNamed;

// cleanUpRsid compares whole names against this table, but only after testing for the prefix
// "rsid", so an entry without that prefix would never match.
const char* const RevisionPartMixin::rsidAttributes[7] = {"rsidTr", "rsidSect", "rsidRDefault", "rsidR",
                                                          "rsidRPr", "rsidDel",  "rsidP"};

// For cellIns only the mark goes and the cell around it stays. The "Change" elements hold earlier
// properties, so dropping them leaves the current ones in force. acceptDeletedParagraph also uses
// this set to tell whether a paragraph has anything left to keep.
const NameSet& trackChangeRemoveElements() {
    static const NameSet names = {
        "customXmlInsRangeEnd", "customXmlInsRangeStart", "customXmlMoveToRangeEnd", "customXmlMoveToRangeStart",
        "cellIns",              "delText",                "delInstrText",            "moveFrom",
        "moveToRangeEnd",       "moveToRangeStart",       "numberingChange",         "pPrChange",
        "rPrChange",            "sectPrChange",           "tblGridChange",           "tblPrChange",
        "tblPrExChange",        "tcPrChange",             "trPrChange",
    };
    return names;
}

// Dropping only the tag keeps inserted text, and moved text at its destination.
const NameSet& trackChangeCollapseElements() {
    static const NameSet names = {"ins", "moveTo"};
    return names;
}

// Built from the two sets above plus the names that acceptElement or its helpers treat case by
// case, so a name added to either set is checked for as well. Range ends are listed beside their
// starts, so a stray end counts as a tracked change too.
const NameSet& RevisionPartMixin::trackChangeCheckElements() {
    static const NameSet names = [] {
        NameSet all = trackChangeRemoveElements();
        all.insert(trackChangeCollapseElements().begin(), trackChangeCollapseElements().end());
        all.insert({"cellDel", "cellMerge", "del", "customXmlDelRangeStart", "customXmlDelRangeEnd",
                    "customXmlMoveFromRangeStart", "customXmlMoveFromRangeEnd", "moveFromRangeStart",
                    "moveFromRangeEnd"});
        return all;
    }();
    return names;
}

bool RevisionPartMixin::nodeCanHaveRevisionInfo(const std::string& name) {
    return name == "p" || name == "tbl" || name == "sdt" || name == "_afterSeparate" || name == "_beforeEnd";
}

namespace {

typedef xml::XmlNodeFreeBucketSPtr Bucket;

// Compares the local name only. A caller that must be sure of the "w" namespace tests it first, as
// acceptWalk does before acceptElement.
bool inSet(const NameSet& names, const xmlNode* node) {
    return wnames::isElement(node) && names.count(reinterpret_cast<const char*>(node->name)) != 0;
}

// The next element sibling, or null.
xmlNode* nextElement(xmlNode* node) {
    for (xmlNode* next = node->next; next; next = next->next)
        if (wnames::isElement(next))
            return next;
    return nullptr;
}

// The counterpart of nextElement: text and comments are passed over, and null means that no
// element comes before.
xmlNode* previousElement(xmlNode* node) {
    for (xmlNode* previous = node->prev; previous; previous = previous->prev)
        if (wnames::isElement(previous))
            return previous;
    return nullptr;
}

// A missing attribute gives an empty string; building a std::string from a null pointer would be
// undefined.
std::string valueText(const xmlChar* value) { return value ? reinterpret_cast<const char*>(value) : std::string(); }

// The state of one accept over a subtree.
struct Accept {
    // The limit of the walk. Its descendants are examined, the root itself is not.
    xmlNode* root;
    xmlNs* w;
    // Null when no math namespace is in scope; the fraction case is then passed over.
    xmlNs* m;
    Bucket bucket;
    // Nodes of moved-away ranges, both range marks included. A set, so overlapping ranges record a
    // node once.
    std::set<xmlNode*> moved;
    // Parents of range starts whose end lies under another parent, in the order the walk met them.
    // An entry becomes null when that parent is itself moved away.
    std::vector<xmlNode*> joins;
};

// Joins a paragraph with the paragraph or block content control after it;
// the joined paragraph takes the properties of what followed.
qv::ECode mergeNodes(Accept& accept, xmlNode* first, xmlNode* second) {
    if (!isNamed(first, "p") || !(isNamed(second, "p") || isNamed(second, "sdt")))
        return QV_FAIL(qv::unexpected, "can only merge p + p or p + sdt nodes");
    // The properties that the joined paragraph will get. While set aside in the paragraph case
    // they belong to no tree, and they go back in only after the old ones of first are gone.
    xmlNode* aside = nullptr;
    if (isNamed(second, "p")) {
        // The next sibling is read before the unlink, which clears the child's links. The child is
        // not touched after a successful add either, since the library may merge a text into the
        // one before it and free it.
        for (xmlNode* child = second->children; child;) {
            xmlNode* const next = child->next;
            xmlUnlinkNode(child);
            if (isNamed(child, "pPr")) {
                // With several w:pPr the last one wins.
                if (aside)
                    accept.bucket->insert(aside);
                aside = child;
            } else if (!xmlAddChild(first, child)) {
                xmlFreeNode(child);
                return QV_FAIL(qv::null, nullptr);
            }
            child = next;
        }
        accept.bucket->insert(second);
        // This join has used up the deleted mark. With the attribute left in place, the walk would
        // treat the joined paragraph as deleted when it comes back to it.
        if (xmlAttr* rsidDel = wnames::attributeNode(first, accept.w, "rsidDel"))
            xmlRemoveProp(rsidDel);
    } else {
        // The first w:pPr in document order supplies the properties. The loop has to stop there,
        // because an unlinked node no longer leads to the rest of the content control.
        for (xmlNode* node = second->children; node; node = xml::XmlElement::nextDocElement(node, second)) {
            if (isNamed(node, "pPr")) {
                aside = node;
                xmlUnlinkNode(aside);
                break;
            }
        }
        QV_TRY(FieldPartMixin::convertSdtToRunLevel(second, accept.bucket));
        xmlUnlinkNode(second);
        if (!xmlAddChild(first, second))
            return QV_FAIL(qv::null, nullptr);
    }
    // The old properties go even when nothing was set aside: a paragraph joined with one that has
    // no w:pPr ends up without any.
    for (xmlNode* child = first->children; child;) {
        xmlNode* const next = child->next;
        if (isNamed(child, "pPr"))
            accept.bucket->insert(child);
        child = next;
    }
    // A w:pPr has to be the first child of its paragraph.
    if (aside && !xml::XmlNode::addFirstChild(first, aside)) {
        xmlFreeNode(aside);
        return QV_FAIL(qv::null, nullptr);
    }
    return qv::ok;
}

// A w:del in m:ctrlPr of m:fPr of m:f removes the whole fraction.
bool maybeRemoveDeletedMathChar(Accept& accept, xmlNode* del, xmlNode*& next) {
    if (!accept.m)
        return false;
    xmlNode* const ctrlPr = del->parent;
    // Tested from the inside out, so that a grandparent is read only once the levels below it have
    // matched.
    if (!is(ctrlPr, accept.m, "ctrlPr") || !is(ctrlPr->parent, accept.m, "fPr") ||
        !is(ctrlPr->parent->parent, accept.m, "f"))
        return false;
    xmlNode* const fraction = ctrlPr->parent->parent;
    // The successor is found from the fraction's place in the tree, so it is read before the
    // removal, and it lies outside the fraction.
    next = xml::XmlElement::nextNotChildElement(fraction, accept.root);
    accept.bucket->insert(fraction);
    return true;
}

// A w:del in w:trPr removes the row.
bool maybeRemoveDeletedTableRow(Accept& accept, xmlNode* del, xmlNode*& next) {
    xmlNode* const trPr = del->parent;
    if (!is(trPr, accept.w, "trPr") || !is(trPr->parent, accept.w, "tr"))
        return false;
    next = xml::XmlElement::nextNotChildElement(trPr->parent, accept.root);
    accept.bucket->insert(trPr->parent);
    return true;
}

// A w:del in w:rPr of w:pPr (a deleted paragraph mark) joins the paragraph
// with the next one, which is then examined again from the start.
qv::ECode maybeRemoveDeletedParagraphMark(Accept& accept, xmlNode* del, xmlNode*& next, bool& removed) {
    xmlNode* const rPr = del->parent;
    // A w:del anywhere else is no paragraph mark: removed stays false and acceptElement drops the
    // element with its content.
    if (!is(rPr, accept.w, "rPr") || !is(rPr->parent, accept.w, "pPr") || !is(rPr->parent->parent, accept.w, "p"))
        return qv::ok;
    xmlNode* const paragraph = rPr->parent->parent;
    xmlNode* const following = nextElement(paragraph);
    if (!following) {
        // The last paragraph of its story (a deleted note's, say) has no
        // mark to give up: only the deletion mark goes.
        next = xml::XmlElement::nextNotChildElement(del, accept.root);
        accept.bucket->insert(del);
        removed = true;
        return qv::ok;
    }
    accept.bucket->insert(del);
    QV_TRY(mergeNodes(accept, paragraph, following));
    // The joined paragraph now has the properties of the following one, which may carry a deleted
    // mark too. With the marks of paragraphs 1 and 2 deleted and that of 3 kept, the first join
    // brings in 2 and its w:del, and the second visit then joins 3.
    next = paragraph;
    removed = true;
    return qv::ok;
}

// A cell marked deleted goes; the cell before it spans one more column.
qv::ECode maybeRemoveDeletedTableCell(Accept& accept, xmlNode* tc, xmlNode*& next) {
    // Decided at the cell, before the walk gets to the w:cellDel inside it, which has no handler
    // of its own.
    xmlNode* const tcPr = wnames::child(tc, accept.w, "tcPr");
    if (!tcPr || !wnames::child(tcPr, accept.w, "cellDel"))
        return qv::ok;
    xmlNode* const previous = previousElement(tc);
    if (!is(previous, accept.w, "tc"))
        return QV_FAIL(qv::unexpected, "a deleted table cell must not be the first in a row");
    xmlNode* const previousTcPr = xml::XmlNode::getOrAddNamedChild(previous, bad("tcPr"), accept.w, xml::XmlNode::first);
    xmlNode* const gridSpan =
        previousTcPr ? xml::XmlNode::getOrAddNamedChild(previousTcPr, bad("gridSpan"), accept.w, xml::XmlNode::first)
                     : nullptr;
    if (!gridSpan)
        return QV_FAIL(qv::null, "no gridSpan for the previous cell");
    // A w:gridSpan just added has no value and counts as 1, so the first deleted cell makes it 2.
    // A second deleted cell right after finds the same previous cell, as the first has already
    // gone, and makes it 3.
    unsigned long span = 1;
    if (const xmlChar* value = wnames::attribute(gridSpan, accept.w, RevisionPartMixin::xattr::val)) {
        const std::string digits = valueText(value);
        // At most nine digits, so that std::stoul cannot throw and the sum still fits a 32-bit
        // unsigned long.
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
            return QV_FAIL(qv::unexpected, qv::withDetails("gridSpan is not a column count", {{"w:val", digits}}).c_str());
        span = std::stoul(digits);
    }
    if (!xmlSetNsProp(gridSpan, accept.w, bad(RevisionPartMixin::xattr::val), bad(std::to_string(span + 1).c_str())))
        return QV_FAIL(qv::null, "couldn't set val attr");
    next = xml::XmlElement::nextNotChildElement(tc, accept.root);
    accept.bucket->insert(tc);
    return qv::ok;
}

// An accepted vertical merge of cells is an ordinary one.
qv::ECode changeCellMerge(xmlNode* cellMerge, xmlNs* w) {
    const xmlChar* const value = wnames::attribute(cellMerge, w, RevisionPartMixin::xattr::vMerge);
    if (!value)
        return QV_FAIL(qv::unexpected, "cellMerge node does not have a vMerge attribute");
    // The new value is chosen before the attributes go, because value points into one of them.
    // "rest" becomes "restart" and "cont" becomes "continue".
    const char* mapped = nullptr;
    if (xmlStrEqual(value, bad(RevisionPartMixin::xval::rest)))
        mapped = RevisionPartMixin::xval::restart;
    else if (xmlStrEqual(value, bad(RevisionPartMixin::xval::cont)))
        mapped = RevisionPartMixin::xval::_continue;
    else
        return QV_FAIL(qv::unexpected, "unknown vMerge type for cellMerge");
    while (cellMerge->properties)
        if (xmlRemoveProp(cellMerge->properties) != 0)
            return QV_FAIL(qv::impossible, nullptr);
    // Renaming keeps the element in its place, and the new name is not among those
    // checkForTrackChanges looks for.
    xmlNodeSetName(cellMerge, bad("vMerge"));
    if (!xmlSetNsProp(cellMerge, w, bad(RevisionPartMixin::xattr::val), bad(mapped)))
        return QV_FAIL(qv::null, "couldn't set val attr");
    return qv::ok;
}

// The tags of a deleted custom XML element: start S, element X, end E as
// siblings, and inside X the end of S, the content Y and the start of E.
// Y takes the place of the three.
qv::ECode removeXmlDelRange(Accept& accept, xmlNode* start, const char* endName, xmlNode*& next) {
    xmlNode* end = start;
    while (end && !isNamed(end, endName))
        end = end->next;
    if (!end)
        return QV_FAIL(qv::unexpected, nullptr);
    const xmlChar* const startId = wnames::attribute(start, accept.w, RevisionPartMixin::xattr::id);
    const xmlChar* const endId = wnames::attribute(end, accept.w, RevisionPartMixin::xattr::id);
    if (!startId || !endId)
        return QV_FAIL(qv::null, nullptr);
    xmlNode* innerEnd = nullptr;
    xmlNode* innerStart = nullptr;
    // The ids pair the tags crosswise. With id 1 on start and id 2 on end, the inner end carries 1
    // and the inner start carries 2. A second match for either is ambiguous and fails.
    for (xmlNode* node = start; node; node = xml::XmlElement::nextDocElement(node, start->parent)) {
        const xmlChar* const id = wnames::attribute(node, accept.w, RevisionPartMixin::xattr::id);
        if (!id)
            continue;
        xmlNode** found = nullptr;
        if (isNamed(node, endName) && xmlStrEqual(id, startId))
            found = &innerEnd;
        else if (xmlStrEqual(node->name, start->name) && xmlStrEqual(id, endId) && node != start)
            found = &innerStart;
        if (!found)
            continue;
        if (*found)
            return QV_FAIL(qv::unexpected, nullptr);
        *found = node;
    }
    if (!innerEnd || !innerStart)
        return QV_FAIL(qv::null, nullptr);
    // The shape is checked strictly: one node between the outer tags and one between the inner
    // tags, where even a whitespace text counts as a node.
    xmlNode* const element = start->next;
    xmlNode* const content = innerEnd->next;
    if (!element || element->next != end || !content || content->next != innerStart)
        return QV_FAIL(qv::unexpected, nullptr);
    // The content must leave the element before that goes into the bucket, or it would be dropped
    // along with it. The walk then goes on at the content, so changes inside it are accepted too.
    xmlUnlinkNode(content);
    xmlNode* const placed = xmlAddPrevSibling(start, content);
    if (!placed) {
        xmlFreeNode(content);
        return QV_FAIL(qv::null, nullptr);
    }
    accept.bucket->insert(start);
    accept.bucket->insert(element);
    accept.bucket->insert(end);
    next = placed;
    return qv::ok;
}

// Records every node from a move-source start to its end; a range that
// leaves its paragraph joins that paragraph with what follows afterwards.
qv::ECode findSubtreesInMoveFromRange(Accept& accept, xmlNode* start, const char* endName) {
    const xmlChar* const startId = wnames::attribute(start, start->ns, RevisionPartMixin::xattr::id);
    if (!startId)
        return QV_FAIL(qv::null, nullptr);
    // The search runs to the end of the document's root element, not just of the accepted subtree.
    xmlNode* const top = xmlDocGetRootElement(start->doc);
    for (xmlNode* node = start; node; node = xml::XmlElement::nextDocElement(node, top)) {
        // Recorded before the test for the end, so that both range marks are taken out with what
        // lies between them.
        accept.moved.insert(node);
        if (node == start || !is(node, start->ns, endName))
            continue;
        const xmlChar* const id = wnames::attribute(node, start->ns, RevisionPartMixin::xattr::id);
        if (!id)
            return QV_FAIL(qv::null, nullptr);
        if (!xmlStrEqual(id, startId))
            continue;
        // A start in one paragraph and an end in another means the break between them moved as
        // well. With both in the same paragraph there is nothing to join.
        if (node->parent != start->parent)
            accept.joins.push_back(start->parent);
        return qv::ok;
    }
    return QV_FAIL(qv::unexpected, "no matching MoveFromRangeEnd for a MoveFromRangeStart");
}

// Puts the element's children in its place; the walk goes on at the first.
// A text child may be merged into a text before it: the walk goes on at
// the node the library answers.
qv::ECode collapseTrackChangeNode(Accept& accept, xmlNode* node, xmlNode*& next) {
    xmlNode* first = nullptr;
    // Each first child in turn goes directly before the node, which keeps the order: children a, b
    // come out as a, b.
    while (xmlNode* child = node->children) {
        xmlUnlinkNode(child);
        xmlNode* const placed = xmlAddPrevSibling(node, child);
        if (!placed) {
            xmlFreeNode(child);
            return QV_FAIL(qv::null, nullptr);
        }
        if (!first)
            first = placed;
    }
    accept.bucket->insert(node);
    // An empty element leaves next as the walk set it, which is already past this node.
    if (first)
        next = first;
    return qv::ok;
}

// The steps taken at one "w" element; next is where the walk goes on.
qv::ECode acceptElement(Accept& accept, xmlNode* node, xmlNode*& next, bool& skipParagraphCheck) {
    if (inSet(trackChangeRemoveElements(), node)) {
        next = xml::XmlElement::nextNotChildElement(node, accept.root);
        accept.bucket->insert(node);
    } else if (isNamed(node, "del")) {
        // What a w:del removes depends on its parents: a fraction, a table row, a paragraph mark
        // or, failing these, just its own content. The first case that applies has already set
        // next.
        bool removed = maybeRemoveDeletedMathChar(accept, node, next) || maybeRemoveDeletedTableRow(accept, node, next);
        if (!removed)
            QV_TRY(maybeRemoveDeletedParagraphMark(accept, node, next, removed));
        if (!removed) {
            next = xml::XmlElement::nextNotChildElement(node, accept.root);
            accept.bucket->insert(node);
        }
    } else if (isNamed(node, "customXmlDelRangeStart")) {
        QV_TRY(removeXmlDelRange(accept, node, "customXmlDelRangeEnd", next));
        skipParagraphCheck = true;
    } else if (isNamed(node, "customXmlMoveFromRangeStart")) {
        // next is left alone, so the walk still passes through the range; its nodes are taken out
        // once the walk is over.
        QV_TRY(findSubtreesInMoveFromRange(accept, node, "customXmlMoveFromRangeEnd"));
    } else if (isNamed(node, "moveFromRangeStart")) {
        QV_TRY(findSubtreesInMoveFromRange(accept, node, "moveFromRangeEnd"));
    } else if (inSet(trackChangeCollapseElements(), node)) {
        QV_TRY(collapseTrackChangeNode(accept, node, next));
    } else if (isNamed(node, "tc")) {
        QV_TRY(maybeRemoveDeletedTableCell(accept, node, next));
    } else if (isNamed(node, "cellMerge")) {
        QV_TRY(changeCellMerge(node, accept.w));
    }
    return qv::ok;
}

// A paragraph whose mark was deleted: dropped when nothing but removed
// markup is left in it, else joined with the paragraphs after it.
qv::ECode acceptDeletedParagraph(Accept& accept, xmlNode* paragraph, xmlNode*& next) {
    // Runs before the children are visited, so their removable markup is still there to be tested.
    // A paragraph without children is dropped as well, while one with a w:pPr counts as having
    // content.
    bool onlyRemoved = true;
    for (xmlNode* child = paragraph->children; child && onlyRemoved; child = child->next)
        onlyRemoved = inSet(trackChangeRemoveElements(), child);
    if (onlyRemoved) {
        next = xml::XmlElement::nextNotChildElement(paragraph, accept.root);
        accept.bucket->insert(paragraph);
        return qv::ok;
    }
    while (xmlNode* following = nextElement(paragraph)) {
        // Tells whether the joining goes on after this paragraph. If the first two of three carry
        // rsidDel, all three become one and the loop stops at the third, whose mark stays.
        const bool alsoDeleted = wnames::attribute(following, accept.w, "rsidDel") != nullptr;
        if (!isNamed(following, "p"))
            break;
        QV_TRY(mergeNodes(accept, paragraph, following));
        if (!alsoDeleted)
            break;
    }
    // Goes on inside the paragraph rather than at it: with no paragraph after it, rsidDel is still
    // there, and a return to the same node would never end.
    next = paragraph->children ? paragraph->children : xml::XmlElement::nextNotChildElement(paragraph, accept.root);
    return qv::ok;
}

qv::ECode acceptWalk(Accept& accept) {
    xmlNode* node = accept.root->children;
    while (node) {
        // The default successor, read before any handler can detach the node. A handler that
        // removes the node, or wants another look at one, replaces it.
        xmlNode* next = xml::XmlElement::nextDocElement(node, accept.root);
        bool skipParagraphCheck = false;
        if (wnames::inNamespace(node, accept.w))
            QV_TRY(acceptElement(accept, node, next, skipParagraphCheck));
        if (!skipParagraphCheck && node->parent && is(node, accept.w, "p") &&
            wnames::attribute(node, accept.w, "rsidDel"))
            QV_TRY(acceptDeletedParagraph(accept, node, next));
        node = next;
    }
    // Moved-away content goes last, with the joins its ranges asked for.
    for (xmlNode*& entry : accept.joins)
        if (xml::XmlNode::nodeInSubtrees(entry, accept.moved))
            entry = nullptr;
    // Only the top node of each recorded subtree is taken out; its descendants go with it.
    for (xmlNode* node : accept.moved) {
        bool outermost = true;
        for (xmlNode* up = node->parent; up && outermost; up = up->parent)
            outermost = accept.moved.count(up) == 0;
        if (outermost)
            accept.bucket->insert(node);
    }
    // Last join first. If paragraph 1 is to join 2 and 2 is to join 3, then 2 takes in 3 before 1
    // takes in both; the other way round, 2 would be out of the tree before its own join.
    for (auto entry = accept.joins.rbegin(); entry != accept.joins.rend(); ++entry)
        if (*entry)
            if (xmlNode* following = nextElement(*entry))
                QV_TRY(mergeNodes(accept, *entry, following));
    return qv::ok;
}

} // namespace

// The tree is edited in place, so after a failure the changes made up to that point remain.
qv::ECode RevisionPartMixin::acceptAllChanges(const xml::XmlDocSPtr& doc, xmlNode* root) {
    if (!root)
        return QV_FAIL(qv::null, "no root to accept the changes in");
    Accept accept;
    accept.root = root;
    accept.w = xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::w));
    if (!accept.w)
        return qv::ok;
    accept.m = xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::m));
    // Removed nodes stay valid until the end of the call, and are freed
    // together afterwards.
    accept.bucket = xml::XmlNodeFreeBucket::create(doc, orvek::gMemoryManager);
    QV_TRY(acceptWalk(accept));
    return qv::ok;
}

// Stops at the first mark found. A null root or one without the "w" namespace passes, and root
// itself is not tested.
qv::ECode RevisionPartMixin::checkForTrackChanges(xmlNode* root, bool accepted) {
    xmlNs* const w = root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::w)) : nullptr;
    if (!w)
        return qv::ok;
    for (xmlNode* node = root->children; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (!wnames::inNamespace(node, w) || !inSet(trackChangeCheckElements(), node))
            continue;
        if (accepted)
            return QV_FAIL(qv::unexpected,
                           "One or more files being merged contain track changes after we auto-accepted them.");
        return QV_FAIL(qv::reject, "One or more files being merged contain track changes.");
    }
    return qv::ok;
}

qv::ECode RevisionPartMixin::cleanUpRsids(xmlNode* root) {
    xmlNs* const w = root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::w)) : nullptr;
    if (!w)
        return qv::ok;
    xmlNode* node = root;
    while (node) {
        // The cleaning call comes first in the condition, so root loses its attributes too, though
        // it is never removed itself.
        if (cleanUpRsid(node, w) && node != root) {
            xmlNode* const next = xml::XmlElement::nextNotChildElement(node, root);
            xmlUnlinkNode(node);
            xmlFreeNode(node);
            node = next;
            continue;
        }
        node = xml::XmlElement::nextDocElement(node, root);
    }
    return qv::ok;
}

bool RevisionPartMixin::cleanUpRsid(xmlNode* node, const xmlNs* w) {
    if (!wnames::isElement(node))
        return false;
    // One look at each attribute: all the save ids start with "rsid".
    xmlAttr* attribute = node->properties;
    while (attribute) {
        // Read before the removal, which frees the attribute.
        xmlAttr* const next = attribute->next;
        const char* const name = reinterpret_cast<const char*>(attribute->name);
        // The same namespace may be declared again further down and then has another xmlNs object,
        // so an equal prefix is accepted as well as the same pointer.
        if (w && std::strncmp(name, "rsid", 4) == 0 && attribute->ns &&
            (attribute->ns == w || xmlStrEqual(attribute->ns->prefix, w->prefix)) &&
            std::any_of(std::begin(rsidAttributes), std::end(rsidAttributes),
                        [name](const char* rsid) { return std::strcmp(name, rsid) == 0; }))
            xmlRemoveProp(attribute);
        attribute = next;
    }
    return is(node, w, "rsid");
}

} // namespace docx
