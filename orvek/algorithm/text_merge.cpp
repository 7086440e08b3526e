/*
 * Merges two edited versions of a text with their common base, word by word. merge3way cuts the
 * three passages into items, merge3wayItemized diffs the base against both legs in parallel, and
 * convert turns the two edit scripts into lists of unchanged, removed and added entries. A second
 * diff, run over those two lists, shows which changes belong to one leg and which to both. Its
 * script is reordered, checked against the share-of-change limit and turned into merged items with
 * a source and an action, and touching changes of different sources are flagged as conflicts. A
 * result of qv::pointless means that the texts differ too much, or too awkwardly, for a word-level
 * merge.
 */
#include "orvek/algorithm/text_merge.h"

#include "core/logger/logger.h"
#include "orvek/algorithm/conflict_marking.h"
#include "orvek/algorithm/dtl_ex/dtl_ex.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/results/merge_detail_style.h"
#include "orvek/results/merged_text_item.h"
#include "orvek/system/global_thread_pool.h"
#include "orvek/text/grammar_part.h"
#include "orvek/text/text_item_factory.h"
#include "orvek/text/text_itemized_passage.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_mark.h"
#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_passage.h"
#include "orvek/text/text_segment.h"

#include <boost/functional/hash.hpp>
#include <boost/icl/interval_set.hpp>
#include <boost/icl/right_open_interval.hpp>

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <map>
#include <tuple>

namespace orvek {

namespace {

// The action and source vary, but the conflict flag is set in all details built here, so the
// constants below describe conflicting text.
MergeDetail conflictDetail(const EMergeAction& action, const EMergeSource& source) {
    return MergeDetail().set_action(action).set_source(source).set_conflict(true);
}

// Every diff of this module stays within the one work limit.
[[maybe_unused]] const bool gLimitSet = (setDiffCoordinateLimit(theDiffCoordinateLimit), true);

} // namespace

const DescriptorSPtr TextMerge::desc::mergeDetailStyle = DescriptorFactory::create("merge detail style");

const MergeDetail TextMerge::mergeDetailBase = conflictDetail(EMergeAction::removed(), EMergeSource::legs());
// The source is the leg that made the removal, not the one that still has the text: what base and
// leg 1 share was removed by leg 2, and the next constant mirrors this.
const MergeDetail TextMerge::mergeDetailBaseLeg1 = conflictDetail(EMergeAction::removed(), EMergeSource::leg2());
const MergeDetail TextMerge::mergeDetailBaseLeg2 = conflictDetail(EMergeAction::removed(), EMergeSource::leg1());
const MergeDetail TextMerge::mergeDetailLeg1 = conflictDetail(EMergeAction::added(), EMergeSource::leg1());
const MergeDetail TextMerge::mergeDetailLeg2 = conflictDetail(EMergeAction::added(), EMergeSource::leg2());
const MergeDetail TextMerge::mergeDetailLegs = conflictDetail(EMergeAction::added(), EMergeSource::legs());

const MergeDetailStyleSPtr gErrorStyle = MergeDetailStylePartial::Builder().set_detail(MergeDetail()).finalize();

// A null item counts as no mark, so callers may pass an item without checking it first.
bool isParagraphMark(const TextItemSPtr& item) {
    return item && TextItemFactory::isA(item, TextParagraphMarkPartial::staticInprocId());
}

namespace {

typedef TextMerge::DiffElement2 DiffElement2;
typedef TextMerge::ChangeList ChangeList;
typedef std::pair<DiffElement2, dtl::eleminfo> Entry2;
typedef std::vector<Entry2> Script2;

// An added entry has no base item, so its leg item decides; removed and unchanged entries are
// judged by their base item.
bool isParagraphMark(const DiffElement2& element) {
    return orvek::isParagraphMark(element.baseItem ? element.baseItem : element.legItem);
}

// The share-of-change test: fewer blocks of changes allow a larger share.
bool fewEnoughChanges(const TextMergeOptions& options, std::uint64_t total, std::uint64_t changed,
                      std::uint64_t blocks) {
    // With a percentage of 50 and a bonus of 10, two blocks give 50 + (8 * 50) / 10 = 90, no
    // blocks give 100, and ten or more leave 50. The division by bonus is reached only when blocks
    // < bonus, so bonus is above zero there. A total of zero fails the test, which makes an empty
    // script count as too much change.
    std::uint64_t limit = options.maxChangedPercentage;
    const std::uint64_t bonus = options.maxLessChangesBonus;
    if (blocks < bonus)
        limit = limit + ((bonus - blocks) * limit) / bonus;
    return total != 0 && limit >= (changed * 100) / total;
}

// Equality of change-list entries for the diff of the two legs' lists.
class DiffCompare2 {
public:
    bool impl(const DiffElement2& a, const DiffElement2& b) const {
        // Base items are compared by pointer, not by text: both lists take them from the same base
        // passage, so the same word at another place in the base does not match. Added entries
        // have no base item on either side and are told apart by their leg items.
        if (a.type != b.type || a.baseItem != b.baseItem)
            return false;
        // A removed entry has no leg item, so equal type and base item already settle it.
        if (!a.legItem)
            return true;
        bool equal = false;
        // A comparator has no way to report a failure, so an error is cleared and the entries
        // count as different. Both then stay in the script as changes of separate legs.
        if (qv::isError(a.legItem->isEqual(b.legItem, equal))) {
            qv::ignoreError();
            return false;
        }
        return equal;
    }
};

// Order inside one run of differences of the two lists: unchanged, removed,
// added; leg 2's positions shifted by the offset so both legs' changes
// interleave by position, leg 1's first at equal keys.
class CompareElements2 {
public:
    // Marks a run that holds entries of one list only. operator() tests for it before calling
    // key(), since adding this maximum to a position would overflow.
    static const std::int64_t noOffset = std::numeric_limits<std::int64_t>::max();
    explicit CompareElements2(std::int64_t offset) : offset_(offset) {}

