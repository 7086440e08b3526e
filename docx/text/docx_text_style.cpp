/*
 * Merges the properties of runs and paragraphs and the instructions of hyperlinks by comparing
 * whole elements, and writes the change mark of a replaced property element. The two style classes
 * share the helpers merge3, merge2, mergeOne and isEqualStyle, and pass them a Kind that reads and
 * builds their own element. A successful merge gives a MergedTextStyle naming the side
 * responsible, and merge3 also records the base's element when it was replaced. Contents that
 * cannot be reconciled as a whole give qv::unable. makeMergedResult belongs to the later packing
 * step and adds nodes to the document of the properties it is given, so its caller must hold that
 * document's lock.
 */
#include "docx/text/docx_text_style.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/compare.h"
#include "core/xml/xml_node.h"
#include "docx/object/docx_metadata.h"
#include "docx/part/revision_part-mixin.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/results/merged_text_style.h"

#include <libxml/tree.h>

#include <ostream>

namespace docx {

// One descriptor serves the property children of every part, unlike the descriptors
// DocxStyleObserver takes for each part path.
const orvek::DescriptorSPtr DocxTextStyle::desc::anyPropChild = orvek::DescriptorFactory::create("any prop node child");

namespace {

using orvek::EMergeSource;
using orvek::ObjectSPtr;
typedef orvek::ObjectPartial::ESourceId Source;

// A missing wrapper and a wrapper without a node both count as no element; the comparisons below
// rely on that.
xmlNode* nodeOf(const xml::XmlElementSPtr& element) { return element ? element->node() : nullptr; }

// Both absent, or both present and equal in content.
bool matches(const xml::XmlElementSPtr& a, const xml::XmlElementSPtr& b) {
    // An empty w:rPr and a missing one do not match: one node is null and the other is not, so the
    // answer is false.
    xmlNode* const x = nodeOf(a);
    xmlNode* const y = nodeOf(b);
    if (!x || !y)
        return !x && !y;
    return xml::Compare::compare(x, y, xml::Compare::byContent) == 0;
}

// What the merges need to know of one kind of style.
struct Kind {
    // A null style has to give a null element, because merge3 passes its legs on without testing
    // them.
    xml::XmlElementSPtr (*element)(const ObjectSPtr& style);
    // A new style of the kind holding the element, and the previous one when given.
    orvek::TextStyleSPtr (*make)(const xml::XmlElementSPtr& element, const xml::XmlElementSPtr* previous);
    // Whether an element the base lacks can be merged at all.
    bool mergesAdditions;
};

xml::XmlElementSPtr propsOf(const ObjectSPtr& style) {
    return style ? DocxTextStyle::downcast(style)->propsElement() : xml::XmlElementSPtr();
}

xml::XmlElementSPtr instrOf(const ObjectSPtr& style) {
    return style ? DocxHyperlinkStyle::downcast(style)->instrTextElement() : xml::XmlElementSPtr();
}

// previous has three states. A null pointer records nothing, a pointer to a null element records
// that there were no properties before, and a pointer to an element records that element.
// changed_prevPropsElement() tells the first from the second.
orvek::TextStyleSPtr makeTextStyle(const xml::XmlElementSPtr& element, const xml::XmlElementSPtr* previous) {
    DocxTextStylePartial::Builder builder;
    if (element)
        builder.set_propsElement(element);
    if (previous)
        builder.set_prevPropsElement(*previous);
    return builder.finalize();
}

orvek::TextStyleSPtr makeHyperlinkStyle(const xml::XmlElementSPtr& element, const xml::XmlElementSPtr* previous) {
    DocxHyperlinkStylePartial::Builder builder;
    if (element)
        builder.set_instrTextElement(element);
    if (previous)
        builder.set_prevInstrTextElement(*previous);
    return builder.finalize();
}

// The kinds differ in more than their types: a w:rPr the base lacks can be merged as an addition,
// while an instruction the base lacks makes merge3 answer qv::unable.
const Kind theTextKind = {&propsOf, &makeTextStyle, true};
const Kind theHyperlinkKind = {&instrOf, &makeHyperlinkStyle, false};

// The inner style gets no descriptor here; the wrapper carries it, and packMergedStyle reads it
// from there. A null descriptor leaves the field unset.
void merged(const orvek::DescriptorSPtr& descriptor, const EMergeSource& source, const orvek::TextStyleSPtr& style,
            ObjectSPtr& out) {
    orvek::MergedTextStylePartial::Builder builder;
    if (descriptor)
        builder.set_descriptor(descriptor);
    builder.set_detail(orvek::MergeDetail().set_source(source)).set_style(style);
    out = builder.finalize();
}

// If the base and leg 1 hold w:b and leg 2 holds w:b and w:i, keptBy1 is true and keptBy2 false.
// The result is then leg 2's element, credited to leg 2, with the base's element as the previous
// one.
qv::ECode merge3(const Kind& kind, const ObjectSPtr& base, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                 ObjectSPtr& out) {
    // Null styles pass this check, since a leg may lack the style altogether.
    for (const ObjectSPtr* style : {&base, &leg1, &leg2})
        if (*style && (*style)->source() == Source::invalid())
            return QV_FAIL(qv::unexpected, nullptr);
    const xml::XmlElementSPtr b = kind.element(base);
    const xml::XmlElementSPtr l1 = kind.element(leg1);
    const xml::XmlElementSPtr l2 = kind.element(leg2);
    const orvek::DescriptorSPtr descriptor = base ? base->descriptor() : orvek::DescriptorSPtr();
    if (!kind.mergesAdditions && !nodeOf(b) && (nodeOf(l1) || nodeOf(l2)))
        return QV_FAIL(qv::unable, nullptr); // a link the base lacks, even if both legs added it alike
    // A leg without the element counts as having removed it when the base has one. If both legs
    // removed it, neither kept it, but the two absences match, so the removal is credited to both
    // legs.
    const bool keptBy1 = matches(b, l1);
    const bool keptBy2 = matches(b, l2);
    // No previous element is recorded for an unchanged style, which is how packing knows to write
    // no mark.
    if (keptBy1 && keptBy2) // unchanged
        merged(descriptor, EMergeSource::all(), kind.make(b, nullptr), out);
    else if (keptBy1) // leg 2 changed it
        merged(descriptor, EMergeSource::leg2(), kind.make(l2, &b), out);
    else if (keptBy2) // leg 1 changed it
        merged(descriptor, EMergeSource::leg1(), kind.make(l1, &b), out);
    else if (matches(l1, l2)) // both changed it alike
        merged(descriptor, EMergeSource::legs(), kind.make(l1, &b), out);
    else // both changed it differently
        return QV_FAIL(qv::unable, nullptr);
    return qv::ok;
}

// Base and one leg; the source names the leg that lacks the style.
qv::ECode merge2(const Kind& kind, const ObjectSPtr& base, const ObjectSPtr& leg, ObjectSPtr& out) {
    // Only a style that the remaining leg left as it was can be merged. A change in one leg
    // against a removal in the other is a conflict. Both styles are dereferenced, so neither may
    // be null.
    const xml::XmlElementSPtr b = kind.element(base);
    if (!matches(b, kind.element(leg)))
        return QV_FAIL(qv::unable, nullptr);
    // If the style at hand is leg 1's, leg 2 is the one that dropped it, so the source becomes leg
    // 2.
    EMergeSource source;
    if (leg->source() == Source::leg1())
        source = EMergeSource::leg2();
    else if (leg->source() == Source::leg2())
        source = EMergeSource::leg1();
    else if (leg->source() == Source::base())
        return QV_FAIL(qv::impossible, nullptr);
    merged(base->descriptor(), source, kind.make(b, nullptr), out);
    return qv::ok;
}

// There is nothing to compare with, so this cannot fail. A style found only in leg 1 is credited
// to leg 1 with its element carried over, and no previous element is recorded.
void mergeOne(const Kind& kind, const ObjectSPtr& style, ObjectSPtr& out) {
    EMergeSource source;
    if (style->source() == Source::leg1())
        source = EMergeSource::leg1();
    else if (style->source() == Source::leg2())
        source = EMergeSource::leg2();
    else if (style->source() == Source::base())
        source = EMergeSource::legs(); // both legs dropped it
    merged(style->descriptor(), source, kind.make(kind.element(style), nullptr), out);
}

qv::ECode isEqualStyle(const Kind& kind, const orvek::TextStyle& self, const xml::XmlElementSPtr& mine,
                       const ObjectSPtr& other, bool& equal) {
    // A missing counterpart is an ordinary inequality and not an error.
    if (!other) {
        equal = false;
        return qv::ok;
    }
    // Neither this cast nor the one in kind.element checks the type, so the other object must be
    // of the same kind.
    const orvek::TextStyle& theirs = static_cast<const orvek::TextStyle&>(*other);
    // Checksums only serve to prove a difference early. If one is missing or they are equal, the
    // contents are still compared.
    if (self.exist_crc() && theirs.exist_crc() && self.crc() != theirs.crc()) {
        equal = false;
        return qv::ok;
    }
    equal = matches(mine, kind.element(other));
    return qv::ok;
}

// An absent element prints as the placeholder, which keeps it apart from an empty property
// element, printed as XML.
qv::ECode dumpStyle(const orvek::DescriptorSPtr& descriptor, const xml::XmlElementSPtr& element, std::ostream& out) {
    std::string text = "<none>";
    if (xmlNode* const node = nodeOf(element)) {
        text.clear();
        QV_TRY(xml::XmlNode::dump(node, xml::XmlNode::compact, 0, text));
    }
    out << orvek::descriptorText(descriptor) << " : " << text << '\n';
    return qv::ok;
}

// A style of the builder's kind without element, with self's descriptor.
template <class Builder>
orvek::TextStyleSPtr emptyStyle(const orvek::TextStyle& self, const Source& source) {
    // Keeping the descriptor lets DocxStyleObserver still recognise the empty style, since it goes
    // by descriptors.
    Builder builder;
    if (self.exist_descriptor())
        builder.set_descriptor(self.descriptor());
    return builder.set_source(source).finalize();
}

} // namespace

// Run and paragraph styles.

qv::ECode DocxTextStyle::doMerge(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& base,
                                 const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) {
    // The base is an argument here and may be null. Equal properties added by both legs then
    // merge, credited to both, with a recorded but null previous element; different ones give
    // qv::unable.
    QV_TRY(merge3(theTextKind, base, leg1, leg2, out));
    return qv::ok;
}

qv::ECode DocxTextStyle::merge3way(const orvek::MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                   const ObjectSPtr& leg2, ObjectSPtr& out) {
    // This style acts as the base, and the object must already be held by a shared pointer for
    // shared_from_this to work.
    QV_TRY(doMerge(subject, shared_from_this(), leg1, leg2, out));
    return qv::ok;
}

qv::ECode DocxTextStyle::merge2way(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& leg, ObjectSPtr& out) {
    QV_TRY(merge2(theTextKind, shared_from_this(), leg, out));
    return qv::ok;
}

qv::ECode DocxTextStyle::mergeTwins(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& other,
                                    ObjectSPtr& out) {
    // With no base to compare against, only equal contents can be merged. No previous element is
    // recorded, so packing writes no mark although the source is both legs.
    if (!matches(propsElement(), propsOf(other)))
        return QV_FAIL(qv::unable, nullptr);
    merged(descriptor(), EMergeSource::legs(), makeTextStyle(propsElement(), nullptr), out);
    return qv::ok;
}

qv::ECode DocxTextStyle::mergeSingle(const orvek::MergeObjectsSubjectSPtr&, ObjectSPtr& out) {
    mergeOne(theTextKind, shared_from_this(), out);
    return qv::ok;
}

qv::ECode DocxTextStyle::dump(std::ostream& out) const {
    QV_TRY(dumpStyle(descriptor(), propsElement(), out));
    return qv::ok;
}

qv::ECode DocxTextStyle::isEqual(const ObjectSPtr& other, bool& equal) const {
    QV_TRY(isEqualStyle(theTextKind, *this, propsElement(), other, equal));
    return qv::ok;
}

qv::ECode DocxTextStyle::createEmpty(const orvek::ObjectPartial::ESourceId& source, orvek::TextStyleSPtr& out) const {
    out = emptyStyle<DocxTextStylePartial::Builder>(*this, source);
    return qv::ok;
}

qv::ECode DocxTextStyle::makeMergedResult(const xml::XmlElementSPtr& props, const xml::XmlElementSPtr& prevProps,
                                          const DocxMetadataSPtr& metadata, bool trackChanges,
                                          const orvek::DescriptorSPtr& descriptor,
                                          const xml::ElementName& propsName, const xml::ElementName& changeName,
                                          ObjectSPtr& out) {
    DocxTextStylePartial::Builder builder;
    if (descriptor)
        builder.set_descriptor(descriptor);
    // No properties now and none before gives a style without an element, which is a valid result.
    if (!nodeOf(props)) {
        if (nodeOf(prevProps)) // the caller gives an empty element for removed properties
            return QV_FAIL(qv::null, "removed properties come without an empty element");
        out = builder.finalize();
        return qv::ok;
    }
    // The copy declares what it uses, so the input tree is never touched.
    xmlNode* copy = nullptr;
    // The clone lands in the document props belongs to; packMergedStyle has by then moved props
    // into the output document.
    QV_TRY(xml::XmlNode::cloneNodeUnlinked(props->node(), props->doc(), copy));
    const xml::XmlElementSPtr element = xml::XmlElementFactory::create(copy, props->doc(), xml::XmlObject::owned);
    // copy is the node that element wraps, so a mark added through it appears in the result. An
    // empty previous element still gets a mark; a null one does not. With tracking off, the new
    // properties are written alone.
    if (trackChanges && nodeOf(prevProps))
        QV_TRY(combineNewAndOld(copy, prevProps, metadata, propsName, changeName));
    out = builder.set_propsElement(element).finalize();
    return qv::ok;
}

qv::ECode DocxTextStyle::combineNewAndOld(xmlNode* node, const xml::XmlElementSPtr& prevProps,
                                          const DocxMetadataSPtr& metadata, const xml::ElementName& propsName,
                                          const xml::ElementName& changeName) {
    if (!metadata)
        return qv::ok;
    // The clone has no parent, so the search can only find a declaration on the clone itself.
    xmlNs* const w = xml::XmlNode::searchNamespace(node, xml::NamespaceName(RevisionPartMixin::xns::w));
    // xmlNewChild appends, which puts the mark after the other properties, where WordprocessingML
    // expects it. Sorting therefore has to be finished before this step.
    xmlNode* const change = xmlNewChild(node, w, changeName, nullptr);
    if (!change)
        return QV_FAIL(qv::null, "the XML library made no property change element");
    std::string author;
    QV_TRY(metadata->authorString(author));
    QV_TRY(RevisionPartMixin::putPropsOnTrackingNode(change, w, author, metadata->markDate(),
                                                     DocxDocumentContextSPtr()));
    // For a run that gained w:i, the w:rPr ends up holding w:b, w:i and a w:rPrChange, which in
    // turn holds a w:rPr with w:b alone.
    if (xmlNode* const previous = nodeOf(prevProps)) {
        xmlNode* copy = nullptr;
        QV_TRY(xml::XmlNode::cloneNode(previous, change, copy));
        // Previous properties hold no change marks; a w:pPrChange no mark properties.
        RevisionPartMixin::cleanPropertiesSnapshot(copy, w);
    } else if (!xmlNewChild(change, w, propsName, nullptr)) {
        return QV_FAIL(qv::null, "the XML library made no empty property element");
    }
    return qv::ok;
}

// Hyperlink styles.

qv::ECode DocxHyperlinkStyle::merge3way(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& leg1,
                                        const ObjectSPtr& leg2, ObjectSPtr& out) {
    // Both legs adding the same link to a base without one still gives qv::unable here, while a
    // link changed by one leg is taken over with the old instruction as previous.
    QV_TRY(merge3(theHyperlinkKind, shared_from_this(), leg1, leg2, out));
    return qv::ok;
}

qv::ECode DocxHyperlinkStyle::merge2way(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& leg,
                                        ObjectSPtr& out) {
    QV_TRY(merge2(theHyperlinkKind, shared_from_this(), leg, out));
    return qv::ok;
}

qv::ECode DocxHyperlinkStyle::mergeTwins(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& other,
                                         ObjectSPtr& out) {
    bool equal = false;
    // Going through isEqual lets differing checksums settle the matter before any XML is compared,
    // and a null counterpart ends as qv::unable.
    QV_TRY(isEqual(other, equal));
    if (!equal)
        return QV_FAIL(qv::unable, nullptr);
    merged(descriptor(), EMergeSource::legs(), makeHyperlinkStyle(instrTextElement(), nullptr), out);
    return qv::ok;
}

qv::ECode DocxHyperlinkStyle::mergeSingle(const orvek::MergeObjectsSubjectSPtr&, ObjectSPtr& out) {
    mergeOne(theHyperlinkKind, shared_from_this(), out);
    return qv::ok;
}

qv::ECode DocxHyperlinkStyle::dump(std::ostream& out) const {
    QV_TRY(dumpStyle(descriptor(), instrTextElement(), out));
    return qv::ok;
}

qv::ECode DocxHyperlinkStyle::isEqual(const ObjectSPtr& other, bool& equal) const {
    QV_TRY(isEqualStyle(theHyperlinkKind, *this, instrTextElement(), other, equal));
    return qv::ok;
}

qv::ECode DocxHyperlinkStyle::createEmpty(const orvek::ObjectPartial::ESourceId& source,
                                          orvek::TextStyleSPtr& out) const {
    // merge3 reads such a style as a base without a link, so an instruction in either leg then
    // gives qv::unable.
    out = emptyStyle<DocxHyperlinkStylePartial::Builder>(*this, source);
    return qv::ok;
}

} // namespace docx
