// The results of fields (their previews): cut out of the text before the
// merge, kept in a dictionary keyed by the field's instruction and its
// occurrence, and put back by key after the merge.

#include "docx/part/field_part-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/part/revision_part-mixin.h"
#include "docx/part/w_names.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/xml_blob.h"
#include "orvek/results/merge_action.h"

#include <libxml/tree.h>

#include <functional>
#include <string>
#include <unordered_map>

namespace docx {

namespace {

// A preview is read back by position as well as by name: insertFieldPreview expects _afterSeparate
// as the very first child of _preview and _beforeEnd as the very last, with the whole blocks
// between them.
const char* const thePreview = "_preview";
const char* const theAfterSeparate = "_afterSeparate";
const char* const theBeforeEnd = "_beforeEnd";

// Climbs parent links while the parent is an element, so it stops below the document node, or at
// the root of a tree that has been cut out. The walks below use the result as their bound, because
// a field may run from one paragraph into later ones.
xmlNode* topOf(xmlNode* node) {
    while (node && node->parent && node->parent->type == XML_ELEMENT_NODE)
        node = node->parent;
    return node;
}

// The paragraph that holds a delimiter run: its parent, or the parent of a
// w:ins or w:del around it.
xmlNode* paragraphOf(xmlNode* run) {
    xmlNode* parent = run->parent;
    // A run directly in a w:p keeps that parent. With w:p / w:ins / w:r the parent is no
    // paragraph, so the step goes one level further up, to the w:p.
    if (parent && !wnames::isNamed(parent, "p") && parent->parent && parent->parent->type == XML_ELEMENT_NODE)
        return parent->parent;
    return parent;
}

// The container of the paragraph of a delimiter run (body, cell, content
// control) and whether a tracked change holds the run; null for any other layout.
xmlNode* topContainer(xmlNode* run, bool& tracked) {
    xmlNode* node = run;
    // The climb starts from the run itself or, in a tracked change, from the w:ins or w:del around
    // it. For body / w:p / w:del / w:r the holder is the w:p and the result is the body, with
    // tracked set.
    tracked = wnames::isNamed(run->parent, "ins") || wnames::isNamed(run->parent, "del");
    if (tracked)
        node = run->parent;
    xmlNode* const holder = node->parent;
    if (!wnames::isNamed(holder, "p") && !wnames::isNamed(holder, "sdtContent"))
        return nullptr;
    return holder->parent;
}

// True for root itself too. A node moved into a preview climbs to the detached _preview element
// and ends at null, which is how extractAllFieldPreviews notices that a field has left the text.
bool isBelow(const xmlNode* node, const xmlNode* root) {
    while (node && node != root)
        node = node->parent;
    return node == root;
}

// The first word of the field's first instruction text.
std::string fieldType(xmlNode* begin, xmlNode* stop) {
    // The walk goes through nested fields as well, so the word comes from whichever w:instrText is
    // met first after begin. Text in a w:delInstrText is not looked at.
    xmlNode* const bound = topOf(begin);
    for (xmlNode* node = xml::XmlElement::nextDocElement(begin, bound); node && node != stop;
         node = xml::XmlElement::nextDocElement(node, bound)) {
        if (!wnames::isNamed(node, "instrText"))
            continue;
        xmlChar* content = xmlNodeGetContent(node);
        std::string text = content ? reinterpret_cast<const char*>(content) : "";
        xmlFree(content);
        // Blanks in front are skipped: for " PAGE \* X" first is 1, the next blank is at 5, and
        // substr(1, 4) gives "PAGE". Without a later blank, find gives npos and substr takes the
        // rest. If the first text is blank, the type is empty and later texts are not tried.
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos)
            return std::string();
        return text.substr(first, text.find(' ', first) - first);
    }
    return std::string();
}

} // namespace

const orvek::DescriptorSPtr FieldPartMixin::desc::preview = orvek::DescriptorFactory::create("docx field preview");

qv::ECode FieldPartMixin::matchDelimiters(const FieldDelimiters& fields, xmlNode* begin, xmlNode*& separate,
                                          xmlNode*& end) {
    // Both outputs are cleared first, so a failure leaves them null. On success a null separate is
    // a valid answer, meaning a field without a result, and callers must test for it; end is then
    // set.
    separate = end = nullptr;
    const FieldDelimiters::Field* const field = fields.field(begin);
    if (!field)
        return QV_FAIL(qv::unexpected, nullptr);
    if (!field->end)
        return QV_FAIL(qv::unexpected, "a field has no end");
    separate = field->separate;
    end = field->end;
    return qv::ok;
}

