/*
 * Finds, reads and rewrites Word fields in a libxml2 tree, where a field is a series of
 * sibling-like runs and not one element. Matching begin, separate and end runs is done either by a
 * fresh scan from one begin, or by FieldDelimiters, which pairs them all in one pass and answers
 * lookups from its map until the next build. Simple fields and hyperlinks are rewritten through
 * insertField, whose helpers pass along a cursor naming the last node written. Since that index
 * holds raw node pointers, it has to be built again after delimiter runs are added or freed.
 */
#include "docx/part/field_part-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "core/xml/xml_node_free_bucket.h"
#include "docx/part/w_names.h"
#include "open_xml/object/relationship.h"
#include "orvek/system/global_memory_manager.h"

#include <cstring>
#include <vector>

namespace docx {

using wnames::bad;
using wnames::is;
using wnames::isNamed;

// Field types that setAttributeDirty leaves unmarked. They are compared with the first word of the
// instruction exactly, so case matters.
const std::unordered_set<std::string> g_instrTextNoDirty = {FieldPartMixin::xval::CITATION,
                                                            FieldPartMixin::xval::INDEX};

namespace {

const char* const theSdtContent = "sdtContent";

// The relationships of a manager; none without one.
const ooxml::RelationshipManager::List& relationshipsOf(const ooxml::RelationshipManagerSPtr& manager) {
    // Static, because the function returns a reference that has to outlive the call.
    static const ooxml::RelationshipManager::List none;
    return manager ? *manager : none;
}

// Without a bucket the node is freed at once, with everything below it, so whatever should survive
// has to be moved out first.
void discard(xmlNode* node, const xml::XmlNodeFreeBucketSPtr& bucket) {
    if (bucket) {
        bucket->insert(node);
        return;
    }
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// A snapshot, because flatten unlinks and re-appends nodes while it loops. Following live next
// pointers would end early or meet moved nodes again.
std::vector<xmlNode*> childrenOf(xmlNode* node) {
    std::vector<xmlNode*> children;
    for (xmlNode* child = node->children; child; child = child->next)
        children.push_back(child);
    return children;
}

// Refuses before anything changes: blocks without a run-level form.
qv::ECode check(xmlNode* content, xmlNs* w) {
    // Looks at the direct blocks and, through nested controls, at theirs. A table deeper inside a
    // paragraph does not cause a refusal.
    for (xmlNode* block = content->children; block; block = block->next) {
        if (wnames::is(block, w, "tbl") || wnames::is(block, w, "customXml") || wnames::is(block, w, "altChunk"))
            return QV_FAIL(qv::unable,
                           qv::withDetails("a content control holding this block cannot be joined to a paragraph",
                                           {{"block", reinterpret_cast<const char*>(block->name)}})
                               .c_str());
        if (wnames::is(block, w, "sdt"))
            if (xmlNode* inner = wnames::child(block, w, theSdtContent))
                QV_TRY(check(inner, w));
    }
    return qv::ok;
}

// Appends each piece to the end of content in snapshot order, so the original order comes out
// again once the last block is handled. A content of p(pPr, r1, r2), sdt, p(r3) becomes r1, r2,
// sdt, r3: the paragraphs and their properties go, and the nested control stays with its own
// content flattened first.
qv::ECode flatten(xmlNode* content, xmlNs* w, const xml::XmlNodeFreeBucketSPtr& bucket) {
    for (xmlNode* block : childrenOf(content)) {
        if (wnames::is(block, w, "sdt")) {
            if (xmlNode* inner = wnames::child(block, w, theSdtContent))
                QV_TRY(flatten(inner, w, bucket));
        }
        if (!wnames::is(block, w, "p")) {
            // Already run level: it keeps its place in the order.
            xmlUnlinkNode(block);
            if (!xmlAddChild(content, block))
                return QV_FAIL(qv::null, nullptr);
            continue;
        }
        for (xmlNode* child : childrenOf(block)) {
            if (wnames::is(child, w, "pPr")) {
                discard(child, bucket);
                continue;
            }
            xmlUnlinkNode(child);
            if (!xmlAddChild(content, child))
                return QV_FAIL(qv::null, nullptr);
        }
        // Its children have been moved out by now, so only the empty paragraph goes.
        discard(block, bucket);
    }
    return qv::ok;
}

typedef FieldPartMixin F;

xmlNs* wOfDocument(xmlNode* node) {
    xmlNode* const top = node && node->doc ? xmlDocGetRootElement(node->doc) : nullptr;
    return top ? xml::XmlNode::searchNamespace(top, xml::NamespaceName(F::xns::w)) : nullptr;
}

xmlNs* wAt(xmlNode* root) { return root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(F::xns::w)) : nullptr; }

// The attribute of that name whose namespace has that prefix, or null.
const xmlChar* prefixedAttribute(const xmlNode* node, const char* prefix, const char* name) {
    // Compares the prefix as written in the document, not the namespace URI.
    for (xmlAttr* attr = node->properties; attr; attr = attr->next)
        if (attr->ns && attr->ns->prefix && xmlStrEqual(attr->ns->prefix, bad(prefix)) &&
            xmlStrEqual(attr->name, bad(name)))
            return attr->children && attr->children->content ? attr->children->content : bad("");
    return nullptr;
}

std::string text(const xmlChar* value) { return value ? reinterpret_cast<const char*>(value) : std::string(); }

// The delimiter type of a run ("begin", "separate", "end"), or null.
const xmlChar* fieldCharType(xmlNs* w, xmlNode* node) {
    // The one test behind holdsFieldChar, isFieldCharRun, detectMatchingDelimiters and
    // FieldDelimiters::record, so all of them agree on which runs are delimiters. A run without a
    // fldChar, or a fldChar without a type, counts as none.
    if (!is(node, w, F::xelem::r))
        return nullptr;
    xmlNode* const fldChar = wnames::child(node, w, F::xelem::fldChar);
    return fldChar ? wnames::attribute(fldChar, w, F::xattr::fldCharType) : nullptr;
}

// Level 0 is the node itself; null when the chain of parents ends first.
xmlNode* ancestor(xmlNode* node, int level) {
    for (int i = 0; node && i < level; ++i)
        node = node->parent;
    return node;
}

// Begin, end and, when present, separate runs share their parent,
// grandparent or great-grandparent.
bool sameContainer(xmlNode* begin, xmlNode* separate, xmlNode* end) {
    // The shared ancestor has to lie at the same level above each run. Runs directly in two
    // paragraphs of one body meet at level 2, and runs wrapped in w:ins in both paragraphs meet at
    // level 3. A begin directly in a paragraph and an end inside w:ins in the next one never meet
    // and are refused.
    for (int level = 1; level <= 3; ++level) {
        xmlNode* const up = ancestor(begin, level);
        if (up && up == ancestor(end, level) && (!separate || up == ancestor(separate, level)))
            return true;
    }
    return false;
}

// The begin run's direct parent alone decides; the wrappers of separate and end are not looked at.
ETrackChangesType trackedType(xmlNode* begin) {
    if (isNamed(begin->parent, F::xelem::del))
        return ETrackChangesType::deleted();
    if (isNamed(begin->parent, F::xelem::ins))
        return ETrackChangesType::inserted();
    return ETrackChangesType::no();
}

qv::ECode tooDeep() {
    return QV_FAIL(qv::unable, qv::withDetails("fields are nested too deeply",
                                               {{"maximum depth", std::to_string(F::theMaxFieldDepth)}})
                                   .c_str());
}

// Used by both the scan and the index, so they refuse the same fields. A missing separate is
// accepted, a missing end is not. The type is already set when the container check fails.
qv::ECode checkedDelimiters(xmlNode* begin, xmlNode* separate, xmlNode* end, ETrackChangesType& type) {
    if (!end)
        return QV_FAIL(qv::unexpected, "the field has no end");
    type = trackedType(begin);
    if (!sameContainer(begin, separate, end))
        return QV_FAIL(qv::unexpected, "the field's delimiters lie in different containers");
    return qv::ok;
}

// The first w:instrText from begin up to stop, when it has text.
xmlNode* firstInstrText(xmlNs* w, xmlNode* begin, xmlNode* stop) {
    // Stops before `stop`, so text in the field's result is not taken for an instruction.
    for (xmlNode* node = xml::XmlElement::nextDocElement(begin, nullptr); node && node != stop;
         node = xml::XmlElement::nextDocElement(node, nullptr)) {
        if (!is(node, w, F::xelem::instrText))
            continue;
        xmlChar* const content = xmlNodeGetContent(node);
        const bool hasText = content && content[0] != 0;
        xmlFree(content);
        // The first instruction element settles the answer: if it is empty the result is null, and
        // later ones are not tried.
        return hasText ? node : nullptr;
    }
    return nullptr;
}

std::string firstWord(xmlNode* instrText) {
    if (!instrText)
        return std::string();
    xmlChar* const content = xmlNodeGetContent(instrText);
    const std::string all = text(content);
    xmlFree(content);
    const std::size_t from = all.find_first_not_of(" \t");
    if (from == std::string::npos)
        return std::string();
    // For " PAGE x", from is 1 and the next blank is at 5, so 4 characters are taken. With no
    // further blank the count is huge and substr cuts it at the end of the string.
    return all.substr(from, all.find_first_of(" \t", from) - from);
}

// A new w:r after `after`, holding a w:fldChar of that type; null on failure.
xmlNode* newRun(xmlNs* w, xmlNode* after) {
    // The run is returned empty; insertFieldChar and insertInstruction fill it. It takes its
    // document from `after`, which must already have its place in the tree.
    xmlNode* const run = xmlNewDocNode(after->doc, w, bad(F::xelem::r), nullptr);
    if (!run)
        return nullptr;
    if (!xmlAddNextSibling(after, run)) {
        xmlFreeNode(run);
        return nullptr;
    }
    return run;
}

qv::ECode addFieldChar(xmlNs* w, xmlNode* run, const char* value) {
    xmlNode* const fldChar = xmlNewChild(run, w, bad(F::xelem::fldChar), nullptr);
    if (!fldChar || !xmlNewNsProp(fldChar, w, bad(F::xattr::fldCharType), bad(value)))
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

// Moves `after` to the new run, so that consecutive calls write their runs in call order.
qv::ECode insertFieldChar(xmlNs* w, xmlNode*& after, const char* value) {
    xmlNode* const run = newRun(w, after);
    if (!run)
        return QV_FAIL(qv::null, nullptr);
    QV_TRY(addFieldChar(w, run, value));
    after = run;
    return qv::ok;
}

qv::ECode insertInstruction(xmlNs* w, xmlNode*& after, const std::string& instruction) {
    xmlNode* const run = newRun(w, after);
    if (!run)
        return QV_FAIL(qv::null, nullptr);
    after = run;
    xmlNode* const instrText = xmlNewChild(run, w, bad(F::xelem::instrText), nullptr);
    // Made as a text node of its own because the content argument of xmlNewChild is parsed for
    // entity references, and a target such as a?x=1&y=2 would not come through intact. The text
    // node takes the characters as they are.
    xmlNode* const content = xmlNewDocTextLen(run->doc, bad(instruction.c_str()), static_cast<int>(instruction.size()));
    if (!instrText || !content)
        return QV_FAIL(qv::null, nullptr);
    if (!xmlAddChild(instrText, content)) {
        xmlFreeNode(content);
        return QV_FAIL(qv::null, nullptr);
    }
    // Instructions begin and end with blanks, which a reader may drop without
    // xml:space="preserve". Looking for the attribute afterwards shows whether it could be set.
    xmlNodeSetSpacePreserve(instrText, 1);
    if (!xmlHasNsProp(instrText, bad("space"), XML_XML_NAMESPACE))
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

// Moves the children of `from`, in order, after `after`; after ends on the
// last one moved.
qv::ECode moveChildrenAfter(xmlNode* from, xmlNode*& after) {
    while (xmlNode* child = from->children) {
        xmlUnlinkNode(child);
        xmlNode* const placed = xmlAddNextSibling(after, child);
        if (!placed) {
            xmlFreeNode(child);
            return QV_FAIL(qv::null, nullptr);
        }
        // Takes the returned node and not child: when both are text nodes, libxml2 merges them,
        // frees child and returns the one that remains.
        after = placed;
    }
    return qv::ok;
}

// Writes begin, instruction, separate (when asked), the children of
// `source` and end after `after`; `after` ends on the end run.
qv::ECode insertField(xmlNs* w, xmlNode*& after, const std::string& instruction, xmlNode* source, bool separate) {
    // Both callers start with `after` on the source element itself, so the field is written right
    // behind it and the source, emptied when separate is set, can then be removed. A failure
    // midway leaves the runs written so far in the tree.
    QV_TRY(insertFieldChar(w, after, F::xval::begin));
    QV_TRY(insertInstruction(w, after, instruction));
    if (separate) {
        QV_TRY(insertFieldChar(w, after, F::xval::separate));
        QV_TRY(moveChildrenAfter(source, after));
    }
    QV_TRY(insertFieldChar(w, after, F::xval::end));
    return qv::ok;
}

} // namespace

xmlNs* FieldPartMixin::fieldNamespace(xmlNode* root) { return wAt(root); }

bool FieldPartMixin::holdsFieldChar(xmlNs* w, xmlNode* node) { return fieldCharType(w, node) != nullptr; }

bool FieldPartMixin::isFieldCharRun(xmlNs* wNs, xmlNode* node, const char* value) {
    const xmlChar* const type = fieldCharType(wNs, node);
    return type && xmlStrEqual(type, bad(value));
}

qv::ECode FieldPartMixin::detectMatchingDelimiters(xmlNode* begin, xmlNode*& separate, xmlNode*& end,
                                                   ETrackChangesType& type) {
    separate = nullptr;
    end = nullptr;
    xmlNs* const w = wOfDocument(begin);
    if (!isFieldCharRun(w, begin, xval::begin))
        return QV_FAIL(qv::unexpected, "not the begin of a field");
    // Counts the open fields, so that only delimiters at depth 1 belong to this begin. In begin,
    // begin, separate, end, separate, end the depth goes 1, 2, 2, 1; the first separate is passed
    // over, the second is recorded, and the last end closes the field.
    std::size_t depth = 0;
    // The walk has no root to stop at, so a begin without its end is searched for through the rest
    // of the document.
    for (xmlNode* node = begin; node; node = xml::XmlElement::nextDocElement(node, nullptr)) {
        const xmlChar* const delimiter = fieldCharType(w, node);
        if (!delimiter)
            continue;
        if (xmlStrEqual(delimiter, bad(xval::begin))) {
            if (++depth > theMaxFieldDepth)
                return tooDeep();
        } else if (depth == 1 && xmlStrEqual(delimiter, bad(xval::separate))) {
            separate = node;
        } else if (xmlStrEqual(delimiter, bad(xval::end))) {
            if (depth == 1) {
                end = node;
                break;
            }
            --depth;
        }
    }
    QV_TRY(checkedDelimiters(begin, separate, end, type));
    return qv::ok;
}

qv::ECode FieldDelimiters::build(xmlNode* root) {
    begins_.clear();
    fields_.clear();
    w_ = wAt(root);
    // Without the namespace the index stays empty, and find then refuses whatever it is asked for.
    if (!w_)
        return qv::ok;
    std::vector<xmlNode*> open;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        QV_TRY(record(node, open));
    return qv::ok;
}

// The runs must come in document order, since pairing relies on a stack. Root serves only to look
// up the namespace.
qv::ECode FieldDelimiters::build(xmlNode* root, const std::vector<xmlNode*>& runs) {
    begins_.clear();
    fields_.clear();
    w_ = wAt(root);
    if (!w_)
        return qv::ok;
    std::vector<xmlNode*> open;
    for (xmlNode* node : runs)
        QV_TRY(record(node, open));
    return qv::ok;
}

qv::ECode FieldDelimiters::record(xmlNode* node, std::vector<xmlNode*>& open) {
    const xmlChar* const delimiter = fieldCharType(w_, node);
    if (!delimiter)
        return qv::ok;
    if (xmlStrEqual(delimiter, bad(F::xval::begin))) {
        // Tested before the push, so exactly theMaxFieldDepth fields may be open at once, the same
        // limit as in detectMatchingDelimiters.
        if (open.size() >= F::theMaxFieldDepth)
            return tooDeep();
        open.push_back(node);
        begins_.push_back(node);
        // Creates the entry right away, so a begin whose end never comes is still known and find
        // can report the missing end.
        fields_[node];
    } else if (open.empty()) {
        return qv::ok; // a delimiter outside every field
    } else if (xmlStrEqual(delimiter, bad(F::xval::separate))) {
        fields_[open.back()].separate = node;
    } else if (xmlStrEqual(delimiter, bad(F::xval::end))) {
        // The innermost open field owns the end; popping it makes the enclosing field the owner of
        // the delimiters that follow.
        fields_[open.back()].end = node;
        open.pop_back();
    }
    return qv::ok;
}

qv::ECode FieldDelimiters::find(xmlNode* begin, xmlNode*& separate, xmlNode*& end, ETrackChangesType& type) const {
    const auto field = fields_.find(begin);
    if (field == fields_.end())
        return QV_FAIL(qv::unexpected, "not the begin of a field");
    separate = field->second.separate;
    end = field->second.end;
    QV_TRY(checkedDelimiters(begin, separate, end, type));
    return qv::ok;
}

// Unlike find, this checks nothing: the end may be null and the containers may differ. The pointer
// refers into the index and is dead after the next build.
const FieldDelimiters::Field* FieldDelimiters::field(xmlNode* begin) const {
    const auto found = fields_.find(begin);
    return found == fields_.end() ? nullptr : &found->second;
}

qv::ECode FieldPartMixin::getInstrText(xmlNode* begin, xmlNode*& instrText) {
    instrText = nullptr;
    xmlNode* separate = nullptr;
    xmlNode* end = nullptr;
    ETrackChangesType type;
    QV_TRY(detectMatchingDelimiters(begin, separate, end, type));
    // A field without a separate run has no result part, so the search then runs up to its end. A
    // null instrText with ok means that no instruction text was found.
    instrText = firstInstrText(wOfDocument(begin), begin, separate ? separate : end);
    return qv::ok;
}

// Same result as the overload above, but the delimiters come from the index, which spares a scan
// for each field.
qv::ECode FieldPartMixin::getInstrText(const FieldDelimiters& fields, xmlNode* begin, xmlNode*& instrText) {
    instrText = nullptr;
    xmlNode* separate = nullptr;
    xmlNode* end = nullptr;
    ETrackChangesType type;
    QV_TRY(fields.find(begin, separate, end, type));
    instrText = firstInstrText(wOfDocument(begin), begin, separate ? separate : end);
    return qv::ok;
}

qv::ECode FieldPartMixin::getFieldType(xmlNode* begin, std::string& type) {
    xmlNode* instrText = nullptr;
    QV_TRY(getInstrText(begin, instrText));
    // Becomes an empty string, still with ok, when the field has no instruction text.
    type = firstWord(instrText);
    return qv::ok;
}

qv::ECode FieldPartMixin::getFieldType(const FieldDelimiters& fields, xmlNode* begin, std::string& type) {
    xmlNode* instrText = nullptr;
    QV_TRY(getInstrText(fields, begin, instrText));
    type = firstWord(instrText);
    return qv::ok;
}

xmlNode* FieldPartMixin::findTopContainer(xmlNode* run, bool& tracked) {
    tracked = false;
    if (!run || !run->parent)
        return nullptr;
    xmlNode* node = run;
    // Strips one tracked-change wrapper at most. A run in w:ins in a paragraph of a table cell
    // gives the cell with tracked true; a second wrapper around the first gives null.
    if (isNamed(node->parent, xelem::ins) || isNamed(node->parent, xelem::del)) {
        tracked = true;
        node = node->parent;
    }
    xmlNode* const holder = node->parent;
    if (!isNamed(holder, xelem::p) && !isNamed(holder, xelem::sdtContent))
        return nullptr;
    return holder->parent && holder->parent->type == XML_ELEMENT_NODE ? holder->parent : nullptr;
}

qv::ECode FieldPartMixin::convertSimpleFieldsToComplex(const xml::XmlDocSPtr& doc, xmlNode* root) {
    xmlNs* const w = wAt(root);
    if (!w)
        return qv::ok;
    const xml::XmlNodeFreeBucketSPtr bucket = xml::XmlNodeFreeBucket::create(doc, orvek::gMemoryManager);
    // Starts below root, since the runs replacing an element become its siblings and would fall
    // outside root.
    xmlNode* node = xml::XmlElement::nextDocElement(root, root);
    while (node) {
        if (!is(node, w, xelem::fldSimple)) {
            node = xml::XmlElement::nextDocElement(node, root);
            continue;
        }
        const xmlChar* const instr = wnames::attribute(node, w, xattr::instr);
        if (!instr) {
            // With no instruction there is nothing to write, so the element stays and the walk
            // passes over its content.
            node = xml::XmlElement::nextNotChildElement(node, root);
            continue;
        }
        xmlNode* after = node;
        // An element without children becomes begin, instruction and end only, with no separate
        // run.
        QV_TRY(insertField(w, after, text(instr), node, node->children != nullptr));
        bucket->insert(node);
        // `after` is now the end run, so the walk goes on behind everything just written.
        node = xml::XmlElement::nextNotChildElement(after, root);
    }
    return qv::ok;
}

qv::ECode FieldPartMixin::scrubComplexFieldsProperties(const xml::XmlDocSPtr& doc, xmlNode* root) {
    xmlNs* const w = wAt(root);
    if (!w)
        return qv::ok;
    const xml::XmlNodeFreeBucketSPtr bucket = xml::XmlNodeFreeBucket::create(doc, orvek::gMemoryManager);
    // Set once an instruction turns out to be split over several runs, and cleared by the next
    // begin. For begin, instrText A, instrText B, end: A sees B next to it and sets keep, so A and
    // B both hold on to their properties, while the two delimiter runs lose theirs. A lone
    // instruction run loses them too.
    bool keep = false;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root)) {
        if (!is(node, w, xelem::r))
            continue;
        xmlNode* const rPr = wnames::child(node, w, xelem::rPr);
        if (wnames::child(node, w, xelem::instrText)) {
            if (keep)
                continue;
            // Skips text and comment nodes, so whitespace between two runs does not hide that they
            // are neighbours.
            xmlNode* next = node->next;
            while (next && !wnames::isElement(next))
                next = next->next;
            if (is(next, w, xelem::r) && wnames::child(next, w, xelem::instrText))
                keep = true;
            else if (rPr)
                bucket->insert(rPr);
        } else if (xmlNode* const fldChar = wnames::child(node, w, xelem::fldChar)) {
            const xmlChar* const type = wnames::attribute(fldChar, w, xattr::fldCharType);
            if (type && xmlStrEqual(type, bad(xval::begin)))
                keep = false;
            if (rPr)
                bucket->insert(rPr);
        }
    }
    return qv::ok;
}

std::string FieldPartMixin::quoteFieldArgument(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        // Inside a quoted argument a backslash and a quote each need a backslash before them: a\b
        // becomes "a\\b".
        if (c == '\\' || c == '"')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

qv::ECode FieldPartMixin::convertHyperlinksToFields(const ooxml::RelationshipManagerSPtr& relationships,
                                                    xmlNode* root) {
    xmlNs* const w = wAt(root);
    if (!w)
        return qv::ok;
    // Built once for all links, so the relationships are not searched from the start for each.
    const ooxml::RelationshipIndex index(relationshipsOf(relationships));
    xmlNode* node = xml::XmlElement::nextDocElement(root, root);
    while (node) {
        if (!is(node, w, xelem::hyperlink)) {
            node = xml::XmlElement::nextDocElement(node, root);
            continue;
        }
        // The conversion frees the link, so the walk resumes from the element before it. What
        // comes next is then the first node put in its place, and links within the moved content
        // are met as well.
        xmlNode* const before = xml::XmlElement::previousDocElement(node, root);
        QV_TRY(convertHyperlinkToFldChars(index, node));
        node = before ? xml::XmlElement::nextDocElement(before, root) : nullptr;
    }
    return qv::ok;
}

qv::ECode FieldPartMixin::convertHyperlinksToFields(const ooxml::RelationshipManagerSPtr& relationships,
                                                    const std::vector<xmlNode*>& hyperlinks) {
    // A link inside another is moved with its content, not freed: each is
    // converted in turn, as the walk of the tree meets them.
    if (hyperlinks.empty())
        return qv::ok;
    const ooxml::RelationshipIndex index(relationshipsOf(relationships));
    // Each element is freed by its conversion, so the pointers are dead afterwards and none may be
    // listed twice.
    for (xmlNode* hyperlink : hyperlinks)
        QV_TRY(convertHyperlinkToFldChars(index, hyperlink));
    return qv::ok;
}

qv::ECode FieldPartMixin::convertHyperlinkToFldChars(const ooxml::RelationshipManagerSPtr& relationships,
                                                     xmlNode* hyperlink) {
    // Builds an index for this single link; a caller with many links should share one through the
    // other overload.
    QV_TRY(convertHyperlinkToFldChars(ooxml::RelationshipIndex(relationshipsOf(relationships)), hyperlink));
    return qv::ok;
}

qv::ECode FieldPartMixin::convertHyperlinkToFldChars(const ooxml::RelationshipIndex& relationships,
                                                     xmlNode* hyperlink) {
    if (!hyperlink || !hyperlink->parent)
        return QV_FAIL(qv::null, nullptr);
    xmlNs* const w = wAt(hyperlink);
    const xmlChar* const rId = prefixedAttribute(hyperlink, xns::r, xattr::id);
    const xmlChar* const anchor = wnames::attribute(hyperlink, w, xattr::anchor);
    const xmlChar* const tooltip = wnames::attribute(hyperlink, w, xattr::tooltip);
    // For a target t and an anchor a this grows to: HYPERLINK "t" \l "a", with a blank at both
    // ends. It is complete before the tree is touched, so a missing relationship leaves the link
    // as it was.
    std::string instruction = std::string(" ") + xval::HYPERLINK + " ";
    if (rId) {
        const ooxml::RelationshipSPtr relationship = relationships.findRelationship(ooxml::RelationshipId(text(rId)));
        if (!relationship || !relationship->targetPath())
            return QV_FAIL(qv::null, qv::withDetails("the hyperlink's relationship is missing", {{"r:id", text(rId)}})
                                         .c_str());
        instruction += quoteFieldArgument(relationship->targetPath()->value()) + " ";
    }
    if (anchor)
        instruction += "\\l " + quoteFieldArgument(text(anchor)) + " ";
    if (tooltip)
        instruction += "\\o " + quoteFieldArgument(text(tooltip)) + " ";

    xmlNode* after = hyperlink;
    // A tooltip alone makes no field, as it is no destination.
    if (rId || anchor) {
        QV_TRY(insertField(w, after, instruction, hyperlink, true));
    } else {
        // A link with nowhere to go: its content stays in its place.
        while (xmlNode* child = hyperlink->children) {
            // Each child goes directly before the link, hence behind the one moved before it, and
            // the order is kept.
            xmlUnlinkNode(child);
            if (!xmlAddPrevSibling(hyperlink, child)) {
                xmlFreeNode(child);
                return QV_FAIL(qv::null, nullptr);
            }
        }
    }
    // Both branches have emptied the link, so freeing it takes no content along. The attribute
    // values read above are dead from here on.
    xmlUnlinkNode(hyperlink);
    xmlFreeNode(hyperlink);
    return qv::ok;
}

qv::ECode FieldPartMixin::appendFieldInstrText(xmlNode* parent, const xml::XmlElementSPtr& instrText,
                                               xmlNode*& run) {
    run = nullptr;
    if (!instrText || !isNamed(instrText->node(), xelem::instrText))
        return QV_FAIL(qv::unexpected, nullptr);
    if (!parent)
        return QV_FAIL(qv::null, nullptr);
    // The run takes its namespace from parent, which therefore has to be an element in the w
    // namespace.
    xmlNode* const added = xmlNewDocNode(parent->doc, parent->ns, bad(xelem::r), nullptr);
    if (!added || !xmlAddChild(parent, added)) {
        xmlFreeNode(added);
        return QV_FAIL(qv::null, nullptr);
    }
    // Cloned, so the given element stays where it is. If this fails, the empty run remains under
    // parent and `run` stays null.
    QV_TRY(xml::XmlElement::cloneElement(instrText, added));
    run = added;
    return qv::ok;
}

qv::ECode FieldPartMixin::appendFieldChar(xmlNode* parent, const char* value, std::vector<xmlNode*>& runs) {
    if (!parent)
        return QV_FAIL(qv::null, nullptr);
    xmlNode* const run = xmlNewDocNode(parent->doc, parent->ns, bad(xelem::r), nullptr);
    if (!run || !xmlAddChild(parent, run)) {
        xmlFreeNode(run);
        return QV_FAIL(qv::null, nullptr);
    }
    QV_TRY(addFieldChar(parent->ns, run, value));
    // Listed only once its fldChar is complete, so `runs` holds finished delimiters in the order
    // they were appended.
    runs.push_back(run);
    return qv::ok;
}

qv::ECode FieldPartMixin::setAttributeDirty(xmlNs* wNs, xmlNode* beginRun) {
    xmlNode* const fldChar = wnames::child(beginRun, wNs, xelem::fldChar);
    if (!fldChar)
        return QV_FAIL(qv::null, nullptr);
    std::string type;
    // Scans for the matching end, so a field without one fails here before anything is marked.
    QV_TRY(getFieldType(beginRun, type));
    if (g_instrTextNoDirty.count(type))
        return qv::ok;
    // Asks Word to recalculate the field's result; an existing value is overwritten.
    if (!xmlSetNsProp(fldChar, wNs, bad(xattr::dirty), bad(xval::_true)))
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

qv::ECode FieldPartMixin::convertSdtToRunLevel(xmlNode* sdt, const xml::XmlNodeFreeBucketSPtr& bucket) {
    xmlNs* const w = xml::XmlNode::searchNamespace(sdt, xml::NamespaceName("w"));
    xmlNode* const content = wnames::child(sdt, w, theSdtContent);
    if (!content)
        return qv::ok;
    // Runs over the whole content before flatten moves anything, so a refusal leaves the control
    // unchanged.
    QV_TRY(check(content, w));
    QV_TRY(flatten(content, w, bucket));
    return qv::ok;
}

} // namespace docx