    bool operator()(const Entry2& x, const Entry2& y) const {
        if (x.first.type != y.first.type)
            return x.first.type < y.first.type;
        if (offset_ == noOffset)
            return x.second.type < y.second.type;
        const std::int64_t keyX = key(x), keyY = key(y);
        if (keyX != keyY)
            return keyX < keyY;
        return x.second.type < y.second.type;
    }

private:
    // In the diff of the two lists sesAdd means that the entry comes from leg 2's list, whatever
    // its own type says, so the shift applies to leg 2 alone.
    std::int64_t key(const Entry2& e) const { return e.first.position + (e.second.type == sesAdd ? offset_ : 0); }
    std::int64_t offset_;
};

// Sorts each stretch between common entries on its own; the common entries keep their places and
// act as fixed points for both legs.
void orderRunsOfDifferences(Script2& script) {
    std::size_t i = 0;
    while (i < script.size()) {
        if (script[i].second.type == sesCommon) {
            ++i;
            continue;
        }
        std::size_t end = i;
        bool haveA = false, haveB = false;
        std::int64_t minA = 0, minB = 0;
        for (; end < script.size() && script[end].second.type != sesCommon; ++end) {
            const std::int64_t position = script[end].first.position;
            if (script[end].second.type == sesDelete) {
                minA = haveA ? std::min(minA, position) : position;
                haveA = true;
            } else {
                minB = haveB ? std::min(minB, position) : position;
                haveB = true;
            }
        }
        // Lines up the first positions of both legs in the run. If leg 1 starts at 5 and leg 2 at
        // 7, the offset is -2, so leg 2's entries at 7 and 8 sort as 5 and 6.
        const std::int64_t offset = haveA && haveB ? minA - minB : CompareElements2::noOffset;
        // The sort must be stable: entries with equal keys, and all entries of one type in a
        // one-sided run, keep the order the diff gave them.
        std::stable_sort(script.begin() + i, script.begin() + end, CompareElements2(offset));
        i = end;
    }
}

// Returns null both for a null base item, as added entries have, and for a base item without an
// entry in the map. It uses find, so a lookup never inserts an empty entry.
TextItemSPtr lookUp(const TextMerge::BaseToLegMap& map, const TextItemSPtr& baseItem) {
    if (!baseItem)
        return TextItemSPtr();
    const auto found = map.find(baseItem);
    return found == map.end() ? TextItemSPtr() : found->second;
}

typedef boost::shared_ptr<MergedTextItemPartial::Builder> MergedItemBuilderSPtr;

// Bytes of text plus paragraphs of the passages: the most items they can be cut into.
std::uint64_t textSize(const ObjectSPtr* const versions[3]) {
    std::uint64_t size = 0;
    for (int i = 0; i < 3; ++i)
        for (const TextParagraphSPtr& paragraph : TextPassage::downcast(*versions[i])->paragraphs())
            size += paragraph->text().size() + 1;
    return size;
}

// Scopes of whole-paragraph fallback open on this thread; a task run by a
// waiting thread starts with none.
thread_local unsigned gWholeParagraphFallbacks = 0;

// A thread_local variable cannot be a template argument because its address differs per thread;
// the registration below takes this function instead.
unsigned& wholeParagraphFallbacks() { return gWholeParagraphFallbacks; }

[[maybe_unused]] const bool gFallbacksPerTask =
    tpool::registerTaskLocalVariable<unsigned, &wholeParagraphFallbacks>();

} // namespace

// A counter rather than a flag, so that the end of an inner scope leaves an outer one active.
TextMerge::WholeParagraphFallback::WholeParagraphFallback() { ++gWholeParagraphFallbacks; }

TextMerge::WholeParagraphFallback::~WholeParagraphFallback() { --gWholeParagraphFallbacks; }

bool TextMerge::WholeParagraphFallback::active() { return gWholeParagraphFallbacks != 0; }

// All three passages are required. The result is assigned after the last step that can fail, so on
// an error the caller's object stays as it was.
qv::ECode TextMerge::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base, const ObjectSPtr& leg1,
                               const ObjectSPtr& leg2, ObjectSPtr& result) {
    if (!base || !leg1 || !leg2)
        return QV_FAIL(qv::null, "a text passage to merge is missing");
    TextItemizedPassageSPtr itemized[3];
    const ObjectSPtr* const versions[3] = {&base, &leg1, &leg2};
    // The size is checked before itemizing, so texts over the limit are turned down before any
    // items are made or diffed.
    const std::uint64_t size = textSize(versions);
    if (size > theTextLimit) {
        const std::string message = qv::withDetails("the texts are too long for a word-level merge",
                                                    {{"size", std::to_string(size)},
                                                     {"limit", std::to_string(theTextLimit)}});
        return QV_FAIL(qv::unable, message.c_str());
    }
    for (int i = 0; i < 3; ++i)
        QV_TRY(TextPassage::downcast(*versions[i])->itemize(EGrammarPart::word(), itemized[i]));
    TextItemizedPassageSPtr merged;
    QV_TRY(merge3wayItemized(subject, itemized[0], itemized[1], itemized[2], merged));
    TextPassageSPtr passage;
    QV_TRY(pullTogether(subject, merged, passage));
    result = passage;
    return qv::ok;
}

