#ifndef DOVETEL_ORVEK_OBJECT_MERGE_ALGORITHMS_H
#define DOVETEL_ORVEK_OBJECT_MERGE_ALGORITHMS_H

// The merge algorithms of the object kinds. The algorithms build on the
// object model, so the model cannot call them: the algorithm library
// registers them before main runs, and each kind's merge operations call
// them through this table. A kind without a registered operation answers
// qv::notImplemented with a message naming it.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

namespace orvek {

// The kinds whose merges live in the algorithm library.
enum class EMergeKind : int {
    blob,
    dictionary,
    group,
    sequence,
    set,
    smartDate,
    smartNumber,
    smartObject,
    smartPlainText,
    textPassage,
    count,
};

// A kind's operations; a kind that merges every case through its three-way
// merge leaves the others null. The arguments are those of the Object
// operations with the object itself first.
struct MergeAlgorithm {
    qv::ECode (*merge3way)(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base, const ObjectSPtr& leg1,
                           const ObjectSPtr& leg2, ObjectSPtr& out) = nullptr;
    qv::ECode (*merge2way)(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base, const ObjectSPtr& leg,
                           ObjectSPtr& out) = nullptr;
    qv::ECode (*mergeTwins)(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                            ObjectSPtr& out) = nullptr;
    qv::ECode (*mergeSingle)(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& object,
                             ObjectSPtr& out) = nullptr;
};

// Sets a kind's operations; for static initialisers, before main runs.
bool registerMergeAlgorithm(EMergeKind kind, const MergeAlgorithm& algorithm);

// The registered operations, each answering what the algorithm answers.
[[nodiscard]] qv::ECode runMerge3way(EMergeKind kind, const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                     const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out);
[[nodiscard]] qv::ECode runMerge2way(EMergeKind kind, const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                     const ObjectSPtr& leg, ObjectSPtr& out);
[[nodiscard]] qv::ECode runMergeTwins(EMergeKind kind, const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& out);
[[nodiscard]] qv::ECode runMergeSingle(EMergeKind kind, const MergeObjectsSubjectSPtr& subject,
                                       const ObjectSPtr& object, ObjectSPtr& out);

} // namespace orvek

#endif
