#include "orvek/object/dictionary.h"

#include "core/error/qverror.h"
#include "orvek/object/merge_algorithms.h"

namespace orvek {

ObjectSPtr Dictionary::emptyCounterpart() const {
    DictionaryPartial::Builder builder;
    builder.set_descriptor(descriptor()).set_metaData(metaData()).set_type(type());
    builder.mutable_pairs();
    return builder.finalize();
}

qv::ECode Dictionary::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                ObjectSPtr& result) {
    QV_TRY(runMerge3way(EMergeKind::dictionary, subject, shared_from_this(), leg1, leg2, result));
    return qv::ok;
}

qv::ECode Dictionary::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg, ObjectSPtr& result) {
    // The other leg deleted every entry.
    QV_TRY(runMerge3way(EMergeKind::dictionary, subject, shared_from_this(), leg, emptyCounterpart(), result));
    return qv::ok;
}

qv::ECode Dictionary::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other, ObjectSPtr& result) {
    // No entry existed in the base.
    QV_TRY(runMerge3way(EMergeKind::dictionary, subject, emptyCounterpart(), shared_from_this(), other, result));
    return qv::ok;
}

qv::ECode Dictionary::mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) {
    // Only this version has entries; a dictionary of another source (made by
    // a merge, or never given one) fills no place.
    const ObjectSPtr self = shared_from_this();
    const ObjectSPtr base = source() == ESourceId::base() ? self : emptyCounterpart();
    const ObjectSPtr leg1 = source() == ESourceId::leg1() ? self : emptyCounterpart();
    const ObjectSPtr leg2 = source() == ESourceId::leg2() ? self : emptyCounterpart();
    QV_TRY(runMerge3way(EMergeKind::dictionary, subject, base, leg1, leg2, result));
    return qv::ok;
}

} // namespace orvek
