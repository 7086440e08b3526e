// Text passages back into paragraphs: one w:p per merged paragraph, with
// its properties, the runs cut where any style changes, HYPERLINK fields
// rebuilt from the hyperlink styles and insertion and deletion marks where
// a leg added or removed text.
//
// Without docx.merge.trackChanges only conflicts are marked: text a leg
// removed cleanly is dropped, text it added is written plainly, and a
// paragraph mark it removed joins the paragraph to the next one; the last
// paragraph, with no next one, goes when nothing of it is left.

#include "docx/story/paragraph_text_passage.h"

#include "core/error/qverror.h"
#include "core/notifier/light_weak_notifier.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/object/docx_metadata.h"
#include "docx/part/field_part-mixin.h"
#include "docx/part/revision_part-mixin.h"
#include "docx/part/run_part-mixin.h"
#include "docx/part/w_names.h"
#include "docx/text/docx_text_style.h"
#include "orvek/algorithm/text_merge.h"
#include "orvek/results/merge_detail_style.h"
#include "orvek/results/merged_text_style.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_passage.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <libxml/tree.h>

namespace docx {

namespace {

using wnames::bad;
typedef orvek::TextParagraphStyle::Subdivision Subdivision;

// Whether the merge writes a mark for the detail: every change when tracked
// changes are asked for, conflicts always.
bool marked(const DocxDocumentContext& context, const orvek::MergeDetail& detail) {
    // A conflict is marked even with tracked changes off; a clean change is then applied without a
    // trace. Several callers rely on this answer to know whether applyMergeDetail will free a
    // removed run or keep it.
    return context.options().trackChanges || detail.conflict();
}

// Details with any other action leave the runs as they are written.
bool changes(const orvek::MergeDetail& detail) {
    return detail.action() == orvek::EMergeAction::added() || detail.action() == orvek::EMergeAction::removed();
}

// The author and date of a mark for the detail's source.
qv::ECode markAuthorAndDate(const ParagraphTextPartMixin::ProviderSPtr& provider, const orvek::MergeDetail& detail,
                            std::string& author, std::string& date, bool& known) {
    // When there is no metadata, author and date are left untouched and known is false.
    // applyMergeDetail therefore keeps the defaults it filled in beforehand, while writeMark uses
    // known to leave its mark without them.
    DocxMetadataSPtr metadata;
    QV_TRY(DocxMetadata::obtain(provider, detail.source(), metadata));
    known = bool(metadata);
    if (metadata) {
        QV_TRY(metadata->authorString(author));
        date = metadata->markDate();
    }
    return qv::ok;
}

// The style under the descriptor when it is of the kind T.
template <class T>
boost::shared_ptr<T> styleOf(const Subdivision& subdivision, const orvek::DescriptorSPtr& descriptor) {
    // Null both when the subdivision has no style under the descriptor and when that style is of
    // another type, so callers need one test.
    return boost::dynamic_pointer_cast<T>(subdivision.find(descriptor));
}

// The hyperlink of a merged hyperlink style, when it still has an instruction.
DocxHyperlinkStyleSPtr linkOf(const orvek::MergedTextStyleSPtr& merged) {
    const DocxHyperlinkStyleSPtr link =
        merged ? boost::dynamic_pointer_cast<DocxHyperlinkStyle>(merged->style()) : DocxHyperlinkStyleSPtr();
    // Null unless the whole chain down to the instruction node is there; a link without an
    // instruction is written as ordinary runs, because no field could be built from it.
    return link && link->instrTextElement() && link->instrTextElement()->node() ? link : DocxHyperlinkStyleSPtr();
}

// Two subdivisions belong to one field when their links are one style or
// hold equal instructions.
qv::ECode sameLink(const orvek::MergedTextStyleSPtr& a, const orvek::MergedTextStyleSPtr& b, bool& same) {
    // Also true for two null styles. openField always passes a real one first, so there a
    // subdivision without a link compares as different.
    if (a == b) {
        same = true;
        return qv::ok;
    }
    const DocxHyperlinkStyleSPtr x = linkOf(a), y = linkOf(b);
    same = false;
    if (x && y)
        QV_TRY(x->isEqual(y, same));
    return qv::ok;
}

// Writes the runs of one paragraph. addRuns fills the subdivisions and then calls write(), which
// goes through them in order and calls openField where a hyperlink starts. Most members are
// references to the arguments of addRuns, so an object of this type must not outlive that call.
struct Runs {
    Runs(const orvek::TextParagraph& paragraph, const ParagraphTextPartMixin::ProviderSPtr& provider,
         const orvek::DescriptorSPtr& hyperlinkStyle, const orvek::DescriptorSPtr& rPrStyle, xmlNode* p,
         const DocxDocumentContextSPtr& context)
        : paragraph(paragraph), provider(provider), hyperlinkStyle(hyperlinkStyle), rPrStyle(rPrStyle), p(p),
          context(context) {}

