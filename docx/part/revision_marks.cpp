// The marks of the merge's own changes: insertions, deletions, property
// snapshots and custom XML ranges, each with id, author and date.

#include "docx/part/revision_part-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/paragraph_part-mixin.h"
#include "docx/part/table_part-mixin.h"
#include "docx/part/w_names.h"
#include "orvek/results/merge_action.h"

#include <vector>

namespace docx {

using wnames::bad;
using wnames::is;
using wnames::isNamed;

namespace {

// The signature shared by addInsRevisionInfoToP and addDelRevisionInfoToP, so that addRevisionInfo
// picks one of them once and walks the content the same way for both.
typedef qv::ECode (*ParagraphMarker)(xmlNode*, const std::string&, const std::string&, xmlNs*,
                                     const DocxDocumentContextSPtr&);

// Direct children only, matched by local name. They are collected before the caller changes
// anything, so marks added during its loop cannot disturb the iteration. The parent must not be
// null.
std::vector<xmlNode*> namedChildren(xmlNode* parent, const char* name) {
    std::vector<xmlNode*> found;
    for (xmlNode* child = parent->children; child; child = child->next)
        if (isNamed(child, name))
            found.push_back(child);
    return found;
}

// Renames the run's w:t and instrText children as deleted text.
void renameDeletedText(xmlNode* run, xmlNs* wNs, bool intoW) {
    for (xmlNode* child = run->children; child; child = child->next) {
        if (isNamed(child, "t")) {
            xmlNodeSetName(child, bad("delText"));
            // Since the match ignores the namespace, a text element from another one, such as math
            // text, also arrives here; intoW moves it into w as w:delText. Without intoW the
            // element keeps its namespace, as delInstrText does in either case.
            if (intoW)
                xmlSetNs(child, wNs);
        } else if (isNamed(child, "instrText")) {
            xmlNodeSetName(child, bad("delInstrText"));
        }
    }
}

// Gets or makes the paragraph's w:pPr, marks its paragraph mark and puts
// its properties into schema order.
qv::ECode markParagraphMark(xmlNode* paragraph, const char* markName, const std::string& author,
                            const std::string& date, xmlNs* wNs, const DocxDocumentContextSPtr& context) {
    xmlNode* const pPr = xml::XmlNode::getOrAddNamedChild(paragraph, bad("pPr"), wNs, xml::XmlNode::first);
    if (!pPr)
        return QV_FAIL(qv::null, nullptr);
    // The mark sits in the rPr inside pPr, which is where the format records the insertion or
    // deletion of the paragraph mark itself, apart from the runs.
    QV_TRY(RevisionPartMixin::addRevisionInfoToNamedChild(pPr, "rPr", author, date, wNs, markName,
                                                          xml::XmlNode::last, xml::XmlNode::first, context));
    // A new rPr was appended last and may stand behind sectPr or pPrChange, which the schema order
    // places after it; sorting corrects that.
    QV_TRY(ParagraphPartMixin::sortPPrChildren(pPr));
    return qv::ok;
}

// The mark takes the node's place in the tree and holds the node, so a walk that wraps nodes has
// to go on from the mark. On failure the mark is null.
qv::ECode wrapIn(xmlNode* node, xmlNs* wNs, const char* name, xmlNode*& mark) {
    mark = xml::XmlNode::wrapNode(node, wNs, bad(name));
    if (!mark)
        return QV_FAIL(qv::null, "wrapping run node failed");
    return qv::ok;
}

} // namespace

qv::ECode RevisionPartMixin::putPropsOnTrackingNode(xmlNode* mark, xmlNs* wNs, const std::string& author,
                                                    const std::string& date, const DocxDocumentContextSPtr& context) {
    // Without a context there is no id source, so a placeholder is written. regeneratePrChangeIds
    // later replaces it on rPrChange and pPrChange marks.
    const std::string id = context ? std::to_string(context->nextTrackChangeId()) : std::string(xval::needId);
    if (!xmlSetNsProp(mark, wNs, bad(xattr::id), bad(id.c_str())))
        return QV_FAIL(qv::null, "couldn't set id attr");
    if (!xmlSetNsProp(mark, wNs, bad(xattr::author), bad(author.c_str())))
        return QV_FAIL(qv::null, "couldn't set author attr");
    // An empty date leaves w:date out altogether. getRevisionInfo accepts only marks that carry
    // one.
    if (!date.empty() && !xmlSetNsProp(mark, wNs, bad(xattr::date), bad(date.c_str())))
        return QV_FAIL(qv::null, "couldn't set date attr");
    return qv::ok;
}

qv::ECode RevisionPartMixin::addRevisionInfoToNamedChild(xmlNode* node, const char* childName,
                                                         const std::string& author, const std::string& date,
                                                         xmlNs* wNs, const char* markName, int childPosition,
                                                         int markPosition, const DocxDocumentContextSPtr& context) {
    xmlNode* const child = xml::XmlNode::getOrAddNamedChild(
        node, bad(childName), wNs, static_cast<xml::XmlNode::NewChildPosition>(childPosition));
    if (!child)
        return QV_FAIL(qv::null, "couldn't add rPr node");
    // An existing mark of that name is reused, so marking the same node twice leaves one mark with
    // the id and author of the later call.
    xmlNode* const mark = xml::XmlNode::getOrAddNamedChild(child, bad(markName), wNs,
                                                           static_cast<xml::XmlNode::NewChildPosition>(markPosition));
    if (!mark)
        return QV_FAIL(qv::null, "couldn't add change type node");
    QV_TRY(putPropsOnTrackingNode(mark, wNs, author, date, context));
    return qv::ok;
}

// Strips from a copied property element what a snapshot inside a change mark must not hold:
// revision marks in run properties; the paragraph mark's rPr, the section and an older pPrChange
// in paragraph properties. Only direct children in w are removed.
void RevisionPartMixin::cleanPropertiesSnapshot(xmlNode* properties, xmlNs* wNs) {
    static const NameSet inRPr = {"rPrChange", "ins", "del", "moveFrom", "moveTo"};
    static const NameSet inPPr = {"rPr", "sectPr", "pPrChange"};
    const NameSet& dropped = isNamed(properties, "pPr") ? inPPr : inRPr;
    for (xmlNode* child = properties ? properties->children : nullptr; child;) {
        // Read before the child may be freed below.
        xmlNode* const next = child->next;
        if (wnames::inNamespace(child, wNs) && dropped.count(reinterpret_cast<const char*>(child->name))) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        }
        child = next;
    }
}

