/*
 * Builds run content as libxml2 nodes and reads a run's font hint and language. Text enters
 * through addRunContentNodes, which cuts it at control characters and hands the pieces between
 * them to addTextNode. On the reading side getLanguageProp calls getFontHint first, then uses the
 * hint's number as an index into both the default locales and the attribute names of w:lang. Both
 * readers reach the properties through leadingProperties, so a w:rPr that is not the run's first
 * child counts as absent.
 */
#include "docx/part/run_part-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/sort.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/part/w_names.h"

namespace docx {

namespace {

xmlNs* wOf(xmlNode* node) { return xml::XmlNode::searchNamespace(node, xml::NamespaceName(RunPartMixin::xns::w)); }

qv::ECode appendEmpty(xmlNode* run, xmlNs* ns, const char* name) {
    xmlNode* const element = xmlNewDocNode(run->doc, ns, wnames::bad(name), nullptr);
    // Until xmlAddChild succeeds the element belongs to no tree and must be freed here;
    // xmlFreeNode accepts the null of a failed creation.
    if (!element || !xmlAddChild(run, element)) {
        xmlFreeNode(element);
        return QV_FAIL(qv::null, "the XML library did not append a run child");
    }
    return qv::ok;
}

// The run's leading w:rPr, when the run is a w:r of the "w" namespace.
xmlNode* leadingProperties(xmlNode* run) {
    xmlNs* const w = wOf(run);
    if (!wnames::is(run, w, RunPartMixin::xelem::r))
        return nullptr;
    xmlNode* const first = run->children;
    return wnames::is(first, w, RunPartMixin::xelem::rPr) ? first : nullptr;
}

} // namespace

const std::unordered_map<std::string, unsigned long>& rPrChildren() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const xml::Sort::IndexMap order = wnames::schemaOrder({
        "rStyle", "rFonts",  "b",        "bCs",        "i",         "iCs",    "caps",      "smallCaps",
        "strike", "dstrike", "outline",  "shadow",     "emboss",    "imprint", "noProof",  "snapToGrid",
        "vanish", "webHidden", "color",  "spacing",    "w",         "kern",   "position",  "sz",
        "szCs",   "highlight", "u",      "effect",     "bdr",       "shd",    "fitText",   "vertAlign",
        "rtl",    "cs",      "em",       "lang",       "eastAsianLayout", "specVanish", "oMath", "rPrChange",
    });
    return order;
}

qv::ECode RunPartMixin::addTextNode(xmlNode* run, const std::string& text) {
    if (!run)
        return QV_FAIL(qv::null, "no run to add text to");
    // xmlNewDocNode would read an ampersand in its content argument as the start of an entity
    // reference, so the content stays null and the text is set separately.
    xmlNode* const t = xmlNewDocNode(run->doc, wOf(run), wnames::bad(xelem::t), nullptr);
    if (!t)
        return QV_FAIL(qv::null, "the XML library made no w:t");
    if (!xmlAddChild(run, t)) {
        xmlFreeNode(t);
        return QV_FAIL(qv::null, "the XML library did not append w:t");
    }
    // The run owns t by now, so a failure here leaves the w:t in the run.
    QV_TRY(xml::XmlElement::setTextContent(text, t));
    // Only a space counts: " a" and "a " are marked, "a b" is not. front() and back() need the
    // test for empty text before them.
    if (!text.empty() && (text.front() == ' ' || text.back() == ' '))
        xmlNodeSetSpacePreserve(t, 1);
    return qv::ok;
}

qv::ECode RunPartMixin::addRunContentNodes(xmlNode* run, const std::string& text) {
    if (!run)
        return QV_FAIL(qv::null, "no run to add content to");
    xmlNs* const w = wOf(run);
    std::string pending;
    const auto flush = [&]() -> qv::ECode {
        // Keeps empty w:t elements out when control characters follow each other or stand at
        // either end.
        if (pending.empty())
            return qv::ok;
        QV_TRY(addTextNode(run, pending));
        pending.clear();
        return qv::ok;
    };
    // For example "a\tb\n" gives w:t "a", w:tab, w:t "b", w:br, while "\r\n" gives both a w:cr and
    // a w:br. Going byte by byte is sound for UTF-8, whose multi-byte characters contain none of
    // these three bytes.
    for (const char c : text) {
        const char* element = c == '\t' ? xelem::tab : c == '\r' ? xelem::cr : c == '\n' ? xelem::br : nullptr;
        if (!element) {
            pending += c;
            continue;
        }
        // The text gathered so far must go in before the element, or the children would be out of
        // order.
        QV_TRY(flush());
        QV_TRY(appendEmpty(run, w, element));
    }
    QV_TRY(flush());
    return qv::ok;
}

qv::ECode RunPartMixin::getFontHint(xmlNode* run, ooxml::FontHint& hint) {
    hint = ooxml::FontHint::standard;
    xmlNode* const rPr = leadingProperties(run);
    if (!rPr)
        return qv::ok;
    // The loop does not stop at a match, so a later hint overrides an earlier one, and a w:rFonts
    // without a hint changes nothing.
    for (xmlNode* child = rPr->children; child; child = child->next) {
        if (!wnames::is(child, rPr->ns, xelem::rFonts))
            continue;
        const xmlChar* const value = wnames::attribute(child, rPr->ns, xattr::hint);
        if (!value)
            continue;
        if (xmlStrEqual(value, wnames::bad(xval::cs)))
            hint = ooxml::FontHint::complexScript;
        else if (xmlStrEqual(value, wnames::bad(xval::eastAsia)))
            hint = ooxml::FontHint::eastAsian;
        else if (xmlStrEqual(value, wnames::bad(xval::_default)))
            hint = ooxml::FontHint::standard;
        else
            return QV_FAIL(qv::unrecognized,
                           qv::withDetails("unknown font hint", {{"w:hint", reinterpret_cast<const char*>(value)}})
                               .c_str());
    }
    return qv::ok;
}

qv::ECode RunPartMixin::getLanguageProp(const ooxml::OoxmlDocumentContext::Locales& locales, xmlNode* run,
                                        i18n::DashLocale& language) {
    ooxml::FontHint hint;
    QV_TRY(getFontHint(run, hint));
    // The names below must keep the order of the FontHint values. For example the hint "eastAsia"
    // is 1, so locales[1] is the default and names[1], w:eastAsia, may replace it.
    const int index = static_cast<int>(hint);
    language = locales[index];
    xmlNode* const rPr = leadingProperties(run);
    xmlNode* const lang = rPr ? wnames::child(rPr, rPr->ns, xelem::lang) : nullptr;
    if (!lang)
        return qv::ok;
    const char* const names[] = {xattr::bidi, xattr::eastAsia, xattr::val};
    if (const xmlChar* value = wnames::attribute(lang, rPr->ns, names[index]))
        language = i18n::DashLocale(reinterpret_cast<const char*>(value));
    return qv::ok;
}

qv::ECode RunPartMixin::sortRPrChildren(xmlNode* rPr) {
    QV_TRY(wnames::sortChildren(rPr, xelem::rPr, rPrChildren()));
    return qv::ok;
}

} // namespace docx
