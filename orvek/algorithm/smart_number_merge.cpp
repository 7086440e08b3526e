/*
 * Merges smart numbers by one of two rules: a counter that goes up by one with each merge, or a
 * maximum taken over the legs. viewSmartValues first makes sure that the versions share a kind and
 * a rule, so testing the first version's rule is enough. The arithmetic saturates at the ends of
 * long long instead of overflowing. The merge subject is not used, and out is set only on success.
 */
#include "orvek/algorithm/smart_number_merge.h"

#include "core/logger/logger.h"
#include "orvek/algorithm/smart_merge_support.h"
#include "orvek/object/smarts/smart_number.h"

#include <limits>

namespace orvek {

namespace {

typedef SmartNumberPartial::EType NumberType;
typedef std::vector<SmartNumberSPtr> Numbers;

// A sum can overflow only when both operands have the same sign, so the sign of b tells which end
// was passed: the maximum plus 1 stays at the maximum.
long long saturatedAdd(long long a, long long b) {
    long long sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
    return sum;
}

// How far `value` went past `base`; 0 when it did not.
long long increase(long long value, long long base) {
    // Against base 10, a value of 12 gives 2 and a value of 8 gives 0, so a leg that fell behind
    // never lowers the count. An overflow upwards gives the maximum, one downwards 0.
    long long difference;
    if (__builtin_sub_overflow(value, base, &difference))
        return value > base ? std::numeric_limits<long long>::max() : 0;
    return difference > 0 ? difference : 0;
}

// The larger of two values, the first on a tie.
long long larger(long long first, long long second) {
    return second > first ? second : first;
}

// The result takes its descriptor and rule from the first version; viewSmartValues does not
// compare descriptors, so differing ones in later versions are dropped.
void buildNumber(const SmartNumber& first, long long value, ObjectSPtr& out) {
    out = SmartNumberPartial::Builder()
              .set_source(ObjectPartial::ESourceId::merger())
              .set_descriptor(first.descriptor())
              .set_type(first.type())
              .set_value(value)
              .finalize();
}

} // namespace

qv::ECode SmartNumberMerge::merge3way(const MergeObjectsSubjectSPtr&, const ObjectSPtr& base, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Numbers v;
    const qv::ECode code = viewSmartValues({&base, &leg1, &leg2}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    const long long b = v[0]->value(), l1 = v[1]->value(), l2 = v[2]->value();
    long long value;
    // With base 10 and legs 12 and 11 the counter becomes 10 + 2 + 1 + 1 = 14, so neither leg's
    // steps are lost. Under maximal, base 9 with legs 4 and 7 gives 7.
    if (v[0]->type() == NumberType::creditRevision()) {
        // The base, plus what each leg counted on past it, plus this merge.
        value = saturatedAdd(saturatedAdd(saturatedAdd(b, increase(l1, b)), increase(l2, b)), 1);
    } else if (v[0]->type() == NumberType::maximal()) {
        // The larger leg; the base does not count.
        value = larger(l1, l2);
    } else {
        return QV_FAIL(qv::impossible, nullptr);
    }
    buildNumber(*v[0], value, out);
    return qv::ok;
}

qv::ECode SmartNumberMerge::merge2way(const MergeObjectsSubjectSPtr&, const ObjectSPtr& base, const ObjectSPtr& leg,
                                      ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Numbers v;
    const qv::ECode code = viewSmartValues({&base, &leg}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    // Neither rule reads the base's value; the base only takes part in the checks and lends its
    // descriptor. A leg at 12 becomes 13 as a counter and stays 12 as a maximum.
    long long value;
    if (v[0]->type() == NumberType::creditRevision())
        value = saturatedAdd(v[1]->value(), 1);
    else if (v[0]->type() == NumberType::maximal())
        value = v[1]->value();
    else
        return QV_FAIL(qv::impossible, nullptr);
    buildNumber(*v[0], value, out);
    return qv::ok;
}

qv::ECode SmartNumberMerge::mergeTwins(const MergeObjectsSubjectSPtr&, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                                       ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Numbers v;
    const qv::ECode code = viewSmartValues({&leg1, &leg2}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    // With no base to measure from, the counters are added whole: 3 and 4 give 3 + 4 + 1 = 8.
    long long value;
    if (v[0]->type() == NumberType::creditRevision())
        value = saturatedAdd(saturatedAdd(v[0]->value(), v[1]->value()), 1);
    else if (v[0]->type() == NumberType::maximal())
        value = larger(v[0]->value(), v[1]->value());
    else
        return QV_FAIL(qv::impossible, nullptr);
    buildNumber(*v[0], value, out);
    return qv::ok;
}

qv::ECode SmartNumberMerge::mergeSingle(const MergeObjectsSubjectSPtr&, const ObjectSPtr& object, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Numbers v;
    const qv::ECode code = viewSmartValues({&object}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    // Even a lone counter goes up by one, so merging its result again raises it again; a maximum
    // comes back unchanged.
    long long value;
    if (v[0]->type() == NumberType::creditRevision())
        value = saturatedAdd(v[0]->value(), 1);
    else if (v[0]->type() == NumberType::maximal())
        value = v[0]->value();
    else
        return QV_FAIL(qv::impossible, nullptr);
    buildNumber(*v[0], value, out);
    return qv::ok;
}

} // namespace orvek