    const orvek::TextParagraph& paragraph;
    const ParagraphTextPartMixin::ProviderSPtr& provider;
    const orvek::DescriptorSPtr& hyperlinkStyle;
    const orvek::DescriptorSPtr& rPrStyle;
    xmlNode* p;
    const DocxDocumentContextSPtr& context;
    // Stretches of the paragraph between style changes, in text order; each one that is written
    // becomes one w:r.
    std::vector<Subdivision> subdivisions;

    // The field of the open hyperlink.
    bool open = false;
    // Index of the last subdivision under the open field, which is where the end character is
    // written. It has meaning only while open is true.
    std::size_t last = 0;
    // The runs that make up the field itself, without its display text: begin, the instruction
    // unless that has marks of its own, separate and end. They are collected so that one change
    // can be marked on them together.
    std::vector<xmlNode*> fieldRuns;
    // True while all subdivisions of the field carry a detail with the same action. Only then was
    // the whole link added or removed, and fieldDetail applies to the field runs as well.
    bool fieldDetailKept = false;
    orvek::MergeDetail fieldDetail;

    // Returns the merged style rather than the hyperlink in it, because openField also needs its
    // detail.
    orvek::MergedTextStyleSPtr link(std::size_t i) const {
        const orvek::MergedTextStyleSPtr merged = styleOf<orvek::MergedTextStyle>(subdivisions[i], hyperlinkStyle);
        return linkOf(merged) ? merged : orvek::MergedTextStyleSPtr();
    }

    orvek::MergeDetailStyleSPtr detail(std::size_t i) const {
        return styleOf<orvek::MergeDetailStyle>(subdivisions[i], orvek::TextMerge::desc::mergeDetailStyle);
    }

    // Writes the begin character, the instruction and the separator ahead of the display text, and
    // works out how far the field reaches. The display runs and the end character follow from
    // write(), so this must be called before the first run of the link is created.
    qv::ECode openField(std::size_t i, const orvek::MergedTextStyleSPtr& merged) {
        const DocxHyperlinkStyleSPtr hyperlink = linkOf(merged);
        QV_TRY(FieldPartMixin::appendFieldChar(p, FieldPartMixin::xval::begin, fieldRuns));
        xmlNode* instruction = nullptr;
        QV_TRY(FieldPartMixin::appendFieldInstrText(p, hyperlink->instrTextElement(), instruction));
        const xml::XmlElementSPtr& previous = hyperlink->prevInstrTextElement();
        // A copy, since its action is overwritten below while the merged style has to keep its
        // own.
        orvek::MergeDetail changed = merged->detail();
        // Without an earlier instruction, or when the change is not to be marked, the new
        // instruction stands alone and shares the fate of the field runs. Otherwise both
        // instructions are written with marks of their own and stay out of fieldRuns, so they are
        // not marked a second time.
        if (!previous || !previous->node() || !marked(*context, changed)) {
            fieldRuns.push_back(instruction);
        } else {
            // The target changed: the new instruction inserted, the old one deleted.
            xmlNode* old = nullptr;
            QV_TRY(FieldPartMixin::appendFieldInstrText(p, previous, old));
            QV_TRY(ParagraphTextPartMixin::applyMergeDetail(changed.set_action(orvek::EMergeAction::added()), provider,
                                                        instruction, context));
            // In this branch marked() has already said yes, so the removal wraps or marks the old
            // run and does not free it; the loop below can still use the pointer.
            QV_TRY(ParagraphTextPartMixin::applyMergeDetail(changed.set_action(orvek::EMergeAction::removed()), provider,
                                                        old, context));
            for (xmlNode* child = old->children; child; child = child->next)
                if (wnames::isElement(child)) {
                    // WordprocessingML keeps the instruction of a deleted field in w:delInstrText,
                    // as it keeps deleted text in w:delText.
                    xmlNodeSetName(child, bad("delInstrText"));
                    break;
                }
        }
        QV_TRY(FieldPartMixin::appendFieldChar(p, FieldPartMixin::xval::separate, fieldRuns));
        const orvek::MergeDetailStyleSPtr first = detail(i);
        fieldDetailKept = bool(first);
        if (first)
            fieldDetail = first->detail();
        // The field runs over every following subdivision of the same link.
        last = i;
        // Looks ahead so that a link cut into several runs, say by a bold word, still becomes one
        // field. If subdivisions 2, 3 and 4 have equal links and 5 has none, last moves from 2 to
        // 4.
        while (last + 1 < subdivisions.size()) {
            bool same = false;
            QV_TRY(sameLink(merged, link(last + 1), same));
            if (!same)
                break;
            ++last;
            const orvek::MergeDetailStyleSPtr next = detail(last);
            // One subdivision that is unchanged, or changed the other way, is enough to keep the
            // field itself unmarked; its display runs still get their own marks in write().
            if (!next || next->detail().action() != fieldDetail.action())
                fieldDetailKept = false;
        }
        open = true;
        return qv::ok;
    }

