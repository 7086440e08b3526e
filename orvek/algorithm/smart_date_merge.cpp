/*
 * Merges smart dates by the rule they carry: the later date wins, the earlier one wins, or the
 * merge subject supplies the current date. Each entry point first has viewSmartValues check and
 * cast the versions, after which the first version's rule stands for all of them. The choice falls
 * to small helpers that treat a special date as no date. Out is assigned last, so a failed merge
 * leaves it as it was.
 */
#include "orvek/algorithm/smart_date_merge.h"

#include "core/logger/logger.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/algorithm/smart_merge_support.h"
#include "orvek/object/smarts/smart_date.h"

namespace orvek {

namespace {

typedef boost::posix_time::ptime Date;
typedef SmartDatePartial::EType DateType;
typedef std::vector<SmartDateSPtr> Dates;

// A default-constructed ptime is not_a_date_time and therefore special. The infinities are special
// too, so they count as missing and lose to a real date.
bool isMissing(const Date& date) {
    return date.is_special();
}

// The later of two dates, the first on a tie; a missing date never wins
// over a real one.
const Date& later(const Date& first, const Date& second) {
    if (isMissing(second))
        return first;
    if (isMissing(first))
        return second;
    return second > first ? second : first;
}

// The earlier of two dates, the first on a tie; a missing date never wins
// over a real one.
const Date& earlier(const Date& first, const Date& second) {
    if (isMissing(second))
        return first;
    if (isMissing(first))
        return second;
    return second < first ? second : first;
}

// The chosen date, or the fallback when the chosen one is missing.
const Date& orElse(const Date& chosen, const Date& fallback) {
    return isMissing(chosen) ? fallback : chosen;
}

// Descriptor and rule come from the first version passed in: the base where there is one,
// otherwise leg 1 or the single object. The other versions' descriptors are neither compared nor
// kept.
void buildDate(const SmartDate& first, const Date& date, ObjectSPtr& out) {
    out = SmartDateFactory::create(ObjectPartial::ESourceId::merger(), first.descriptor(), first.type(), date);
}

} // namespace

qv::ECode SmartDateMerge::merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                    const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Dates v;
    const qv::ECode code = viewSmartValues({&base, &leg1, &leg2}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    const Date &b = v[0]->value(), &l1 = v[1]->value(), &l2 = v[2]->value();
    Date date;
    // The base loses even when it is the latest: base 10 May with legs 3 May and 5 May gives 5
    // May. If no version has a date, the result is a missing date, not an error.
    if (v[0]->type() == DateType::last()) {
        // The later leg; the base only when neither leg has a date.
        date = orElse(later(l1, l2), b);
    } else if (v[0]->type() == DateType::creditLast()) {
        // The versions' own dates play no part under this rule, though the versions must still
        // pass the checks above. This is the one use of the subject here.
        QV_TRY(subject->requestCurrentDate(date));
    } else if (v[0]->type() == DateType::earliest()) {
        // Here the base competes on equal terms: base 1 May with legs 3 May and 5 May gives 1 May,
        // and a missing base leaves 3 May.
        date = earlier(earlier(b, l1), l2);
    } else {
        return QV_FAIL(qv::impossible, nullptr);
    }
    buildDate(*v[0], date, out);
    return qv::ok;
}

qv::ECode SmartDateMerge::merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                    const ObjectSPtr& leg, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Dates v;
    const qv::ECode code = viewSmartValues({&base, &leg}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    const Date &b = v[0]->value(), &l = v[1]->value();
    Date date;
    if (v[0]->type() == DateType::last()) {
        // The leg's date; the base's only when the leg has none.
        date = orElse(l, b);
    } else if (v[0]->type() == DateType::creditLast()) {
        QV_TRY(subject->requestCurrentDate(date));
    } else if (v[0]->type() == DateType::earliest()) {
        date = earlier(b, l);
    } else {
        return QV_FAIL(qv::impossible, nullptr);
    }
    buildDate(*v[0], date, out);
    return qv::ok;
}

qv::ECode SmartDateMerge::mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                     const ObjectSPtr& leg2, ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Dates v;
    const qv::ECode code = viewSmartValues({&leg1, &leg2}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    const Date &l1 = v[0]->value(), &l2 = v[1]->value();
    Date date;
    // Without a base there is no fallback: one missing leg yields the other's date, two missing
    // legs a missing date.
    if (v[0]->type() == DateType::last())
        date = later(l1, l2);
    else if (v[0]->type() == DateType::creditLast())
        QV_TRY(subject->requestCurrentDate(date));
    else if (v[0]->type() == DateType::earliest())
        date = earlier(l1, l2);
    else
        return QV_FAIL(qv::impossible, nullptr);
    buildDate(*v[0], date, out);
    return qv::ok;
}

qv::ECode SmartDateMerge::mergeSingle(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& object,
                                      ObjectSPtr& out) {
    lgr::ScopeIndicator scope(__PRETTY_FUNCTION__);
    Dates v;
    const qv::ECode code = viewSmartValues({&object}, v);
    if (qv::isError(code))
        return QV_FAIL(code, nullptr);
    Date date;
    // A lone date is kept, even a missing one, but under creditLast it is still replaced by the
    // current date.
    if (v[0]->type() == DateType::last() || v[0]->type() == DateType::earliest())
        date = v[0]->value();
    else if (v[0]->type() == DateType::creditLast())
        QV_TRY(subject->requestCurrentDate(date));
    else
        return QV_FAIL(qv::impossible, nullptr);
    buildDate(*v[0], date, out);
    return qv::ok;
}

} // namespace orvek