// Records the run's present properties as its former ones: an rPr holding b ends up with b
// followed by an rPrChange, whose own rPr again holds b. Runs that already end in such a mark, or
// that have the hyperlink style, are left alone. rPr must not be null.
qv::ECode RevisionPartMixin::rPrChangeWorkaround(xmlNs* wNs, const std::string& author, const std::string& date,
                                                 const DocxDocumentContextSPtr& context, xmlNode* rPr) {
    // Looking at the last child is enough, because the schema puts rPrChange at the end of rPr.
    if (isNamed(rPr->last, "rPrChange"))
        return qv::ok;
    if (xmlNode* style = wnames::child(rPr, wNs, "rStyle")) {
        const xmlChar* const value = wnames::attribute(style, wNs, xattr::val);
        if (value && xmlStrEqual(value, bad(xval::hyperlink)))
            return qv::ok;
    }
    // The copy is made before it joins rPr, then wrapped in the mark.
    xmlNode* copy = nullptr;
    QV_TRY(xml::XmlNode::cloneNode(rPr, rPr, copy));
    xmlNode* const change = xml::XmlNode::wrapNode(copy, wNs, bad("rPrChange"));
    if (!change) {
        // The copy is already linked into rPr, so it must be unlinked before it is freed;
        // otherwise rPr would keep a pointer to released memory.
        xmlUnlinkNode(copy);
        xmlFreeNode(copy);
        return QV_FAIL(qv::null, nullptr);
    }
    QV_TRY(putPropsOnTrackingNode(change, wNs, author, date, context));
    // The copy took over everything in rPr, including ins or del marks. Only the copy is cleaned;
    // the live properties keep theirs.
    cleanPropertiesSnapshot(copy, wNs);
    return qv::ok;
}