// Walks the elements after begin in document order up to stop, which is excluded. The callers here
// take keys while the field's result is out of the text; otherwise instructions inside the result
// would enter the key and it would no longer match the one the preview was stored under.
qv::ECode FieldPartMixin::getFieldKey(const FieldDelimiters& fields, xmlNode* begin, xmlNode* stop,
                                      std::string& key) {
    key.clear();
    xmlNode* const bound = topOf(begin);
    bool nested = false;
    for (xmlNode* node = xml::XmlElement::nextDocElement(begin, bound); node && node != stop;
         node = xml::XmlElement::nextDocElement(node, bound)) {
        // Deleted instructions count like live ones, so a field in a w:del gets the same key as
        // its plain counterpart.
        if (wnames::isNamed(node, "instrText") || wnames::isNamed(node, "delInstrText")) {
            xmlChar* content = xmlNodeGetContent(node);
            if (content)
                key += reinterpret_cast<const char*>(content);
            xmlFree(content);
        } else if (wnames::isNamed(node, "ffData")) {
            std::string dump;
            QV_TRY(xml::XmlNode::dump(node, xml::XmlNode::compact, 0, dump));
            key += dump;
        } else if (fields.field(node)) {
            xmlNode *separate = nullptr, *end = nullptr;
            QV_TRY(matchDelimiters(fields, node, separate, end));
            // Nested no deeper than the pass allows.
            std::string inner;
            QV_TRY(getFieldKey(fields, node, end, inner));
            // The first nested field opens with "<<", later ones are set off by ";;", and ">>"
            // comes once, after the loop. Text of the outer field that follows a nested one
            // therefore lies inside the brackets: "IF ", a nested PAGE, " = ", a nested NUMPAGES
            // gives "IF <<PAGE = ;;NUMPAGES>>".
            key += nested ? ";;" : "<<";
            key += inner;
            nested = true;
            // Resuming at the nested end run keeps the inner instructions, already added through
            // the recursion, from being added a second time.
            node = end;
        }
    }
    if (nested)
        key += ">>";
    return qv::ok;
}

qv::ECode FieldPartMixin::extractFieldPreview(const FieldDelimiters& fields, xmlNode* begin,
                                              xml::XmlElementSPtr& preview, const xml::XmlDocSPtr& doc) {
    preview.reset();
    xmlNode *separate = nullptr, *end = nullptr;
    QV_TRY(matchDelimiters(fields, begin, separate, end));
    // A hyperlink keeps its result in the text; a field without result has no preview.
    if (!separate || fieldType(begin, separate) == "HYPERLINK")
        return qv::ok;
    bool trackedBegin = false, trackedSeparate = false, trackedEnd = false;
    // These checks come before the first node is moved, so a field refused here leaves the text as
    // it was. Extraction expects text without tracked fields: a single delimiter in a w:ins or
    // w:del is enough to refuse.
    xmlNode* const container = topContainer(begin, trackedBegin);
    if (!container || container != topContainer(separate, trackedSeparate) ||
        container != topContainer(end, trackedEnd) || trackedBegin || trackedSeparate || trackedEnd)
        return QV_FAIL(qv::unexpected, nullptr);

    xmlNode* const root = xmlNewDocNode(begin->doc, begin->ns, wnames::bad(thePreview), nullptr);
    if (!root)
        return QV_FAIL(qv::null, nullptr);
    const xml::XmlElementSPtr held = xml::XmlElementFactory::create(root, doc, xml::XmlObject::owned);
    xmlNode* const afterSeparate = xmlNewChild(root, begin->ns, wnames::bad(theAfterSeparate), nullptr);
    // Created now so that whole blocks can be put in front of it later, which gives the order
    // _afterSeparate, blocks, _beforeEnd.
    xmlNode* const beforeEnd = xmlNewChild(root, begin->ns, wnames::bad(theBeforeEnd), nullptr);
    if (!afterSeparate || !beforeEnd)
        return QV_FAIL(qv::null, nullptr);

    // If the end run is in the same paragraph the loop stops at it; otherwise it empties the rest
    // of the separate run's paragraph. The next sibling is read afresh each time because unlinking
    // changes it.
    while (separate->next && separate->next != end) {
        xmlNode* node = separate->next;
        xmlUnlinkNode(node);
        xmlAddChild(afterSeparate, node);
    }
    if (separate->parent == end->parent) {
        if (separate->next != end)
            return QV_FAIL(qv::impossible, nullptr);
    } else {
        xmlNode* const first = separate->parent;
        xmlNode* const last = end->parent;
        // Moves the blocks between the two paragraphs. Running out of siblings means the end run's
        // paragraph does not follow the separate run's. Both paragraphs stay in the text, since
        // they still hold the delimiters.
        while (first->next != last) {
            if (!first->next)
                return QV_FAIL(qv::impossible, nullptr);
            xmlNode* node = first->next;
            xmlUnlinkNode(node);
            xmlAddPrevSibling(beforeEnd, node);
        }
        while (end->prev) {
            xmlNode* node = end->prev;
            // Paragraph properties at the head of the end run's paragraph belong to that
            // paragraph, which remains, and not to the result.
            if (wnames::isNamed(node, "pPr") && !node->prev)
                break;
            xmlUnlinkNode(node);
            // The nodes are taken from the end run backwards, so putting each in front keeps their
            // order: with A, B before the end run, B goes in first, then A before it.
            if (beforeEnd->children)
                xmlAddPrevSibling(beforeEnd->children, node);
            else
                xmlAddChild(beforeEnd, node);
        }
    }
    preview = held;
    return qv::ok;
}

