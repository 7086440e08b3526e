/*
 * Finds the parts of a complex field by walking the document from its begin run, and appends the
 * single runs from which a field is built. Reading counts nested begin and end runs to stay on the
 * outer field, then accepts the result only if the delimiters sit at matching depths. The append
 * functions take the namespace from the parent and add at its end, so callers must call them in
 * the order the field needs. Nothing is kept between calls.
 */
#include "docx/part/text_fields.h"

#include "core/error/qverror.h"
#include "core/xml/xml_node.h"
#include "docx/part/w_names.h"

#include <libxml/tree.h>

namespace docx {
namespace textfields {

const char* const begin = "begin";
const char* const separate = "separate";
const char* const end = "end";

namespace {

using wnames::bad;

// Level 1 is the parent. The result is null when the tree ends before that level.
xmlNode* ancestor(xmlNode* node, int level) {
    for (int i = 0; node && i < level; ++i)
        node = node->parent;
    return node;
}

// The delimiters sit at one depth of one container: a field may run on
// into later paragraphs, and its runs may sit in a tracked change, but all alike.
bool sameContainer(xmlNode* begin, xmlNode* separate, xmlNode* end) {
    // Level 1 covers runs in one paragraph, level 2 runs in sibling paragraphs, level 3 runs in
    // tracked changes of sibling paragraphs. A begin directly in a paragraph and an end inside a
    // w:ins of the next one match at no level.
    for (int level = 1; level <= 3; ++level) {
        xmlNode* const container = ancestor(begin, level);
        if (container && container == ancestor(end, level) && (!separate || container == ancestor(separate, level)))
            return true;
    }
    return false;
}

} // namespace

bool isFieldCharRun(const xmlNs* w, const xmlNode* node, const char* type) {
    if (!wnames::is(node, w, "r"))
        return false;
    const xmlNode* const fldChar = wnames::child(node, w, "fldChar");
    const xmlChar* const value = fldChar ? wnames::attribute(fldChar, w, "fldCharType") : nullptr;
    return value && xmlStrEqual(value, bad(type));
}

qv::ECode readField(xmlNode* first, Field& field) {
    // Clears what an earlier call left. After an error the field may be partly filled and must not
    // be used.
    field = Field();
    xmlNs* const w = first ? first->ns : nullptr;
    if (!isFieldCharRun(w, first, begin))
        return QV_FAIL(qv::unexpected, nullptr);
    // Climbs to the topmost element, so the walk can leave the first paragraph to find the end.
    xmlNode* root = first;
    while (root->parent && root->parent->type == XML_ELEMENT_NODE)
        root = root->parent;
    // The begin run itself raises this to 1. A nested field raises it to 2, and its separate, end
    // and instruction are passed over until its end brings it back to 1.
    int depth = 0;
    for (xmlNode* node = first; node && !field.end; node = xml::XmlElement::nextDocElement(node, root)) {
        if (isFieldCharRun(w, node, begin)) {
            ++depth;
        } else if (isFieldCharRun(w, node, separate)) {
            if (depth == 1)
                field.separate = node;
        } else if (isFieldCharRun(w, node, end)) {
            if (depth == 1)
                field.end = node;
            --depth;
        } else if (depth == 1 && !field.separate && !field.instrText && wnames::is(node, w, "instrText")) {
            // The first instruction names the field.
            field.instrText = node;
        }
    }
    if (!field.end || !sameContainer(first, field.separate, field.end))
        return QV_FAIL(qv::unexpected, nullptr);
    field.tracked = wnames::isNamed(first->parent, "ins") || wnames::isNamed(first->parent, "del");
    if (field.instrText) {
        // An instruction without readable text does not fail the field; it just leaves the field
        // without instruction and type.
        std::string text;
        if (qv::isError(xml::XmlElement::getTextContent(field.instrText, text)) || text.empty()) {
            qv::ignoreError();
            field.instrText = nullptr;
            return qv::ok;
        }
        // For " PAGE \\* X" the start is 1 and the next blank is at 5, giving "PAGE". With no
        // later blank, substr stops at the end of the text.
        const std::size_t start = text.find_first_not_of(' ');
        if (start != std::string::npos)
            field.type = text.substr(start, text.find(' ', start) - start);
    }
    return qv::ok;
}

qv::ECode appendFieldChar(xmlNode* parent, const char* type, std::vector<xmlNode*>& runs) {
    xmlNode* const run = xmlNewChild(parent, parent->ns, bad("r"), nullptr);
    xmlNode* const fldChar = run ? xmlNewChild(run, parent->ns, bad("fldChar"), nullptr) : nullptr;
    if (!fldChar || !xmlNewNsProp(fldChar, parent->ns, bad("fldCharType"), bad(type)))
        return QV_FAIL(qv::null, nullptr);
    // Listed only once it is complete; after a failure the parent may hold a run that the list
    // lacks.
    runs.push_back(run);
    return qv::ok;
}

qv::ECode appendFieldInstrText(xmlNode* parent, const xml::XmlElementSPtr& instrText, xmlNode*& run) {
    if (!instrText || !wnames::isNamed(instrText->node(), "instrText"))
        return QV_FAIL(qv::unexpected, nullptr);
    run = xmlNewChild(parent, parent->ns, bad("r"), nullptr);
    if (!run)
        return QV_FAIL(qv::null, nullptr);
    QV_TRY(xml::XmlElement::cloneElement(instrText, run));
    return qv::ok;
}

} // namespace textfields
} // namespace docx
