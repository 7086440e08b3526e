#ifndef DOVETEL_ORVEK_ALGORITHM_SMART_PLAIN_TEXT_MERGE_H
#define DOVETEL_ORVEK_ALGORITHM_SMART_PLAIN_TEXT_MERGE_H

// A text merged by its rule (description, legacy, recent, substitute,
// principal). All versions must also have equal parameters (else qv::mismatch).
// Versions must be of the kind (null: qv::null) with one rule (else qv::mismatch); a rule
// of 0 or another unknown value fails with qv::impossible. The result is always a new
// value with the first version's descriptor and rule. Reached through the
// merge operations of SmartPlainText, which pass the value itself first.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

namespace orvek {

class SmartPlainTextMerge {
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
