#ifndef DOVETEL_ORVEK_ALGORITHM_CONFLICT_MARKING_H
#define DOVETEL_ORVEK_ALGORITHM_CONFLICT_MARKING_H

// Conflicts among the items of a merged sequence: changes of different
// sources that touch with nothing unchanged between them. Marks the items'
// merge details and reports the ranges to the merge subject.

#include "core/error/qverror.h"
#include "orvek/results/merge_detail.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <utility>
#include <vector>

namespace orvek {

// Which source a merged item's change comes from, for conflict marking.
enum class ChangeSource {
    none, // unchanged, or a change of every source
    legs, // the same change in both legs
    leg1,
    leg2,
};

typedef std::vector<std::pair<std::size_t, std::size_t> > IndexRanges;

// The conflicts among merged items: the closed index ranges [first, last],
// ascending and joined, of the items whose changes from different sources
// touch with nothing between them, and per item whether a range holds it.
struct Conflicts {
    IndexRanges ranges;
    std::vector<bool> inside;
};
Conflicts findConflicts(const std::vector<ChangeSource>& sources);

// The conflict source of a merged item: its detail's source, unless the
// item is unchanged.
inline ChangeSource changeSourceOf(const MergeDetail& detail) {
    if (detail.action() == EMergeAction::no())
        return ChangeSource::none;
    if (detail.source() == EMergeSource::legs())
        return ChangeSource::legs;
    if (detail.source() == EMergeSource::leg1())
        return ChangeSource::leg1;
    if (detail.source() == EMergeSource::leg2())
        return ChangeSource::leg2;
    return ChangeSource::none;
}

// Sets the conflict flag of every detail as findConflicts over their
// sources finds it. Gives the ranges.
IndexRanges markConflicts(std::vector<MergeDetail>& details);

// Reports each conflict range, first and last index, through the subject's
// notifyConflict; a null subject hears nothing.
template <class Item, class Subject>
[[nodiscard]] qv::ECode notifyConflicts(const boost::shared_ptr<Subject>& subject, const IndexRanges& conflicts,
                                        const std::vector<boost::shared_ptr<Item> >& items) {
    if (subject) {
        for (const std::pair<std::size_t, std::size_t>& conflict : conflicts)
            QV_TRY(subject->notifyConflict(conflict.first, conflict.second, items));
    }
    return qv::ok;
}

// Sets the conflict flag of every builder's detail (markConflicts),
// finalizes the builders in order into `out`, then reports the conflict
// ranges (notifyConflicts). Fails only when a report fails, and `out` is
// complete by then.
//   QV_TRY((checkForConflicts<Blob, MergedBlob>(subject, builders, values)));
template <class Item, class MergedItem, class Subject>
[[nodiscard]] qv::ECode checkForConflicts(
    const boost::shared_ptr<Subject>& subject,
    const std::vector<boost::shared_ptr<typename MergedItem::Builder> >& builders,
    std::vector<boost::shared_ptr<Item> >& out) {
    std::vector<MergeDetail> details;
    details.reserve(builders.size());
    for (const boost::shared_ptr<typename MergedItem::Builder>& builder : builders)
        details.push_back(builder->build().detail());
    const IndexRanges conflicts = markConflicts(details);
    out.clear();
    out.reserve(builders.size());
    for (std::size_t i = 0; i < builders.size(); ++i) {
        builders[i]->set_detail(details[i]);
        out.push_back(builders[i]->finalize());
    }
    return notifyConflicts(subject, conflicts, out);
}

} // namespace orvek

#endif