    // Nodes are appended to the end of the paragraph, so the order of the calls here is the order
    // in the document: field start, display runs, field end.
    qv::ECode write() {
        const std::string& text = paragraph.text();
        for (std::size_t i = 0; i < subdivisions.size(); ++i) {
            const Subdivision& subdivision = subdivisions[i];
            // Ranges are clamped to the text, and the end never falls before the start. With 10
            // bytes of text, 8 to 12 becomes 8 to 10, and 12 to 15 becomes the empty range 10 to
            // 10, so substr is not asked for a position past the end.
            const std::size_t start = std::min(subdivision.start.value(), text.size());
            const std::size_t end = std::min(std::max(subdivision.end.value(), start), text.size());
            // While a field is open, its subdivisions are not asked for a link again: openField
            // has already found that they belong to it, and a second look would start a nested
            // field.
            const orvek::MergedTextStyleSPtr merged = open ? orvek::MergedTextStyleSPtr() : link(i);
            // An empty stretch is still written when it starts a link or lies inside one. A link
            // without display text would otherwise vanish, and skipping the subdivision at last
            // would leave the field without its end character.
            if (end <= start && !open && !merged)
                continue; // a cut that covers no text
            if (merged)
                QV_TRY(openField(i, merged));
            xmlNode* const run = xmlNewChild(p, p->ns, bad(xelem::r), nullptr);
            if (!run)
                return QV_FAIL(qv::null, "the XML library made no run");
            // The properties are cloned in before the text because w:rPr has to be the first child
            // of a run.
            const DocxTextStyleSPtr runStyle = styleOf<DocxTextStyle>(subdivision, rPrStyle);
            if (runStyle && runStyle->propsElement() && runStyle->propsElement()->node())
                QV_TRY(xml::XmlElement::cloneElement(runStyle->propsElement(), run));
            QV_TRY(RunPartMixin::addRunContentNodes(run, text.substr(start, end - start)));
            // The end character goes in after the last display run, and only now are all the field
            // runs known, so the field's change is applied here in one call.
            if (open && i == last) {
                QV_TRY(FieldPartMixin::appendFieldChar(p, FieldPartMixin::xval::end, fieldRuns));
                if (fieldDetailKept)
                    QV_TRY(ParagraphTextPartMixin::applyMergeDetail(fieldDetail, provider, fieldRuns, context));
                open = false;
                // The pointers must not be kept: a clean removal has just freed these runs.
                fieldRuns.clear();
            }
            // Must stay the last use of run, which is freed when the change is a removal that gets
            // no mark.
            if (const orvek::MergeDetailStyleSPtr change = detail(i))
                QV_TRY(ParagraphTextPartMixin::applyMergeDetail(change->detail(), provider, run, context));
        }
        return qv::ok;
    }

