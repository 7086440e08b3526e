/*
 * Hands the three-way merge of running text to the shared merge algorithm, with this passage as
 * the base, and flattens a passage into the item list of a TextItemizedPassage. The paragraphs do
 * the cutting; the passage adds the marks between them and carries over its own descriptor and
 * metadata.
 */
#include "orvek/text/text_passage.h"

#include "core/error/qverror.h"
#include "orvek/object/merge_algorithms.h"
#include "orvek/text/grammar_part.h"
#include "orvek/text/text_itemized_passage.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_mark.h"

namespace orvek {

qv::ECode TextPassage::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                               ObjectSPtr& result) {
    QV_TRY(runMerge3way(EMergeKind::textPassage, subject, shared_from_this(), leg1, leg2, result));
    return qv::ok;
}

qv::ECode TextPassage::merge2way(const MergeObjectsSubjectSPtr&, const ObjectSPtr&, ObjectSPtr&) {
    return QV_FAIL(qv::notImplemented, nullptr);
}

qv::ECode TextPassage::mergeTwins(const MergeObjectsSubjectSPtr&, const ObjectSPtr&, ObjectSPtr&) {
    return QV_FAIL(qv::notImplemented, nullptr);
}

qv::ECode TextPassage::mergeSingle(const MergeObjectsSubjectSPtr&, ObjectSPtr&) {
    return QV_FAIL(qv::notImplemented, nullptr);
}

qv::ECode TextPassage::itemize(const EGrammarPart& part, TextItemizedPassageSPtr& out) const {
    TextItemizedPassage::Builder builder;
    builder.set_grammarPart(part);
    // Points into the builder, so the paragraphs append straight to the list that finalize() hands
    // over. Two paragraphs cut into 3 and 0 segments give 5 items: 3 segments, a mark, a mark.
    std::vector<TextItemSPtr>& items = *builder.mutable_items();
    for (const TextParagraphSPtr& paragraph : paragraphs()) {
        QV_TRY(paragraph->itemize(part, items));
        items.push_back(TextParagraphMarkPartial::Builder().set_paragraph(paragraph).finalize());
    }
    // Copied only when set, so that a missing descriptor stays missing.
    if (exist_descriptor())
        builder.set_descriptor(descriptor());
    if (exist_metaData())
        builder.set_metaData(metaData());
    out = builder.finalize();
    return qv::ok;
}

} // namespace orvek