qv::ECode FieldPartMixin::extractAllFieldPreviews(xmlNode* root, const xml::XmlDocSPtr& doc,
                                                  FieldBeginToPreviewMap& beginToPreview,
                                                  const std::vector<xmlNode*>* runs) {
    // One pass serves the whole loop although the tree changes: extraction moves nodes without
    // touching the delimiters of the field it handles. Begins come in document order, so an outer
    // field takes its result, with the fields in it, before those are reached.
    FieldDelimiters fields;
    if (runs)
        QV_TRY(fields.build(root, *runs));
    else
        QV_TRY(fields.build(root));
    for (xmlNode* begin : fields.begins()) {
        // A field inside an earlier field's result went with that preview.
        if (!isBelow(begin, root))
            continue;
        xml::XmlElementSPtr preview;
        QV_TRY(extractFieldPreview(fields, begin, preview, doc));
        if (preview)
            beginToPreview.emplace_back(begin, preview);
    }
    return qv::ok;
}

qv::ECode FieldPartMixin::makeKeyPreviewMap(const FieldBeginToPreviewMap& beginToPreview,
                                            FieldKeyToPreviewMap& keyToPreview, FieldNodePairs& paragraphPairs) {
    if (beginToPreview.empty())
        return qv::ok;
    FieldDelimiters fields;
    // Matched anew on the text as it stands after the cutting. The tree is found from the first
    // begin run, so the begin runs given must all lie in one tree.
    QV_TRY(fields.build(topOf(beginToPreview.front().first)));
    std::unordered_map<std::string, unsigned long> occurrences;
    for (const auto& entry : beginToPreview) {
        xmlNode *separate = nullptr, *end = nullptr;
        QV_TRY(matchDelimiters(fields, entry.first, separate, end));
        paragraphPairs.emplace_back(entry.first->parent, end->parent);
        std::string key;
        QV_TRY(getFieldKey(fields, entry.first, end, key));
        // Numbers start at 1 and follow the order of beginToPreview, so that order must be the
        // document order for insertAllFieldPreviews to arrive at the same numbers.
        keyToPreview[occurrenceKey(key, ++occurrences[key])] = entry.second;
    }
    return qv::ok;
}

// The second field with the key "PAGE" gets "PAGE", the character 0x1F, then "2". XML 1.0 text
// cannot contain that character, so an instruction ending in digits is not confused with an
// occurrence number.
std::string FieldPartMixin::occurrenceKey(const std::string& key, unsigned long occurrence) {
    // Fields of one instruction meet by their order among themselves.
    return key + '\x1f' + std::to_string(occurrence);
}