namespace {

// Wraps the run in the mark and snapshots its properties.
qv::ECode markRun(xmlNode* run, const char* markName, const std::string& author, const std::string& date, xmlNs* wNs,
                  const DocxDocumentContextSPtr& context, xmlNode*& mark) {
    QV_TRY(wrapIn(run, wNs, markName, mark));
    QV_TRY(RevisionPartMixin::putPropsOnTrackingNode(mark, wNs, author, date, context));
    // A run without properties gets the mark alone, with no snapshot.
    if (xmlNode* rPr = wnames::child(run, wNs, "rPr"))
        QV_TRY(RevisionPartMixin::rPrChangeWorkaround(wNs, author, date, context, rPr));
    return qv::ok;
}

} // namespace

qv::ECode RevisionPartMixin::addInsRevisionInfoToR(xmlNode* run, const std::string& author, const std::string& date,
                                                   xmlNs* wNs, const DocxDocumentContextSPtr& context,
                                                   xmlNode*& mark) {
    QV_TRY(markRun(run, "ins", author, date, wNs, context, mark));
    return qv::ok;
}

qv::ECode RevisionPartMixin::addDelRevisionInfoToR(xmlNode* run, const std::string& author, const std::string& date,
                                                   xmlNs* wNs, const DocxDocumentContextSPtr& context,
                                                   xmlNode*& mark) {
    QV_TRY(markRun(run, "del", author, date, wNs, context, mark));
    // Text inside w:del has to be w:delText, so the rename belongs to the mark; leaving it out
    // would keep ordinary text elements in a deleted run.
    renameDeletedText(run, wNs, true);
    return qv::ok;
}

qv::ECode RevisionPartMixin::addInsRevisionInfoToP(xmlNode* paragraph, const std::string& author,
                                                   const std::string& date, xmlNs* wNs,
                                                   const DocxDocumentContextSPtr& context) {
    QV_TRY(markParagraphMark(paragraph, "ins", author, date, wNs, context));
    xmlNode* node = paragraph->children;
    while (node) {
        // Other elements are descended into, so runs inside a hyperlink, for instance, are marked
        // too. The match is by local name, which takes in math runs.
        if (!isNamed(node, "r")) {
            node = xml::XmlElement::nextDocElement(node, paragraph);
            continue;
        }
        xmlNode* mark = nullptr;
        QV_TRY(addInsRevisionInfoToR(node, author, date, wNs, context, mark));
        // The run now lies inside the mark. Going on from the mark and past its subtree keeps the
        // walk from finding the same run again and wrapping it without end. Whatever is nested in
        // the run is skipped as well.
        node = xml::XmlElement::nextNotChildElement(mark, paragraph);
    }
    return qv::ok;
}

qv::ECode RevisionPartMixin::addDelRevisionInfoToP(xmlNode* paragraph, const std::string& author,
                                                   const std::string& date, xmlNs* wNs,
                                                   const DocxDocumentContextSPtr& context) {
    QV_TRY(markParagraphMark(paragraph, "del", author, date, wNs, context));
    xmlNode* node = paragraph->children;
    while (node) {
        xmlNode* mark = nullptr;
        if (isNamed(node, "r")) {
            QV_TRY(addDelRevisionInfoToR(node, author, date, wNs, context, mark));
            node = xml::XmlElement::nextNotChildElement(mark, paragraph);
        } else if (isNamed(node, "ctrlPr")) {
            // Deleted math control properties.
            if (xmlNode* rPr = wnames::child(node, wNs, "rPr")) {
                // Here the properties themselves are wrapped, inside ctrlPr, and not the element
                // that owns them. A ctrlPr without w:rPr stays unmarked.
                QV_TRY(wrapIn(rPr, wNs, "del", mark));
                QV_TRY(putPropsOnTrackingNode(mark, wNs, author, date, context));
            }
            // ctrlPr kept its place, so the walk can go on from it; skipping its subtree leaves
            // the new mark unvisited.
            node = xml::XmlElement::nextNotChildElement(node, paragraph);
        } else {
            node = xml::XmlElement::nextDocElement(node, paragraph);
        }
    }
    return qv::ok;
}

