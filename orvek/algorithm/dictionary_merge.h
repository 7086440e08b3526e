#ifndef DOVETEL_ORVEK_ALGORITHM_DICTIONARY_MERGE_H
#define DOVETEL_ORVEK_ALGORITHM_DICTIONARY_MERGE_H

// Merges three versions of a dictionary key by key. Equal values settle a
// key at once; a key whose versions conflict, or whose values may not be
// compared, is handed to the merge subject and its resolution packed back.
// With dependencies, a depender's key is settled before its dependees', and
// once a key went to the subject, the keys it depends on go there too.
// Reached through the merge operations of Dictionary, which put an empty
// dictionary in each missing place.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

namespace orvek {

class DictionaryMerge {
public:
    // On success `out` is a new dictionary (source merger, the base's
    // descriptor and metadata): the entries settled directly in settling
    // order, then those the subject resolved, latest resolved first.
    // qv::null for a missing version or a link to a value the dictionary does not
    // hold, qv::mismatch for versions that are not dictionaries of the base's kind,
    // qv::inaccessible when the links over the three versions form a cycle.
    [[nodiscard]] static qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                             const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out);
};

} // namespace orvek

#endif