qv::ECode FieldPartMixin::getFieldPreviewSet(const FieldKeyToPreviewMap& keyToPreview,
                                             orvek::XmlBlob::Builder& xmlBlobBuilder,
                                             orvek::DictionaryPartial::Builder& dictionaryBuilder) {
    std::vector<orvek::DictionaryPairSPtr>& pairs = *dictionaryBuilder.mutable_pairs();
    // The pairs are appended to those the builder already has, in the string order of the keys, so
    // occurrence 10 comes before occurrence 2.
    for (const auto& entry : keyToPreview) {
        // The given builder is a template: each value starts from a copy.
        orvek::XmlBlob::Builder previewBuilder(static_cast<const orvek::XmlBlob&>(
            static_cast<const orvek::XmlBlobPartial::Builder&>(xmlBlobBuilder).build()));
        previewBuilder.set_xmlElement(entry.second);
        orvek::XmlBlobSPtr preview;
        QV_TRY(previewBuilder.finalize(preview));
        pairs.push_back(orvek::DictionaryPair::Builder().set_key(entry.first).set_value(preview).finalize());
    }
    return qv::ok;
}

qv::ECode FieldPartMixin::getFieldPreviewMap(const orvek::DictionarySPtr& previews,
                                             FieldKeyToPreviewMap& keyToPreview) {
    // No dictionary counts as no previews and is no failure. A pair that is null, has a value of
    // another type or has a blob without an element is refused.
    if (!previews)
        return qv::ok;
    for (const orvek::DictionaryPairSPtr& pair : previews->pairs()) {
        const orvek::XmlBlobSPtr preview =
            pair ? boost::dynamic_pointer_cast<orvek::XmlBlob>(pair->value()) : orvek::XmlBlobSPtr();
        if (!preview || !preview->xmlElement())
            return QV_FAIL(qv::unexpected, nullptr);
        keyToPreview[pair->key()] = preview->xmlElement();
    }
    return qv::ok;
}

qv::ECode FieldPartMixin::insertFieldPreview(const FieldDelimiters& fields, xmlNode* begin,
                                             const xml::XmlElementSPtr& preview,
                                             const DocxDocumentContextSPtr& context) {
    xmlNode *separate = nullptr, *end = nullptr;
    QV_TRY(matchDelimiters(fields, begin, separate, end));
    if (!separate)
        return qv::ok;
    xmlNode* copy = nullptr;
    // Works on a copy because insertAllFieldPreviews may use one preview for several fields, and
    // the insertion takes the element apart.
    QV_TRY(xml::XmlElement::cloneElement(preview, separate->parent, copy));
    xmlUnlinkNode(copy);
    // What is left of the copy goes when the insertion ends.
    struct Free {
        xmlNode* node;
        ~Free() { xmlFreeNode(node); }
    } freeCopy{copy};

    xmlNs* const w = xml::XmlNode::searchNamespace(xmlDocGetRootElement(begin->doc), xml::NamespaceName("w"));
    xmlNode* const mark = begin->parent;
    if (wnames::isNamed(mark, "ins") || wnames::isNamed(mark, "del")) {
        // The result of a field in a tracked change is part of that change.
        orvek::EMergeAction action;
        std::string author, date;
        std::uint64_t id = 0;
        QV_TRY(RevisionPartMixin::getRevisionInfo(mark, action, author, date, id));
        const bool inserted = action == orvek::EMergeAction::added();
        // Marks the copy while its parts are still grouped, before the moves below scatter them.
        // Whole paragraphs are marked as paragraphs; other children that may carry revision
        // information, through the field preview variant.
        for (xmlNode* child = copy->children; child; child = child->next) {
            if (child->type != XML_ELEMENT_NODE ||
                !RevisionPartMixin::nodeCanHaveRevisionInfo(reinterpret_cast<const char*>(child->name)))
                continue;
            if (wnames::isNamed(child, "p"))
                QV_TRY(inserted ? RevisionPartMixin::addInsRevisionInfoToP(child, author, date, w, context)
                                : RevisionPartMixin::addDelRevisionInfoToP(child, author, date, w, context));
            else
                QV_TRY(inserted
                           ? RevisionPartMixin::addInsRevisionInfoToFieldPreview(child, author, date, w, context)
                           : RevisionPartMixin::addDelRevisionInfoToFieldPreview(child, author, date, w, context));
        }
    }

    xmlNode* const afterSeparate = copy->children;
    xmlNode* const beforeEnd = copy->last;
    if (!wnames::isNamed(copy, thePreview) || !wnames::isNamed(afterSeparate, theAfterSeparate) ||
        !wnames::isNamed(beforeEnd, theBeforeEnd) || afterSeparate == beforeEnd)
        return QV_FAIL(qv::unexpected, nullptr);
    // Moves element children alone; text between them stays behind and is freed with the copy. The
    // next sibling is saved first because unlinking clears the link.
    auto take = [](xmlNode* parent, const std::function<void(xmlNode*)>& place) {
        for (xmlNode* node = parent->children; node;) {
            xmlNode* next = node->next;
            if (node->type == XML_ELEMENT_NODE) {
                xmlUnlinkNode(node);
                place(node);
            }
            node = next;
        }
    };
    xmlNode* at = separate;
    // The insertion point advances with each node, so A, B end up as separate, A, B; a fixed point
    // would reverse them.
    take(afterSeparate, [&at](xmlNode* node) { at = xmlAddNextSibling(at, node); });
    xmlNode* const endParagraph = paragraphOf(end);
    for (xmlNode* block = afterSeparate->next; block && block != beforeEnd;) {
        xmlNode* next = block->next;
        if (block->type == XML_ELEMENT_NODE) {
            xmlUnlinkNode(block);
            // Each block goes directly before the end run's paragraph, so blocks keep their order
            // and land after the separate run's paragraph when the field spans two.
            xmlAddPrevSibling(endParagraph, block);
        }
        block = next;
    }
    take(beforeEnd, [end](xmlNode* node) { xmlAddPrevSibling(end, node); });
    return qv::ok;
}