// Makes an unlinked pair of range marks, which the caller owns until it links them into the tree.
// On failure both pointers are null and there is nothing to release.
qv::ECode RevisionPartMixin::makeCustomXmlRevNodes(xmlDoc* doc, bool deleted, const std::string& author,
                                                   const std::string& date, xmlNs* wNs,
                                                   const DocxDocumentContextSPtr& context, xmlNode*& start,
                                                   xmlNode*& end) {
    start = xmlNewDocNode(doc, wNs, bad(deleted ? "customXmlDelRangeStart" : "customXmlInsRangeStart"), nullptr);
    end = xmlNewDocNode(doc, wNs, bad(deleted ? "customXmlDelRangeEnd" : "customXmlInsRangeEnd"), nullptr);
    qv::ECode code = start && end ? qv::ok : QV_FAIL(qv::null, "the XML library made no customXml range mark");
    if (!qv::isError(code))
        code = putPropsOnTrackingNode(start, wNs, author, date, context);
    // The end mark carries only the id, copied from the start, since the shared id is what pairs
    // them: a start with id 12 gets an end with id 12. Author and date stay on the start.
    if (!qv::isError(code) &&
        !xmlSetNsProp(end, wNs, bad(xattr::id), wnames::attribute(start, wNs, xattr::id)))
        code = QV_FAIL(qv::null, "couldn't set id attr");
    if (qv::isError(code)) {
        // xmlFreeNode accepts null, so this also covers the case where only one of the two was
        // made.
        xmlFreeNode(start);
        xmlFreeNode(end);
        start = end = nullptr;
        return code;
    }
    return qv::ok;
}

// Chooses the marking by the node's name: paragraph-like nodes, tables row by row, and content
// controls with range marks around their boundaries. A node with another name is left unmarked and
// still gives qv::ok. A null node is an error even when the action is no().
qv::ECode RevisionPartMixin::addRevisionInfo(xmlNode* node, const orvek::EMergeAction& action,
                                             const std::string& author, const std::string& date, xmlNs* wNs,
                                             const DocxDocumentContextSPtr& context) {
    if (!node)
        return QV_FAIL(qv::null, nullptr);
    if (action == orvek::EMergeAction::no())
        return qv::ok;
    const bool deleted = action == orvek::EMergeAction::removed();
    // Unknown actions are refused before the tree is touched.
    if (!deleted && action != orvek::EMergeAction::added())
        return QV_FAIL(qv::impossible, "unknown orvek::MergedBlob::EAction value");
    const char* const markName = deleted ? "del" : "ins";
    const ParagraphMarker markParagraph = deleted ? &addDelRevisionInfoToP : &addInsRevisionInfoToP;

    if (isNamed(node, "p") || isNamed(node, "_afterSeparate") || isNamed(node, "_beforeEnd")) {
        QV_TRY(markParagraph(node, author, date, wNs, context));
    } else if (isNamed(node, "tbl")) {
        for (xmlNode* row : namedChildren(node, "tr")) {
            // The mark in trPr covers the row itself; the paragraphs in its cells are marked
            // separately below. Only direct cells and their direct paragraphs are reached, not
            // tables nested in a cell.
            QV_TRY(addRevisionInfoToNamedChild(row, "trPr", author, date, wNs, markName, xml::XmlNode::first,
                                               xml::XmlNode::last, context));
            // A new trPr was put first, although the schema lets tblPrEx stand before it, so the
            // row's children are sorted afterwards.
            QV_TRY(TablePartMixin::sortTrChildren(row));
            for (xmlNode* cell : namedChildren(row, "tc"))
                for (xmlNode* paragraph : namedChildren(cell, "p"))
                    QV_TRY(markParagraph(paragraph, author, date, wNs, context));
        }
    } else if (isNamed(node, "sdt")) {
        xmlNode* const content = wnames::child(node, wNs, "sdtContent");
        if (!content)
            return qv::ok;
        xmlNode *start = nullptr, *end = nullptr;
        // Two range pairs mark the control's boundaries, not its content. The result reads: start
        // 1, sdt, sdtContent with end 1, the content and start 2, then end 2 after the sdt. The
        // first pair spans the opening of the control, the second its closing.
        QV_TRY(makeCustomXmlRevNodes(node->doc, deleted, author, date, wNs, context, start, end));
        if (!xmlAddPrevSibling(node, start) || !xml::XmlNode::addFirstChild(content, end))
            return QV_FAIL(qv::null, nullptr);
        // The content is outside both ranges, so its direct paragraphs get marks of their own.
        for (xmlNode* paragraph : namedChildren(content, "p"))
            QV_TRY(markParagraph(paragraph, author, date, wNs, context));
        // The tree owns the first pair by now, so the two pointers can be reused. This pair gets a
        // new id.
        QV_TRY(makeCustomXmlRevNodes(node->doc, deleted, author, date, wNs, context, start, end));
        if (!xmlAddChild(content, start) || !xmlAddNextSibling(node, end))
            return QV_FAIL(qv::null, nullptr);
    }
    return qv::ok;
}