qv::ECode TextMerge::merge3wayItemized(const MergeObjectsSubjectSPtr& subject, const TextItemizedPassageSPtr& base,
                                       const TextItemizedPassageSPtr& leg1, const TextItemizedPassageSPtr& leg2,
                                       TextItemizedPassageSPtr& merged) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    if (!base || !leg1 || !leg2)
        return QV_FAIL(qv::null, "a text passage to merge is missing");
    assert(gThreadPool && "the engine pool exists from start-up level 3 on");

    typedef Diff<TextItemSPtr, std::vector<TextItemSPtr>, TextItem::Compare> ItemDiff;
    ItemDiff diff1(base->items(), leg1->items());
    ItemDiff diff2(base->items(), leg2->items());
    // Both tasks use frame-owned diffs: both end before anything else.
    tpool::Future futures[2];
    {
        // Waits for both tasks when the block ends, even if starting the second one throws. The
        // tasks work on diff1 and diff2, which live in this frame and must not be destroyed while
        // a task runs. The futures are declared outside the block so that their reports can still
        // be read after it.
        const tpool::WaitOnExit composed(futures, 2);
        futures[0] = async_compose(*gThreadPool, diff1);
        futures[1] = async_compose(*gThreadPool, diff2);
    }
    // Both tasks have ended by now, so returning on the first failure leaves nothing running.
    QV_TRY(tpool::waitForReport(futures[0]));
    QV_TRY(tpool::waitForReport(futures[1]));

    ChangeList list1, list2;
    BaseToLegMap map1, map2;
    // Without a subject (no notices either) the defaults apply.
    const TextMergeOptions options = subject ? subject->textOptions() : TextMergeOptions();
    // Changes slide along repeated words and blanks to where they were made.
    EditScript script1 = diff1.takeSes(), script2 = diff2.takeSes();
    slideChanges(script1, base->items(), leg1->items(), TextItem::Compare());
    slideChanges(script2, base->items(), leg2->items(), TextItem::Compare());
    // Fails with qv::pointless if this leg alone has changed too much, before the two legs are
    // compared at all.
    QV_TRY(convert(options, script1, leg1->items(), list1, map1));
    QV_TRY(convert(options, script2, leg2->items(), list2, map2));

    // This diff compares changes, not words. In its script sesDelete marks an entry found in leg
    // 1's list only, sesAdd one found in leg 2's list only, and sesCommon one found in both. What
    // happened to the text itself is in the entry's type: 0 unchanged, 1 removed, 2 added.
    Diff<DiffElement2, ChangeList, DiffCompare2> diff(list1, list2);
    QV_TRY(compose(diff));
    Script2 script = diff.getSes();
    orderRunsOfDifferences(script);

    // The last paragraph mark ends the list.
    for (std::size_t i = script.size(); i-- > 0;) {
        if (isParagraphMark(script[i].first)) {
            // Moves the mark behind the entries that follow it and keeps their order: mark, a, b
            // becomes a, b, mark.
            if (i + 1 != script.size())
                std::rotate(script.begin() + i, script.begin() + i + 1, script.end());
            break;
        }
    }

    // Entry types 0 0 1 2 0 2 give three changes in two blocks out of six entries, so 50 percent.
    // Sorting has put unchanged entries first within a run, so the changes of a run lie together
    // and are not counted as several blocks.
    std::uint64_t changed = 0, blocks = 0;
    bool inBlock = false;
    for (const Entry2& entry : script) {
        const bool isChange = entry.first.type != 0;
        changed += isChange ? 1 : 0;
        if (isChange && !inBlock)
            ++blocks;
        inBlock = isChange;
    }
    if (!fewEnoughChanges(options, script.size(), changed, blocks))
        return QV_FAIL(qv::pointless, nullptr);

    // These three vectors run in parallel: an entry that is skipped below adds to none of them, so
    // one index refers to the same item in all three and in the conflict flags.
    std::vector<MergedItemBuilderSPtr> builders;
    std::vector<ChangeSource> sources;
    std::vector<bool> markChanged; // a paragraph mark a leg added or removed
    builders.reserve(script.size());
    sources.reserve(script.size());
    markChanged.reserve(script.size());
    for (const Entry2& entry : script) {
        const DiffElement2& element = entry.first;
        const long long editType = entry.second.type;
        // Kept by one leg, changed by the other: the other leg's entries stand for it.
        if (editType != sesCommon && element.type == 0)
            continue;
        MergedItemBuilderSPtr builder = boost::make_shared<MergedTextItemPartial::Builder>();
        MergeDetail detail;
        detail.set_action(element.type == 1   ? EMergeAction::removed()
                          : element.type == 2 ? EMergeAction::added()
                                              : EMergeAction::no());
        ChangeSource source = ChangeSource::none;
        TextItemSPtr legItem2;
        if (editType == sesDelete) {
            // A change of leg 1 only.
            detail.set_source(EMergeSource::leg1());
            source = ChangeSource::leg1;
            if (element.baseItem)
                builder->set_base(element.baseItem);
            if (element.legItem)
                builder->set_leg1(element.legItem);
            // Leg 1 removed an item that leg 2 may still have; the map supplies leg 2's copy. For
            // an item added by leg 1 there is no base item and the lookup gives null.
            legItem2 = lookUp(map2, element.baseItem);
        } else if (editType == sesAdd) {
            // A change of leg 2 only.
            detail.set_source(EMergeSource::leg2());
            source = ChangeSource::leg2;
            if (element.baseItem)
                builder->set_base(element.baseItem);
            // The mirror case: leg 2 made the change, so leg 1's copy of the base item comes from
            // leg 1's map.
            const TextItemSPtr legItem1 = lookUp(map1, element.baseItem);
            if (legItem1)
                builder->set_leg1(legItem1);
            legItem2 = element.legItem;
        } else {
            // In both lists: unchanged by both, or the same change in both legs.
            if (element.type == 0) {
                detail.set_source(EMergeSource::all());
            } else {
                detail.set_source(EMergeSource::legs());
                source = ChangeSource::legs;
            }
            if (element.baseItem)
                builder->set_base(element.baseItem);
            if (element.legItem)
                builder->set_leg1(element.legItem);
            // The script entry carries leg 1's element, so leg 2's own item is fetched from its
            // list. The diff counts from one, hence the -1.
            legItem2 = list2[static_cast<std::size_t>(entry.second.afterIdx - 1)].legItem;
        }
        if (legItem2)
            builder->set_leg2(legItem2);
        builder->set_detail(detail);
        builders.push_back(builder);
        sources.push_back(source);
        markChanged.push_back(element.type != 0 && isParagraphMark(element));
    }

    // Changes of different sources that touch are in conflict.
    const std::vector<bool> inConflict = findConflicts(sources).inside;
    // Where the legs' conflicting changes add or remove a paragraph mark,
    // the words of different paragraphs mix: accepting or rejecting them
    // would leave pieces of paragraphs. Whole paragraphs merge instead,
    // where the caller can.
    if (WholeParagraphFallback::active()) {
        // Without an active fallback scope such changes are not refused; they stay in the result
        // and are flagged as conflicts below.
        for (std::size_t i = 0; i < builders.size(); ++i)
            if (inConflict[i] && markChanged[i])
                return QV_FAIL(qv::pointless, "conflicting changes of the legs move paragraph boundaries");
    }
    // The flag has to be set while the items are still builders, since conflicts are known only
    // after all sources are collected.
    for (std::size_t i = 0; i < builders.size(); ++i)
        if (inConflict[i])
            builders[i]->mutable_detail()->set_conflict(true);

    TextItemizedPassage::Builder passage;
    std::vector<TextItemSPtr>& items = *passage.mutable_items();
    items.reserve(builders.size());
    for (const MergedItemBuilderSPtr& builder : builders)
        items.push_back(builder->finalize());
    // The merged passage takes its descriptor from the base; descriptors of the legs are not
    // compared or merged here.
    if (base->exist_descriptor())
        passage.set_descriptor(base->descriptor());
    merged = passage.finalize();
    return qv::ok;
}

