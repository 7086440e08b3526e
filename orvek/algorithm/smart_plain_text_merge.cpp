/*
 * Merges text values by the rule stored in them. Each operation first passes its inputs to
 * viewTexts, which refuses versions whose parameters differ, then selects the rule by the first
 * version's type and hands the chosen text to buildText. Cases without all three versions reuse
 * the same helpers, with an empty text or the base's text in place of the missing one. An unknown
 * rule fails before `out` is written, and the subject is not consulted.
 */
#include "orvek/algorithm/smart_plain_text_merge.h"

#include "orvek/algorithm/smart_merge_support.h"
#include "orvek/object/smarts/smart_plain_text.h"

#include <string>

namespace orvek {

namespace {

typedef SmartPlainTextPartial::EType TextType;
typedef std::vector<SmartPlainTextSPtr> Texts;

// Both texts: an empty one gives the other, equal ones that text, and two
// different ones are joined, the smaller (byte order) first.
std::string chooseLegContent(const std::string& a, const std::string& b, const std::string& delimiter) {
    // Two empty texts also end here and give an empty result without a delimiter.
    if (a.empty())
        return b;
    if (b.empty() || a == b)
        return a;
    // Sorting makes the result independent of which leg comes first: "b" and "a" with the
    // delimiter ";" give "a;b" either way.
    return a < b ? a + delimiter + b : b + delimiter + a;
}

// The leg that changed the text wins; when both did, the smaller text.
const std::string& recentContent(const std::string& base, const std::string& a, const std::string& b) {
    // If neither leg changed, b equals the base and is still the right answer. The returned
    // reference is to a or b, not to base, which mergeTwins passes as a temporary.
    if (base == a)
        return b;
    if (base == b)
        return a;
    // Base "m" with legs "z" and "c" gives "c"; equal legs give a.
    return b < a ? b : a;
}

// A leg that moved away from the principal value wins; when both did, the
// principal value stays.
const std::string& choosePrincipal(const std::string& a, const std::string& b, const std::string& principal) {
    // With principal "p", the texts "p" and "q" give "q", but "q" and "r" give "p". Two equal
    // texts "q" and "q" also give "p", since both moved away.
    if (a == principal)
        return b;
    if (b == principal)
        return a;
    return principal;
}

// The same rule and parameter everywhere; qv::null, qv::mismatch as the other kinds.
qv::ECode viewTexts(std::initializer_list<const ObjectSPtr*> inputs, Texts& v) {
    const qv::ECode code = viewSmartValues(inputs, v);
    if (qv::isError(code))
        return code;
    // The first text is compared with itself too, so a single input passes. The codes go back
    // bare; the calling operation raises the failure with QV_FAIL.
    for (const SmartPlainTextSPtr& text : v)
        if (text->parameter() != v.front()->parameter())
            return qv::mismatch;
    return qv::ok;
}

// Everything but the text comes from the first version, so the result keeps its rule and parameter
// and can be merged again by them.
void buildText(const SmartPlainText& first, const std::string& text, ObjectSPtr& out) {
    out = SmartPlainTextPartial::Builder()
              .set_source(ObjectPartial::ESourceId::merger())
              .set_descriptor(first.descriptor())
              .set_type(first.type())
              .set_text(text)
              .set_parameter(first.parameter())
              .finalize();
}

} // namespace

qv::ECode SmartPlainTextMerge::merge3way(const MergeObjectsSubjectSPtr&, const ObjectSPtr& base, const ObjectSPtr& leg1,
                                         const ObjectSPtr& leg2, ObjectSPtr& out) {
    Texts v;
    const qv::ECode code = viewTexts({&base, &leg1, &leg2}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    const SmartPlainText &b = *v[0], &l1 = *v[1], &l2 = *v[2];
    const TextType& type = b.type();
    // The base's text plays no part in description: with base "a", legs "a" and "b" are still
    // joined. Substitute ignores all three texts and yields the parameter.
    if (type == TextType::description())
        buildText(b, chooseLegContent(l1.text(), l2.text(), l1.delimiter()), out);
    else if (type == TextType::legacy())
        buildText(b, b.text(), out);
    else if (type == TextType::recent())
        buildText(b, recentContent(b.text(), l1.text(), l2.text()), out);
    else if (type == TextType::substitute())
        buildText(b, b.parameter(), out);
    else if (type == TextType::principal())
        buildText(b, choosePrincipal(l1.text(), l2.text(), b.parameter()), out);
    else
        return QV_FAIL(qv::impossible, nullptr);
    return qv::ok;
}

qv::ECode SmartPlainTextMerge::merge2way(const MergeObjectsSubjectSPtr&, const ObjectSPtr& base, const ObjectSPtr& leg,
                                         ObjectSPtr& out) {
    Texts v;
    const qv::ECode code = viewTexts({&base, &leg}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    const SmartPlainText &b = *v[0], &l = *v[1];
    const TextType& type = b.type();
    // With one leg there is nothing to join or rank, so its text is taken even when empty. For
    // principal the base's text stands in for the second leg: with parameter "p", base "q" and leg
    // "r" give "p".
    if (type == TextType::description() || type == TextType::recent())
        buildText(b, l.text(), out);
    else if (type == TextType::legacy())
        buildText(b, b.text(), out);
    else if (type == TextType::substitute())
        buildText(b, b.parameter(), out);
    else if (type == TextType::principal())
        buildText(b, choosePrincipal(b.text(), l.text(), b.parameter()), out);
    else
        return QV_FAIL(qv::impossible, nullptr);
    return qv::ok;
}

qv::ECode SmartPlainTextMerge::mergeTwins(const MergeObjectsSubjectSPtr&, const ObjectSPtr& leg1,
                                          const ObjectSPtr& leg2, ObjectSPtr& out) {
    Texts v;
    const qv::ECode code = viewTexts({&leg1, &leg2}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    const SmartPlainText &l1 = *v[0], &l2 = *v[1];
    const TextType& type = l1.type();
    // Without a base, legacy has no text to keep and gives an empty one. Recent compares with an
    // empty base, so an empty leg counts as unchanged: "" and "b" give "b", while "a" and "b" give
    // "a".
    if (type == TextType::description())
        buildText(l1, chooseLegContent(l1.text(), l2.text(), l1.delimiter()), out);
    else if (type == TextType::legacy())
        buildText(l1, std::string(), out);
    else if (type == TextType::recent())
        buildText(l1, recentContent(std::string(), l1.text(), l2.text()), out);
    else if (type == TextType::substitute())
        buildText(l1, l1.parameter(), out);
    else if (type == TextType::principal())
        buildText(l1, choosePrincipal(l1.text(), l2.text(), l1.parameter()), out);
    else
        return QV_FAIL(qv::impossible, nullptr);
    return qv::ok;
}

qv::ECode SmartPlainTextMerge::mergeSingle(const MergeObjectsSubjectSPtr&, const ObjectSPtr& object, ObjectSPtr& out) {
    Texts v;
    const qv::ECode code = viewTexts({&object}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    const SmartPlainText& single = *v[0];
    const TextType& type = single.type();
    // Substitute is the one rule that replaces a single text. The others are listed by name so
    // that an unknown rule still reaches the failure below.
    if (type == TextType::substitute())
        buildText(single, single.parameter(), out);
    else if (type == TextType::description() || type == TextType::legacy() || type == TextType::recent() ||
             type == TextType::principal())
        buildText(single, single.text(), out);
    else
        return QV_FAIL(qv::impossible, nullptr);
    return qv::ok;
}

} // namespace orvek