// Reads a mark back into its parts. The action is set before the attributes are checked, so after
// an error it may have changed while author, date and id still have their old values; use the
// outputs only on success.
qv::ECode RevisionPartMixin::getRevisionInfo(xmlNode* mark, orvek::EMergeAction& action, std::string& author,
                                             std::string& date, std::uint64_t& id) {
    if (isNamed(mark, "del"))
        action = orvek::EMergeAction::removed();
    else if (isNamed(mark, "ins"))
        action = orvek::EMergeAction::added();
    else
        return QV_FAIL(qv::unexpected, nullptr);
    const xmlChar* const markAuthor = wnames::attribute(mark, mark->ns, xattr::author);
    const xmlChar* const markDate = wnames::attribute(mark, mark->ns, xattr::date);
    const xmlChar* const markId = wnames::attribute(mark, mark->ns, xattr::id);
    if (!markAuthor || !markDate || !markId)
        return QV_FAIL(qv::unexpected, nullptr);
    const std::string digits = reinterpret_cast<const char*>(markId);
    // The limit of 19 digits keeps std::stoull from throwing: 9999999999999999999 is below the
    // unsigned 64-bit maximum of 18446744073709551615, while a number of 20 digits may exceed it.
    // Signs and blanks are refused too.
    if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos)
        return QV_FAIL(qv::unexpected, qv::withDetails("the mark's id is not a number", {{"w:id", digits}}).c_str());
    author = reinterpret_cast<const char*>(markAuthor);
    date = reinterpret_cast<const char*>(markDate);
    id = std::stoull(digits);
    return qv::ok;
}

// Inserted text keeps its ordinary element names, so there is nothing to rename here, unlike in
// the deletion counterpart.
qv::ECode RevisionPartMixin::addInsRevisionInfoToFieldPreview(xmlNode*, const std::string&, const std::string&,
                                                              xmlNs*, const DocxDocumentContextSPtr&) {
    return qv::ok;
}

qv::ECode RevisionPartMixin::addDelRevisionInfoToFieldPreview(xmlNode* node, const std::string&, const std::string&,
                                                              xmlNs* wNs, const DocxDocumentContextSPtr&) {
    // Renames the text in every run of the subtree, the node itself included, but adds no marks.
    // Renaming leaves the structure alone, so the plain walk stays valid. A null node does
    // nothing.
    for (xmlNode* at = node; at; at = xml::XmlElement::nextDocElement(at, node))
        if (isNamed(at, "r"))
            renameDeletedText(at, wNs, false);
    return qv::ok;
}

// Gives real ids to property-change marks that were written without a context. A missing root, w
// namespace or context leaves the tree as it is and is no error.
qv::ECode RevisionPartMixin::regeneratePrChangeIds(xmlNode* root, const DocxDocumentContextSPtr& context) {
    xmlNs* const w = root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(xns::w)) : nullptr;
    if (!w || !context)
        return qv::ok;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (!is(node, w, "rPrChange") && !is(node, w, "pPrChange"))
            continue;
        const xmlChar* const id = wnames::attribute(node, w, xattr::id);
        // Marks that already have a real id keep it. With ids 5, placeholder, placeholder, only
        // the last two ask the context for a new id, one call each.
        if (!id || !xmlStrEqual(id, bad(xval::needId)))
            continue;
        const std::string next = std::to_string(context->nextTrackChangeId());
        xmlSetNsProp(node, w, bad(xattr::id), bad(next.c_str()));
    }
    return qv::ok;
}

} // namespace docx