// Turns the script of one leg into its change list and fills the map from base items to leg items.
// Within a block all removals come before all additions, so that a rewritten stretch reads as one
// replacement instead of alternating words.
qv::ECode TextMerge::convert(const TextMergeOptions& options, const EditScript& script,
                             const std::vector<TextItemSPtr>& legItems, ChangeList& changeList, BaseToLegMap& map) {
    const std::size_t size = script.size();
    const std::uint64_t hole = options.minSizeOfChangesHole;
    std::uint64_t total = 0, changed = 0, blocks = 0;
    changeList.reserve(changeList.size() + size);
    map.reserve(map.size() + size);

    // The indexes in the script start at one, those of the vector at zero.
    const auto legItem = [&legItems](long long index) { return legItems[static_cast<std::size_t>(index - 1)]; };

    std::size_t i = 0;
    while (i < size) {
        if (script[i].second.type == sesCommon) {
            // An unchanged item outside a block.
            DiffElement2 element;
            element.position = script[i].second.beforeIdx;
            element.baseItem = script[i].first;
            element.legItem = legItem(script[i].second.afterIdx);
            // Lets merge3wayItemized find this leg's copy of an item that the other leg changed.
            map[element.baseItem] = element.legItem;
            changeList.push_back(element);
            ++total;
            ++i;
            continue;
        }

        // A block: the changes from here on, with the short gaps between them.
        std::size_t end = i;
        for (;;) {
            while (end < size && script[end].second.type != sesCommon)
                ++end;
            // The last test also keeps end + hole within the script, which the loop below relies
            // on when it reads script[k]. A hole of zero turns bridging off.
            if (end >= size || hole == 0 || size - end < hole)
                break;
            // A gap of fewer than `hole` unchanged items joins the changes
            // around it; a paragraph mark is never bridged, changed or not.
            bool bridged = false;
            // With a hole of 3, gaps of one or two unchanged items can be bridged, but not a gap
            // of three. After a bridge the outer loop goes on from the new end, so one block can
            // take in several gaps.
            for (std::size_t k = end; k < end + hole; ++k) {
                if (orvek::isParagraphMark(script[k].first))
                    break;
                if (script[k].second.type != sesCommon) {
                    end = k;
                    bridged = true;
                    break;
                }
            }
            if (!bridged)
                break;
        }

        ChangeList removed, added, tail;
        // A bridged unchanged item passes both tests and lands on both sides. Base "a b c" and leg
        // "x b y" with a hole of 2 give removed a, b, c and added x, b, y: six changes in one
        // block.
        for (std::size_t k = i; k < end; ++k) {
            const auto& entry = script[k];
            if (entry.second.type != sesAdd) {
                DiffElement2 element;
                element.type = 1;
                element.position = entry.second.beforeIdx;
                element.baseItem = entry.first;
                removed.push_back(element);
            }
            if (entry.second.type != sesDelete) {
                DiffElement2 element;
                element.type = 2;
                if (entry.second.type == sesAdd) {
                    element.position = entry.second.beforeIdx;
                    element.legItem = entry.first;
                } else {
                    element.position = entry.second.afterIdx;
                    element.legItem = legItem(entry.second.afterIdx);
                }
                added.push_back(element);
            }
        }
        // Equal ends of both sides stay unchanged.
        while (!removed.empty() && !added.empty()) {
            bool equal = false;
            // Bridging can leave the same word at the end of both sides. For base "d d" and leg "z
            // d", the script add z, keep d, delete d gives removed d, d and added z, d; the last d
            // moves to the tail, leaving one removal and one addition.
            QV_TRY(removed.back().baseItem->isEqual(added.back().legItem, equal));
            if (!equal)
                break;
            DiffElement2 element;
            element.position = removed.back().position;
            element.baseItem = removed.back().baseItem;
            element.legItem = added.back().legItem;
            tail.push_back(element);
            removed.pop_back();
            added.pop_back();
        }
        // The tail was collected from the back, so it is turned round to text order.
        std::reverse(tail.begin(), tail.end());
        changeList.insert(changeList.end(), removed.begin(), removed.end());
        changeList.insert(changeList.end(), added.begin(), added.end());
        changeList.insert(changeList.end(), tail.begin(), tail.end());
        // A replaced word counts twice, once as removed and once as added, while an unchanged one
        // in the tail counts once and not as a change.
        total += removed.size() + added.size() + tail.size();
        changed += removed.size() + added.size();
        ++blocks;
        i = end;
    }
    if (!fewEnoughChanges(options, total, changed, blocks))
        return QV_FAIL(qv::pointless, nullptr);
    return qv::ok;
}

// Reports each unbroken stretch of conflicting items once, as the half-open range from i to end.
// Without a subject there is nobody to tell, which is no error; a failing notification ends the
// loop and is passed on.
qv::ECode TextMerge::notifyConflicts(const MergeObjectsSubjectSPtr& subject, const std::vector<TextItemSPtr>& items) {
    if (!subject || items.empty())
        return qv::ok;
    std::size_t i = 0;
    while (i < items.size()) {
        if (!MergedTextItem::downcast(items[i])->detail().conflict()) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < items.size() && MergedTextItem::downcast(items[end])->detail().conflict())
            ++end;
        QV_TRY(subject->notifyConflict(i, end, items));
        i = end;
    }
    return qv::ok;
}

} // namespace orvek
