#ifndef DOVETEL_ORVEK_ALGORITHM_SEQUENCE_DIFF_H
#define DOVETEL_ORVEK_ALGORITHM_SEQUENCE_DIFF_H

// The two-level diff that both sequence merges share. Each leg's items are
// diffed against the base's; each edit script becomes a change list; the two
// change lists are diffed against each other, and every entry of that
// second diff stands for one merged item. All diffs of the sequence merges
// are instantiated in sequence_diff.cpp alone.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

#include <dtl/variables.hpp>

#include <cstdint>
#include <utility>
#include <vector>

namespace orvek {

class Blob;
class MergeDetail;
typedef boost::shared_ptr<Blob> BlobSPtr;

// What one leg did to one item: one entry of a change list.
// Type and position share one word, and the items are not owned: the lists
// and scripts hold an entry an item, and the versions' items outlive them.
struct SequenceDiffElement {
    SequenceDiffElement() : type(0), position(0) {}

    long long type : 8;        // of the first-level edit: 0 unchanged, 1 removed, 2 added
    long long position : 56;   // its beforeIdx: base index (unchanged, removed), leg index (added)
    Blob* baseItem = nullptr;  // unchanged and removed entries
    Blob* legItem = nullptr;   // added entries; in the trackable merge also unchanged ones
};

// The shared pointer of an entry's item; null for none.
BlobSPtr sharedItem(Blob* item);

// A first-level edit script: (number, edit information) pairs in script
// order, with the numbering of orvek/algorithm/dtl_ex/dtl_ex.h. An entry
// stands for the item at its beforeIdx (in the base; in the leg for an
// addition); the number is that item's when the items have numbers, else 0.
typedef std::vector<std::pair<std::uint32_t, dtl::eleminfo>> EditScript;
typedef std::vector<SequenceDiffElement> ChangeList;

// The edit information of a second-level entry, as dtl::eleminfo gives it,
// in two words: the script holds an entry a merged item.
struct ChangeInfo {
    ChangeInfo() : beforeIdx(0), afterIdx(0), type(0) {}
    ChangeInfo(const dtl::eleminfo& info) : beforeIdx(info.beforeIdx), afterIdx(info.afterIdx), type(info.type) {}

    long long beforeIdx;
    long long afterIdx : 61;
    long long type : 3; // sesCommon, sesDelete or sesAdd
};
typedef std::vector<std::pair<SequenceDiffElement, ChangeInfo>> ChangeScript;

// Equality of change entries: the same type, the very same base item, and
// equal leg items (both absent, or equal by isEqual; a failing test is
// unequal and leaves no report). Symmetric.
class SequenceDiffCompare {
public:
    bool impl(const SequenceDiffElement& x, const SequenceDiffElement& y) const;
};

// Numbers for the items of the three versions, where the items allow them
// (in-memory byte strings, such as the lines of a text): equal numbers
// exactly where isEqual finds the items equal, so that the diffs compare
// numbers. Empty vectors when the items do not allow them.
struct ItemNumbers {
    std::vector<std::uint32_t> base, leg1, leg2;
    // Per base index, the first index holding the very same object.
    std::vector<std::uint32_t> baseObjects;
    bool usable = false;
};

// One number per change entry, equal exactly where SequenceDiffCompare finds
// the entries equal; empty when the items have no numbers.
typedef std::vector<std::uint64_t> ChangeKeys;

// Diffs the base against leg 1 and against leg 2 as two tasks of the engine
// pool, waits for both, and normalises both scripts: their changes slide
// along runs of equal items (slideChanges), then deletions go before
// additions within each stretch. A diff at the work limit fails with qv::unable.
// `numbers` gets the items' numbers when they allow them.
[[nodiscard]] qv::ECode diffLegs(const std::vector<BlobSPtr>& base, const std::vector<BlobSPtr>& leg1,
                                 const std::vector<BlobSPtr>& leg2, EditScript& script1, EditScript& script2,
                                 ItemNumbers& numbers);

// One change entry per script entry of leg 1 or 2 (`leg`), whose items are
// `legItems`. With `withKept`, an unchanged entry also keeps the leg's own
// item. When the items have numbers, `keys` gets the entries' keys.
void makeChangeList(const EditScript& script, const std::vector<BlobSPtr>& base,
                    const std::vector<BlobSPtr>& legItems, bool withKept, const ItemNumbers& numbers, int leg,
                    ChangeList& list, ChangeKeys& keys);

// Diffs change list 1 against change list 2 on this thread (qv::unable at the work
// limit), then pairAlikeEntries, pairAlikeAdditions and orderRuns. The items both legs kept
// alike are taken as common first and the diff runs between them. The keys
// (both present or both empty) stand in for the entries' comparison.
[[nodiscard]] qv::ECode diffChanges(const ChangeList& list1, const ChangeKeys& keys1, const ChangeList& list2,
                                    const ChangeKeys& keys2, ChangeScript& ordered);

// Joins the entries of one base item that both change lists hold alike
// (both unchanged, or both removed) but that the diff left unpaired, one
// only in leg 1's list and one only in leg 2's: leg 1's becomes an entry
// both legs share, leg 2's goes. Without this an item both legs removed
// would appear twice, and one both kept would be skipped twice and lost; a
// diff leaves such pairs when it pairs crossing additions instead, or when
// the library restarts past its coordinate cap and gives a longer script
// than the shortest.
void pairAlikeEntries(ChangeScript& script);

// Joins additions of equal items that both legs made between the same two
// items both kept, where the diff left them apart, one only in leg 1's list
// and one only in leg 2's: leg 1's becomes an entry both legs share, leg
// 2's goes; pairs keep both legs' orders. The diff leaves them apart where
// other entries cross them: a leg that replaced a stretch of items as a
// whole lists its additions after all its removals, while the other,
// replacing item by item, lists them in between; both copies would come out.
void pairAlikeAdditions(ChangeScript& script);

// Orders every stretch between items both legs kept that holds entries
// only leg 1's list has and entries only leg 2's has. Each leg's changes
// form hunks (its consecutive removals and additions; an addition stands in
// the gap after the last base item its leg reached, and in a hunk that
// replaced its items one for one, in the gap after the item of its rank;
// one both legs made, where leg 1's list has it).
// Hunks of the two legs that overlap in the base make one cluster. Clusters
// keep base order; in each, the base items (removed, or kept by one leg)
// and the additions of leg 1's list come first, by place, then the
// additions only leg 2 made, in leg 2's order: leg 1's whole version of the
// cluster before leg 2's. Other stretches keep the script's order.
void orderRuns(ChangeScript& script);

// The merge detail of a second-level entry; false for an entry to skip (an
// item one leg kept while the other changed it).
bool classify(const ChangeScript::value_type& entry, MergeDetail& detail);

// Merges the base's metadata three ways with the legs' (when the base has
// some), then leg 1's with leg 2's as twins (when both legs have some).
// The results are dropped; a failure ends the sequence merge.
[[nodiscard]] qv::ECode mergeSequenceMetaData(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                              const ObjectSPtr& leg1, const ObjectSPtr& leg2);

} // namespace orvek

#endif