qv::ECode FieldPartMixin::insertAllFieldPreviews(xmlNode* root, const FieldKeyToPreviewMap& keyToPreview,
                                                 const DocxDocumentContextSPtr& context) {
    if (!context)
        return QV_FAIL(qv::null, "field results are put back with their document's context");
    // The results put back bring no fields of their own into this pass.
    FieldDelimiters fields;
    QV_TRY(fields.build(root));
    const std::vector<xmlNode*> begins = fields.begins();
    const bool dirty = context->options().addDirtyFlag;
    // Per key, the fields met and the preview of the last one that had its
    // own, as accepting the tracked changes would leave them (the plain and
    // the inserted ones) and as rejecting them would (the plain and the
    // deleted ones): a field in a deletion is counted among the latter.
    struct Occurrences {
        unsigned long count = 0;
        const xml::XmlElementSPtr* preview = nullptr;
    };
    std::unordered_map<std::string, Occurrences> accepted, rejected;
    for (xmlNode* begin : begins) {
        xmlNode *separate = nullptr, *end = nullptr;
        QV_TRY(matchDelimiters(fields, begin, separate, end));
        const std::string type = fieldType(begin, separate ? separate : end);
        // Counted as they were when the previews were cut out.
        if (separate && type != "HYPERLINK") {
            std::string key;
            // The key is taken before this field's result goes back, and, as begins come in
            // document order, before the results of fields nested in its instruction do.
            QV_TRY(getFieldKey(fields, begin, end, key));
            const bool deleted = wnames::isNamed(begin->parent, "del");
            const bool inserted = wnames::isNamed(begin->parent, "ins");
            Occurrences& accept = accepted[key];
            Occurrences& reject = rejected[key];
            // For plain, deleted, inserted, plain fields of one key, accept counts 1, 1, 2, 3 and
            // reject 1, 2, 2, 3. The deleted and the inserted field both look up number 2, as two
            // versions of the same field, and the last plain one finds number 3.
            accept.count += deleted ? 0 : 1;
            reject.count += inserted ? 0 : 1;
            Occurrences& met = deleted ? reject : accept;
            const auto found = keyToPreview.find(occurrenceKey(key, met.count));
            if (found != keyToPreview.end()) {
                met.preview = &found->second;
                // A plain field stands in both readings, so its preview also becomes the fallback
                // for a later deleted field.
                if (!deleted && !inserted)
                    reject.preview = met.preview;
            }
            // A field with no preview of its own number (one that both
            // versions of a conflict hold) takes the last one before it.
            if (met.preview)
                QV_TRY(insertFieldPreview(fields, begin, *met.preview, context));
        }
        // Applies to hyperlinks and to fields without a result as well, since it stands outside
        // the block above. An empty type is marked too.
        if (dirty && type != "CITATION" && type != "INDEX") {
            xmlNode* const fldChar = wnames::child(begin, begin->ns, "fldChar");
            if (!fldChar || !xmlSetNsProp(fldChar, begin->ns, wnames::bad("dirty"), wnames::bad("true")))
                return QV_FAIL(qv::null, nullptr);
        }
    }
    return qv::ok;
}

} // namespace docx
