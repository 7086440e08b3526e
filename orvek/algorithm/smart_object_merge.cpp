/*
 * Merges values that wrap another object. Each operation views its inputs as typed values through
 * viewSmartValues, picks one wrapped object or none, and passes it to buildObject, which checks
 * the type and makes the new value. A leg's wrapped object is never taken: three-way and two-way
 * results carry the base's, twins carry none, and a single value keeps its own only if its source
 * is the base. The subject is not consulted.
 */
#include "orvek/algorithm/smart_object_merge.h"

#include "core/logger/logger.h"
#include "orvek/algorithm/smart_merge_support.h"
#include "orvek/object/smarts/smart_object.h"

namespace orvek {

namespace {

typedef SmartObjectPartial::EType ObjectType;
typedef std::vector<SmartObjectSPtr> Values;

// `base` is the only rule; the wrapped object is shared, not copied.
qv::ECode buildObject(const SmartObject& first, const ObjectSPtr& object, ObjectSPtr& out) {
    // Checked before `out` is assigned, so another type fails and leaves the caller's result as it
    // was.
    if (first.type() != ObjectType::base())
        return QV_FAIL(qv::impossible, nullptr);
    out = SmartObjectFactory::create(ObjectPartial::ESourceId::merger(), first.descriptor(), first.type(), object);
    return qv::ok;
}

} // namespace

qv::ECode SmartObjectMerge::merge3way(const MergeObjectsSubjectSPtr&, const ObjectSPtr& base, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Values v;
    const qv::ECode code = viewSmartValues({&base, &leg1, &leg2}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    // The legs only have to pass viewSmartValues; what they wrap has no effect, even when both
    // differ from the base.
    QV_TRY(buildObject(*v[0], v[0]->object(), out));
    return qv::ok;
}

qv::ECode SmartObjectMerge::merge2way(const MergeObjectsSubjectSPtr&, const ObjectSPtr& base, const ObjectSPtr& leg,
                                      ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Values v;
    const qv::ECode code = viewSmartValues({&base, &leg}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    QV_TRY(buildObject(*v[0], v[0]->object(), out));
    return qv::ok;
}

qv::ECode SmartObjectMerge::mergeTwins(const MergeObjectsSubjectSPtr&, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                       ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Values v;
    const qv::ECode code = viewSmartValues({&leg1, &leg2}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    // No base version takes part.
    QV_TRY(buildObject(*v[0], ObjectSPtr(), out));
    return qv::ok;
}

qv::ECode SmartObjectMerge::mergeSingle(const MergeObjectsSubjectSPtr&, const ObjectSPtr& object, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Values v;
    const qv::ECode code = viewSmartValues({&object}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    // Only the base's own version keeps its object.
    const bool isBase = v[0]->source() == ObjectPartial::ESourceId::base();
    // A single value from a leg therefore succeeds with a null object instead of failing.
    QV_TRY(buildObject(*v[0], isBase ? v[0]->object() : ObjectSPtr(), out));
    return qv::ok;
}

} // namespace orvek
