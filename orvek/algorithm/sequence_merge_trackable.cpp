#include "orvek/algorithm/sequence_merge_trackable.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "orvek/algorithm/conflict_marking.h"
#include "orvek/algorithm/dtl_ex/dtl_ex.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/sequence_merge.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/sequence.h"
#include "orvek/results/sources_merged_blob.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <unordered_map>

namespace orvek {

namespace {

typedef boost::shared_ptr<MergedBlob::Builder> MergedBuilderSPtr;
// A base item (by identity) to the version leg 2 kept, else leg 1's.
typedef std::unordered_map<const Blob*, Blob*> VersionMap;

void recordVersions(const ChangeList& list, VersionMap& versions) {
    for (const SequenceDiffElement& change : list)
        if (change.type == sesCommon && change.baseItem && change.legItem)
            versions[change.baseItem] = change.legItem;
}

void addSource(std::vector<BlobSPtr>& sources, Blob* blob) {
    if (blob && std::find_if(sources.begin(), sources.end(),
                             [blob](const BlobSPtr& source) { return source.get() == blob; }) == sources.end())
        sources.push_back(sharedItem(blob));
}

// The companion of an item is its metadata when that is a blob (the
// format's part that travels apart from the item, such as a slide's notes).
BlobSPtr companionOf(const Blob& item) {
    const ObjectSPtr& meta = item.metaData();
    return meta && ObjectFactory::isA(meta, BlobPartial::staticInprocId()) ? BlobPartial::downcast(meta)
                                                                            : BlobSPtr();
}

// The leg that kept the item changed its companion; a failing comparison
// counts as a change.
bool companionChanged(const Blob& base, const Blob& kept) {
    const BlobSPtr before = companionOf(base);
    const BlobSPtr after = companionOf(kept);
    if (!before || !after)
        return before != after;
    if (before == after)
        return false;
    bool equal = false;
    if (qv::isError(before->isEqual(after, equal))) {
        qv::handleError();
        return true;
    }
    return !equal;
}

// An item one leg removed outright (no addition of that leg in the same
// run of changes, which would replace it) while the other leg kept it but
// changed its companion: the keeping leg's item comes back right after the
// removal, as that leg's addition, and the two meet as a conflict.
void reviveChangedCompanions(std::vector<MergedBuilderSPtr>& builders) {
    std::vector<MergedBuilderSPtr> out;
    std::size_t start = 0;
    while (start < builders.size()) {
        std::size_t end = start;
        bool added[2] = {false, false};
        while (end < builders.size() && builders[end]->build().detail().action() != EMergeAction::no()) {
            const MergeDetail& detail = builders[end]->build().detail();
            if (detail.action() == EMergeAction::added() && detail.source() == EMergeSource::leg1())
                added[0] = true;
            if (detail.action() == EMergeAction::added() && detail.source() == EMergeSource::leg2())
                added[1] = true;
            ++end;
        }
        if (end == start) {
            out.push_back(builders[start++]);
            continue;
        }
        for (std::size_t i = start; i < end; ++i) {
            out.push_back(builders[i]);
            const MergeDetail detail = builders[i]->build().detail();
            const bool byLeg1 = detail.source() == EMergeSource::leg1();
            if (detail.action() != EMergeAction::removed() || (!byLeg1 && detail.source() != EMergeSource::leg2()) ||
                added[byLeg1 ? 0 : 1])
                continue;
            // Every builder here makes a SourcesMergedBlob.
            SourcesMergedBlob::Builder& removal = static_cast<SourcesMergedBlob::Builder&>(*builders[i]);
            std::vector<BlobSPtr> sources = removal.build().sources();
            if (sources.size() != 2 || !companionChanged(*sources[0], *sources[1]))
                continue;
            const BlobSPtr kept = sources.back();
            sources.pop_back();
            removal.set_sources(sources);
            const boost::shared_ptr<SourcesMergedBlob::Builder> back = boost::make_shared<SourcesMergedBlob::Builder>();
            back->set_detail(
                MergeDetail().set_action(EMergeAction::added()).set_source(byLeg1 ? EMergeSource::leg2()
                                                                                  : EMergeSource::leg1()));
            back->set_blob(kept);
            back->set_sources({kept});
            out.push_back(back);
        }
        start = end;
    }
    builders.swap(out);
}

} // namespace

qv::ECode SequenceMergeTrackable_merge3way(const MergeObjectsSubjectSPtr& subject, const SequenceSPtr& base,
                                           const SequenceSPtr& leg1, const SequenceSPtr& leg2, ObjectSPtr& out) {
    QV_TRY(SequenceMergeTrackable::merge3way(subject, base, leg1, leg2, out));
    return qv::ok;
}

qv::ECode SequenceMergeTrackable::merge3way(const MergeObjectsSubjectSPtr& subject, const SequenceSPtr& base,
                                            const SequenceSPtr& leg1, const SequenceSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    std::vector<BlobSPtr> baseItems, leg1Items, leg2Items;
    QV_TRY(SequenceMerge::getMergeVector(subject, base, baseItems));
    QV_TRY(SequenceMerge::getMergeVector(subject, leg1, leg1Items));
    QV_TRY(SequenceMerge::getMergeVector(subject, leg2, leg2Items));

    EditScript script1, script2;
    ItemNumbers numbers;
    QV_TRY(diffLegs(baseItems, leg1Items, leg2Items, script1, script2, numbers));
    QV_TRY(mergeSequenceMetaData(subject, base, leg1, leg2));

    ChangeList list1, list2;
    ChangeKeys keys1, keys2;
    makeChangeList(script1, baseItems, leg1Items, true, numbers, 1, list1, keys1);
    makeChangeList(script2, baseItems, leg2Items, true, numbers, 2, list2, keys2);
    VersionMap versions;
    recordVersions(list1, versions);
    recordVersions(list2, versions);
    ChangeScript script;
    QV_TRY(diffChanges(list1, keys1, list2, keys2, script));

    std::vector<MergedBuilderSPtr> builders;
    builders.reserve(script.size());
    for (const ChangeScript::value_type& entry : script) {
        MergeDetail detail;
        if (!classify(entry, detail))
            continue;
        // The versions this item stands for: the base's, then the legs' in leg order.
        std::vector<BlobSPtr> sources;
        addSource(sources, entry.first.baseItem);
        addSource(sources, entry.first.legItem);
        if (entry.second.type == sesCommon && entry.second.afterIdx >= 1 &&
            static_cast<std::size_t>(entry.second.afterIdx) <= list2.size()) {
            // Both legs' lists hold the entry: leg 2's has leg 2's version.
            const SequenceDiffElement& other = list2[static_cast<std::size_t>(entry.second.afterIdx - 1)];
            addSource(sources, other.baseItem);
            addSource(sources, other.legItem);
        }
        if (entry.first.baseItem) {
            const VersionMap::const_iterator kept = versions.find(entry.first.baseItem);
            if (kept != versions.end())
                addSource(sources, kept->second);
        }
        const boost::shared_ptr<SourcesMergedBlob::Builder> builder =
            boost::make_shared<SourcesMergedBlob::Builder>();
        builder->set_detail(detail);
        // The sources hold equal values: any of them is the merged value.
        if (!sources.empty())
            builder->set_blob(sources.front());
        builder->set_sources(sources);
        builders.push_back(builder);
    }
    reviveChangedCompanions(builders);

    std::vector<BlobSPtr> values;
    QV_TRY((checkForConflicts<Blob, MergedBlob>(subject, builders, values)));
    SequencePartial::Builder result;
    result.set_descriptor(base->descriptor());
    result.mutable_values()->swap(values);
    out = result.finalize();
    return qv::ok;
}

} // namespace orvek
