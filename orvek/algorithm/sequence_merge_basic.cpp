#include "orvek/algorithm/sequence_merge_basic.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "orvek/algorithm/conflict_marking.h"
#include "orvek/algorithm/dtl_ex/dtl_ex.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/sequence_merge.h"
#include "orvek/algorithm/text_merge.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/object_blocks.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"
#include "orvek/object/sub_sequence.h"
#include "orvek/results/merged_blob.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <map>

namespace orvek {

namespace {

// 1-based positions, both ends included; empty until widened.
struct Span {
    long long first = 1;
    long long last = 0;

    bool empty() const { return last < first; }
    void widen(long long position) {
        if (empty()) {
            first = last = position;
            return;
        }
        first = std::min(first, position);
        last = std::max(last, position);
    }
};

// Widens the base's and the leg's spans by the entries `entries` of a leg's
// first-level script (change entry k stands for script entry k).
void widenByScript(const EditScript& script, const Span& entries, Span& base, Span& leg) {
    if (entries.empty())
        return;
    const long long end = std::min(entries.last, static_cast<long long>(script.size()));
    for (long long k = std::max(entries.first, 1LL); k <= end; ++k) {
        const dtl::eleminfo& info = script[static_cast<std::size_t>(k - 1)].second;
        switch (info.type) {
        case sesCommon:
            base.widen(info.beforeIdx);
            leg.widen(info.afterIdx);
            break;
        case sesDelete:
            base.widen(info.beforeIdx);
            break;
        default:
            leg.widen(info.beforeIdx);
            break;
        }
    }
}

// The items of `sequence` that the folded span covers; null for an empty span.
ObjectSPtr subSequenceOf(const SequenceSPtr& sequence, const Span& span) {
    if (span.empty() || span.first < 1)
        return ObjectSPtr();
    unsigned long from = static_cast<unsigned long>(span.first);
    unsigned long to = static_cast<unsigned long>(span.last);
    SequenceMerge::updateRange(sequence->rangeManager(), from, to);
    return SubSequence::Builder()
        .set_source(sequence->source())
        .set_descriptor(sequence->subsequenceDescriptor())
        .set_sequence(sequence)
        .set_fromIndex(from)
        .set_toIndex(to)
        .finalize();
}

// Gives a vector's memory back.
template <class T>
void release(std::vector<T>& vector) {
    std::vector<T>().swap(vector);
}

// The details of the merged items, each distinct one held once: a merge
// gives only a few kinds, and one byte an item names its kind.
class DetailKinds {
public:
    void push_back(const MergeDetail& detail) {
        std::size_t kind = 0;
        while (kind < kinds_.size() && kinds_[kind] != detail)
            ++kind;
        if (kind == kinds_.size()) {
            assert(kind <= 0xFF && "a merge gives a few kinds of details");
            kinds_.push_back(detail);
        }
        of_.push_back(static_cast<std::uint8_t>(kind));
    }
    void reserve(std::size_t items) { of_.reserve(items); }
    std::size_t size() const { return of_.size(); }
    const MergeDetail& operator[](std::size_t item) const { return kinds_[of_[item]]; }

private:
    std::vector<MergeDetail> kinds_;
    std::vector<std::uint8_t> of_;
};

// A stretch merged in detail: its last entry and the items that stand for it.
struct SubMerge {
    std::size_t to = 0;
    std::vector<BlobSPtr> items;
};

} // namespace

qv::ECode SequenceMergeBasic_merge3way(const MergeObjectsSubjectSPtr& subject, const SequenceSPtr& base,
                                       const SequenceSPtr& leg1, const SequenceSPtr& leg2, ObjectSPtr& out) {
    QV_TRY(SequenceMergeBasic::merge3way(subject, base, leg1, leg2, out));
    return qv::ok;
}

qv::ECode SequenceMergeBasic::detailedMerge(const MergeObjectsSubjectSPtr& subject, const ChangeScript& script,
                                            std::size_t from, std::size_t to, const EditScript& script1,
                                            const EditScript& script2, const SequenceSPtr& base,
                                            const SequenceSPtr& leg1, const SequenceSPtr& leg2, bool& merged,
                                            std::vector<BlobSPtr>& items) {
    merged = false;
    // The entries of the two change lists that the stretch involves.
    Span list1, list2;
    for (std::size_t i = from; i <= to && i < script.size(); ++i) {
        const ChangeInfo& info = script[i].second;
        if (info.type == sesCommon) {
            list1.widen(info.beforeIdx);
            list2.widen(info.afterIdx);
        } else if (info.type == sesDelete) {
            list1.widen(info.beforeIdx);
        } else {
            list2.widen(info.beforeIdx);
        }
    }
    // The folded positions of each version that those entries touch.
    Span baseSpan, leg1Span, leg2Span;
    widenByScript(script1, list1, baseSpan, leg1Span);
    widenByScript(script2, list2, baseSpan, leg2Span);

    ObjectSPtr resolved;
    qv::ECode code = qv::ok;
    {
        // Given up, the stretch merges item by item, paragraphs whole.
        const TextMerge::WholeParagraphFallback fallback;
        code = subject->resolve(subSequenceOf(base, baseSpan), subSequenceOf(leg1, leg1Span),
                                subSequenceOf(leg2, leg2Span), resolved);
    }
    if (code == qv::unable || code == qv::pointless) {
        // Too different for a detailed merge: the stretch is merged item by item.
        qv::ignoreError();
        return qv::ok;
    }
    if (qv::isError(code)) {
        QV_CONTEXT(nullptr);
        return code;
    }
    if (!resolved || !ObjectFactory::isA(*resolved, SequencePartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, "the detailed merge of a stretch gave no sequence");
    items = SequencePartial::downcast(resolved)->values();
    merged = true;
    return qv::ok;
}

qv::ECode SequenceMergeBasic::merge3way(const MergeObjectsSubjectSPtr& subject, const SequenceSPtr& base,
                                        const SequenceSPtr& leg1, const SequenceSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    // Folded ranges carry a descriptor of this merge alone.
    const DescriptorSPtr internal = DescriptorFactory::create("SequenceMerge internal object");
    std::vector<BlobSPtr> baseCopy, leg1Copy, leg2Copy;
    const std::vector<BlobSPtr>* baseItems = nullptr;
    const std::vector<BlobSPtr>* leg1Items = nullptr;
    const std::vector<BlobSPtr>* leg2Items = nullptr;
    QV_TRY(SequenceMerge::getRangeMergeItems(subject, base, internal, baseCopy, baseItems));
    QV_TRY(SequenceMerge::getRangeMergeItems(subject, leg1, internal, leg1Copy, leg1Items));
    QV_TRY(SequenceMerge::getRangeMergeItems(subject, leg2, internal, leg2Copy, leg2Items));

    EditScript script1, script2;
    ItemNumbers numbers;
    // The versions' items (folded ranges in the copies) outlive the change
    // lists and scripts, which do not own them.
    QV_TRY(diffLegs(*baseItems, *leg1Items, *leg2Items, script1, script2, numbers));
    QV_TRY(mergeSequenceMetaData(subject, base, leg1, leg2));

    // Only the detailed merges read the first-level scripts again: else
    // each goes as soon as its change list stands.
    const bool detailed = base->subsequenceDescriptor() && subject;
    ChangeList list1, list2;
    ChangeKeys keys1, keys2;
    makeChangeList(script1, *baseItems, *leg1Items, false, numbers, 1, list1, keys1);
    release(numbers.leg1);
    if (!detailed)
        release(script1);
    makeChangeList(script2, *baseItems, *leg2Items, false, numbers, 2, list2, keys2);
    numbers = ItemNumbers();
    if (!detailed)
        release(script2);
    ChangeScript script;
    QV_TRY(diffChanges(list1, keys1, list2, keys2, script));
    // The second-level script holds what the rest needs of these.
    release(list1);
    release(list2);
    release(keys1);
    release(keys2);

    // Detailed merges of the stretches between items both legs kept.
    std::map<std::size_t, SubMerge> subMerges;
    if (detailed) {
        std::size_t from = 0, to = 0;
        for (std::size_t i = 0; i <= script.size(); ++i) {
            const bool end = i == script.size();
            if (!end && !(script[i].second.type == sesCommon && script[i].first.type == sesCommon)) {
                to = i;
                continue;
            }
            // Only stretches of two entries or more are offered.
            if (from < to) {
                std::vector<BlobSPtr> items;
                bool merged = false;
                QV_TRY(detailedMerge(subject, script, from, to, script1, script2, base, leg1, leg2, merged, items));
                if (merged) {
                    SubMerge& record = subMerges[from];
                    record.to = to;
                    record.items.swap(items);
                }
            }
            from = i + 1;
            to = 0;
        }
    }

    release(script1);
    release(script2);

    // The merged items and their details, held here: the script and the
    // sub-merges go before the merged blobs take the items' places.
    std::vector<BlobSPtr> items;
    DetailKinds details;
    items.reserve(script.size());
    details.reserve(script.size());
    std::map<std::size_t, SubMerge>::iterator subMerge = subMerges.begin();
    for (std::size_t i = 0; i < script.size();) {
        if (subMerge != subMerges.end() && subMerge->first == i) {
            // A stretch merged in detail: its items stand for all its entries.
            MergeDetail detail;
            detail.set_action(EMergeAction::submerge()).set_source(EMergeSource::multiple());
            for (BlobSPtr& item : subMerge->second.items) {
                items.push_back(std::move(item));
                details.push_back(detail);
            }
            i = subMerge->second.to + 1;
            ++subMerge;
            continue;
        }
        ChangeScript::value_type& entry = script[i++];
        MergeDetail detail;
        if (!classify(entry, detail))
            continue;
        Blob* item = entry.first.baseItem ? entry.first.baseItem : entry.first.legItem;
        if (!item || item->descriptor() != internal) {
            items.push_back(sharedItem(item));
            details.push_back(detail);
            continue;
        }
        // A folded range: each of its items with the range's detail.
        if (!ObjectFactory::isA(*item, ComplexBlobPartial::staticInprocId()))
            return QV_FAIL(qv::null, nullptr);
        for (const BlobSPtr& member : static_cast<const ComplexBlob*>(item)->blobs()) {
            items.push_back(member);
            details.push_back(detail);
        }
    }
    release(script);
    subMerges.clear();
    release(baseCopy);
    release(leg1Copy);
    release(leg2Copy);
    // Room was made for an item an entry; the merged blobs take the items' places.
    items.shrink_to_fit();

    Conflicts conflicts;
    {
        std::vector<ChangeSource> sources;
        sources.reserve(details.size());
        for (std::size_t i = 0; i < details.size(); ++i)
            sources.push_back(changeSourceOf(details[i]));
        conflicts = findConflicts(sources);
    }
    // The merged blobs, a few hundred to an allocation; a short sequence (a
    // header's few paragraphs) gets a block of its size.
    ObjectBlocks blocks(&MergedBlob::footprint, items.size() * sizeof(MergedBlob));
    for (std::size_t i = 0; i < items.size(); ++i) {
        MergedBlob::Builder merged(blocks);
        merged.set_detail(MergeDetail(details[i]).set_conflict(conflicts.inside[i]));
        *merged.mutable_blob() = std::move(items[i]);
        items[i] = boost::static_pointer_cast<Blob>(merged.finalizeIn(blocks));
    }
    QV_TRY(notifyConflicts(subject, conflicts.ranges, items));
    SequencePartial::Builder result;
    result.set_descriptor(base->descriptor());
    result.mutable_values()->swap(items);
    out = result.finalize();
    return qv::ok;
}

} // namespace orvek
