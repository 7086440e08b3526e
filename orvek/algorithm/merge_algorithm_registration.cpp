// Registers the merge of each object kind with the object model.

#include "orvek/algorithm/blob_merge.h"
#include "orvek/algorithm/dictionary_merge.h"
#include "orvek/algorithm/group_merge.h"
#include "orvek/algorithm/sequence_merge.h"
#include "orvek/algorithm/set_merge.h"
#include "orvek/algorithm/smart_date_merge.h"
#include "orvek/algorithm/smart_number_merge.h"
#include "orvek/algorithm/smart_object_merge.h"
#include "orvek/algorithm/smart_plain_text_merge.h"
#include "orvek/algorithm/text_merge.h"
#include "orvek/object/merge_algorithms.h"

namespace orvek {

namespace {

// Builds the entry for a kind whose Merge class has a function for each of the four cases. A class
// that lacks one of the four names fails to compile here, so the gap cannot show up later as an
// empty slot.
template <class Merge>
MergeAlgorithm allFour() {
    MergeAlgorithm algorithm;
    algorithm.merge3way = &Merge::merge3way;
    algorithm.merge2way = &Merge::merge2way;
    algorithm.mergeTwins = &Merge::mergeTwins;
    algorithm.mergeSingle = &Merge::mergeSingle;
    return algorithm;
}

// Kinds that put an empty version in each missing place.
template <class Merge>
MergeAlgorithm threeWayOnly() {
    // Only the three-way slot is assigned; the other three keep what a default-constructed
    // MergeAlgorithm holds.
    MergeAlgorithm algorithm;
    algorithm.merge3way = &Merge::merge3way;
    return algorithm;
}

// Registration is a side effect of initialising this constant at program start. The && chain stops
// at the first false: if smartDate were refused, blob and set would stay registered and the seven
// kinds from smartNumber on would never be tried.
[[maybe_unused]] const bool gRegistered =
    registerMergeAlgorithm(EMergeKind::blob, allFour<BlobMerge>()) &&
    registerMergeAlgorithm(EMergeKind::set, allFour<SetMerge>()) &&
    registerMergeAlgorithm(EMergeKind::smartDate, allFour<SmartDateMerge>()) &&
    registerMergeAlgorithm(EMergeKind::smartNumber, allFour<SmartNumberMerge>()) &&
    registerMergeAlgorithm(EMergeKind::smartObject, allFour<SmartObjectMerge>()) &&
    registerMergeAlgorithm(EMergeKind::smartPlainText, allFour<SmartPlainTextMerge>()) &&
    registerMergeAlgorithm(EMergeKind::dictionary, threeWayOnly<DictionaryMerge>()) &&
    registerMergeAlgorithm(EMergeKind::group, threeWayOnly<GroupMerge>()) &&
    registerMergeAlgorithm(EMergeKind::sequence, threeWayOnly<SequenceMerge>()) &&
    registerMergeAlgorithm(EMergeKind::textPassage, threeWayOnly<TextMerge>());

} // namespace

} // namespace orvek