    // Runs is not derived from the mixin, so the element name used in write() is declared here.
    struct xelem {
        static constexpr const char* r = "r";
    };
};

// Whether the paragraph holds anything but its properties.
bool holdsContent(const xmlNode* p) {
    // Text nodes between elements do not count, but an element of any other name does, even a run
    // with nothing in it.
    for (const xmlNode* child = p->children; child; child = child->next)
        if (wnames::isElement(child) && !wnames::isNamed(child, "pPr"))
            return true;
    return false;
}

// The mark of the paragraph: its run properties and, where the merge
// added or removed it and a mark is written, a w:ins or w:del.
qv::ECode writeMark(const orvek::TextParagraph& paragraph, const ParagraphTextPartMixin::ProviderSPtr& provider,
                    const orvek::DescriptorSPtr& rPrStyle, xmlNode* p, xmlNs* w,
                    const DocxDocumentContextSPtr& context) {
    // Expects the paragraph's own properties to be cloned in already: it then finds that w:pPr and
    // extends it, where the reverse order would give the paragraph two. The variable found is used
    // for two lookups, one for the mark's properties and one for its merge detail.
    orvek::TextStyleSPtr found;
    QV_TRY(paragraph.markStyle(rPrStyle, found));
    const DocxTextStyleSPtr markProps = boost::dynamic_pointer_cast<DocxTextStyle>(found);
    QV_TRY(paragraph.markStyle(orvek::TextMerge::desc::mergeDetailStyle, found));
    const orvek::MergeDetailStyleSPtr markDetail = boost::dynamic_pointer_cast<orvek::MergeDetailStyle>(found);
    const xml::XmlElementSPtr props = markProps ? markProps->propsElement() : xml::XmlElementSPtr();
    const bool hasProps = props && props->node();
    const orvek::MergeDetail detail = markDetail ? markDetail->detail() : orvek::MergeDetail();
    const bool added = detail.action() == orvek::EMergeAction::added();
    const bool removed = detail.action() == orvek::EMergeAction::removed();
    // With run properties, an added or a removed mark is written. Without them only a removed one
    // is, and only if there is a provider to name its author. So a removed mark with neither
    // properties nor provider leaves the paragraph untouched.
    const bool mark = markDetail && marked(*context, detail) && (hasProps ? added || removed : removed && provider);
    if (!hasProps && !mark)
        return qv::ok; // an added mark without run properties gets no mark
    // The w:pPr must be the first child of the paragraph. The w:rPr is put at the end of it for
    // now; makeParagraphs sorts the children of w:pPr afterwards.
    xmlNode* const pPr = xml::XmlNode::getOrAddNamedChild(p, bad("pPr"), w, xml::XmlNode::first);
    xmlNode* const rPr = pPr ? xml::XmlNode::getOrAddNamedChild(pPr, bad("rPr"), w, xml::XmlNode::last) : nullptr;
    if (!rPr)
        return QV_FAIL(qv::null, "the paragraph mark got no rPr");
    // The change element is created before the properties are cloned, and these are appended
    // behind it: in the run properties of a paragraph mark, w:ins and w:del come ahead of the
    // formatting.
    if (mark) {
        xmlNode* const change =
            xml::XmlNode::getOrAddNamedChild(rPr, bad(added ? "ins" : "del"), w, xml::XmlNode::first);
        if (!change)
            return QV_FAIL(qv::null, nullptr);
        std::string author, date;
        bool known = false;
        QV_TRY(markAuthorAndDate(provider, detail, author, date, known));
        if (known) // without metadata the mark stays bare
            QV_TRY(RevisionPartMixin::putPropsOnTrackingNode(change, w, author, date, context));
    }
    // Cloned child by child, because the w:rPr to hold them already exists and may have the change
    // element in it.
    if (hasProps)
        for (xmlNode* child = props->node()->children; child; child = child->next)
            QV_TRY(xml::XmlNode::cloneNode(child, rPr));
    return qv::ok;
}

} // namespace

// Builds each paragraph in a fixed order: properties, mark, text taken over from a joined
// paragraph, its own runs, then sorting. Whether the paragraph stays, waits for the next one or
// goes is decided after that. On an error the paragraphs already written remain under parent, and
// the caller has to deal with them.
qv::ECode ParagraphTextPartMixin::makeParagraphs(const orvek::TextPassageSPtr& passage, const ProviderSPtr& provider,
                                             const orvek::DescriptorSPtr& hyperlinkStyle,
                                             const orvek::DescriptorSPtr& pPrStyle,
                                             const orvek::DescriptorSPtr& rPrStyle, xmlNode* parent,
                                             const DocxDocumentContextSPtr& context,
                                             std::vector<xmlNode*>& paragraphs) {
    if (!context)
        return QV_FAIL(qv::null, "paragraphs are written with their document's context");
    xmlNs* const w = parent ? parent->ns : nullptr;
    // The prefix itself is tested, not just the namespace; a parent that is null or has no
    // namespace fails here as well.
    if (!w || !xmlStrEqual(w->prefix, bad(xns::w)))
        return QV_FAIL(qv::unexpected, nullptr);
    // A paragraph whose mark a leg removed cleanly, waiting to join the next.
    xmlNode* pending = nullptr;
    // Unlinks before freeing, since xmlFreeNode does not take a node out of its tree. Does nothing
    // when no paragraph is waiting, so it can be called on every path.
    const auto dropPending = [&pending]() {
        if (pending) {
            xmlUnlinkNode(pending);
            xmlFreeNode(pending);
            pending = nullptr;
        }
    };
    const std::vector<orvek::TextParagraphSPtr>& all = passage->paragraphs();
    for (std::size_t index = 0; index < all.size(); ++index) {
        const orvek::TextParagraph& paragraph = *all[index];
        xmlNode* const p = xmlNewChild(parent, w, bad(xelem::p), nullptr);
        if (!p) {
            dropPending();
            return QV_FAIL(qv::null, "the XML library made no paragraph");
        }
        // The first paragraph style that has properties is taken and the search ends there, so the
        // paragraph gets one w:pPr.
        for (const orvek::TextParagraphStyleSPtr& range : paragraph.styles()) {
            const DocxTextStyleSPtr style =
                range && range->style() && range->style()->descriptor() == pPrStyle
                    ? boost::dynamic_pointer_cast<DocxTextStyle>(range->style())
                    : DocxTextStyleSPtr();
            if (style && style->propsElement() && style->propsElement()->node()) {
                // The code is checked by hand here and below so that the waiting paragraph is
                // dropped before the function returns.
                const qv::ECode code = xml::XmlElement::cloneElement(style->propsElement(), p);
                if (qv::isError(code)) {
                    dropPending();
                    QV_CONTEXT(nullptr);
                    return code;
                }
                break;
            }
        }
        qv::ECode code = writeMark(paragraph, provider, rPrStyle, p, w, context);
        // Joins before addRuns appends this paragraph's runs. If "One" lost its mark and "Two"
        // follows, the runs of "One" move in behind the new w:pPr, those of "Two" come after, and
        // the result reads "OneTwo". When "Two" has lost its mark as well, the joined paragraph
        // waits in turn and takes both texts along to the next.
        if (!qv::isError(code) && pending) {
            // The joined paragraph's text comes first; the properties are those of the mark that stays.
            for (xmlNode* child = pending->children; child;) {
                // Read in advance, because moving the child to another parent changes its next
                // pointer.
                xmlNode* const next = child->next;
                if (!wnames::isNamed(child, "pPr")) {
                    xmlUnlinkNode(child);
                    xmlAddChild(p, child);
                }
                child = next;
            }
        }
        // By now at most the old w:pPr is left in it if the join took place; after a failed mark
        // it goes with its content.
        dropPending();
        if (!qv::isError(code))
            code = addRuns(all[index], provider, hyperlinkStyle, rPrStyle, p, context);
        // Done after writeMark, which puts its w:rPr last without regard to the order the schema
        // asks of w:pPr.
        if (!qv::isError(code))
            if (xmlNode* const pPr = wnames::child(p, w, "pPr"))
                code = sortPPrChildren(pPr);
        if (qv::isError(code)) {
            QV_CONTEXT(nullptr);
            return code;
        }
        orvek::TextStyleSPtr found;
        QV_TRY(paragraph.markStyle(orvek::TextMerge::desc::mergeDetailStyle, found));
        const orvek::MergeDetailStyleSPtr markDetail = boost::dynamic_pointer_cast<orvek::MergeDetailStyle>(found);
        // A removed mark that is itself marked needs no join: the w:del written by writeMark
        // records it and the paragraph stays.
        if (markDetail && markDetail->detail().action() == orvek::EMergeAction::removed() &&
            !marked(*context, markDetail->detail())) {
            if (index + 1 < all.size()) {
                pending = p;
                continue;
            }
            // There is nothing to join the last paragraph to, so if text remains, its own or that
            // of a joined one, the paragraph is kept and listed although its mark was removed.
            if (!holdsContent(p)) {
                // The last mark went with all of its paragraph's text: no paragraph is left there.
                xmlUnlinkNode(p);
                xmlFreeNode(p);
                continue;
            }
        }
        // The list holds plain pointers to nodes that the tree under parent owns.
        paragraphs.push_back(p);
    }
    return qv::ok;
}

// Cuts the paragraph at every point where a style starts or ends and writes a run for each piece.
// A run style over 0 to 10 with a hyperlink over 4 to 8 gives the pieces 0 to 4, 4 to 8 and 8 to
// 10, and the field is built around the middle one.
qv::ECode ParagraphTextPartMixin::addRuns(const orvek::TextParagraphSPtr& paragraph, const ProviderSPtr& provider,
                                      const orvek::DescriptorSPtr& hyperlinkStyle,
                                      const orvek::DescriptorSPtr& rPrStyle, xmlNode* p,
                                      const DocxDocumentContextSPtr& context) {
    if (!context)
        return QV_FAIL(qv::null, "runs are written with their document's context");
    // The field and revision helpers name their elements in this namespace, so it must be in scope
    // at the paragraph before anything is written.
    if (!xml::XmlNode::searchNamespace(p, xml::NamespaceName(xns::w)))
        return QV_FAIL(qv::null, nullptr);
    Runs runs(*paragraph, provider, hyperlinkStyle, rPrStyle, p, context);
    QV_TRY(orvek::TextParagraphStyle::subdivide(paragraph->styles(), runs.subdivisions));
    QV_TRY(runs.write());
    return qv::ok;
}

// Either marks the runs or carries the change out. After a removal that is not marked the runs no
// longer exist, so a caller must not touch its pointers again; after the other outcomes they are
// still in the tree.
qv::ECode ParagraphTextPartMixin::applyMergeDetail(const orvek::MergeDetail& detail, const ProviderSPtr& provider,
                                               const std::vector<xmlNode*>& runs,
                                               const DocxDocumentContextSPtr& context) {
    if (runs.empty() || !changes(detail))
        return qv::ok;
    if (!context)
        return QV_FAIL(qv::null, "changes are marked with their document's context");
    const bool added = detail.action() == orvek::EMergeAction::added();
    if (!marked(*context, detail)) {
        // A clean change: added text is plain, removed text goes.
        if (!added)
            for (xmlNode* run : runs) {
                xmlUnlinkNode(run);
                xmlFreeNode(run);
            }
        return qv::ok;
    }
    // Looked up once from the first run and used for all, which presumes that the runs belong to
    // the same paragraph.
    xmlNs* const w = xml::XmlNode::searchNamespace(runs.front(), xml::NamespaceName(xns::w));
    // Defaults for a mark whose source is unknown: they hold when there is no provider or when it
    // has no metadata for the source. All runs of one call share the same author and date.
    std::string author = "unknown author";
    std::string date = boost::posix_time::to_iso_extended_string(boost::posix_time::second_clock::universal_time());
    bool known = false;
    if (provider)
        QV_TRY(markAuthorAndDate(provider, detail, author, date, known));
    for (xmlNode* run : runs) {
        if (added) {
            // Each run gets a w:ins of its own around it, in the place where the run stood, so the
            // order of the runs does not change.
            xmlNode* const ins = xml::XmlNode::wrapNode(run, w, bad("ins"));
            if (!ins)
                return QV_FAIL(qv::null, "wrapping run node failed");
            QV_TRY(RevisionPartMixin::putPropsOnTrackingNode(ins, w, author, date, context));
        } else {
            xmlNode* mark = nullptr;
            QV_TRY(RevisionPartMixin::addDelRevisionInfoToR(run, author, date, w, context, mark));
        }
    }
    return qv::ok;
}

// The same for a single run, with the same consequence: a clean removal frees it.
qv::ECode ParagraphTextPartMixin::applyMergeDetail(const orvek::MergeDetail& detail, const ProviderSPtr& provider,
                                               xmlNode* run, const DocxDocumentContextSPtr& context) {
    QV_TRY(applyMergeDetail(detail, provider, std::vector<xmlNode*>{run}, context));
    return qv::ok;
}

} // namespace docx
