#ifndef DOVETEL_ORVEK_ALGORITHM_SMART_NUMBER_MERGE_H
#define DOVETEL_ORVEK_ALGORITHM_SMART_NUMBER_MERGE_H

// A number merged by its rule (creditRevision, maximal); the arithmetic
// saturates at the limits of 64 bits instead of overflowing.
// Versions must be of the kind (null: qv::null) with one rule (else qv::mismatch); a rule
// of 0 or another unknown value fails with qv::impossible. The result is always a new
// value with the first version's descriptor and rule. Reached through the
// merge operations of SmartNumber, which pass the value itself first.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

namespace orvek {

class SmartNumberMerge {
public:
    [[nodiscard]] static qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                             const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out);
    [[nodiscard]] static qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                             const ObjectSPtr& leg, ObjectSPtr& out);
    [[nodiscard]] static qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                              const ObjectSPtr& leg2, ObjectSPtr& out);
    [[nodiscard]] static qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& object,
                                               ObjectSPtr& out);
};

} // namespace orvek

#endif
