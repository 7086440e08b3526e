#ifndef DOVETEL_ORVEK_ALGORITHM_DTL_EX_H
#define DOVETEL_ORVEK_ALGORITHM_DTL_EX_H

// The diff of the whole program: dtl's O(NP) edit script, with this system's
// numbering of edits and a work limit that no diff may pass.
//
//   orvek::Diff<std::string> diff(first, second); // parameters as dtl::Diff's
//   QV_TRY(orvek::compose(diff));                  // 117 at the work limit
//   for (const auto& entry : diff.getSes()) ... entry.second.type ...
//
// Edit scripts: type 0 common (beforeIdx the 1-based index in the first
// sequence, afterIdx in the second; the element is the first sequence's),
// type 1 delete (beforeIdx in the first sequence, afterIdx 0), type 2 add
// (beforeIdx in the second sequence, afterIdx 0), whichever sequence the
// library processes first.
//
// The work limit counts the comparisons of one diff. dtl bounds its own
// memory (it restarts on the rest of the sequences past two million path
// coordinates) but not its time; a diff that needs more comparisons than the
// limit stops, and its compose answers 117.

#include "core/error/qverror.h"
#include "core/thread_pool/thread_pool.h"
#include "orvek/results/merge_detail.h"

#include <boost/shared_ptr.hpp>

#include <dtl/dtl.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orvek {

// The limit of comparisons of one diff.
const std::uint64_t theDiffCoordinateLimit = 400000000;

// The limit new diffs take; tests lower it, nothing else changes it.
std::uint64_t diffCoordinateLimit();
void setDiffCoordinateLimit(std::uint64_t limit);

// The message of a diff stopped at the work limit, naming the limit.
std::string diffLimitMessage();

// Edit types of a script.
enum EditType : int {
    sesCommon = 0,
    sesDelete = 1,
    sesAdd = 2,
};

namespace detail {

struct DiffBudget {
    std::uint64_t left = 0;
    bool stopped = false;
};

// Counts comparisons against the budget. Once the budget is spent every
// pair counts as equal: the library then walks straight to the end of both
// sequences and returns, and the script it made is never used.
template <class Elem, class Equal>
class BudgetCompare {
public:
    BudgetCompare() = default;
    BudgetCompare(const Equal& equal, DiffBudget* budget) : mEqual(equal), mBudget(budget) {}

    bool impl(const Elem& first, const Elem& second) const {
        if (mBudget->stopped)
            return true;
        if (mBudget->left == 0) {
            mBudget->stopped = true;
            return true;
        }
        --mBudget->left;
        return mEqual.impl(first, second);
    }

private:
    Equal mEqual;
    DiffBudget* mBudget = nullptr;
};

} // namespace detail

// One diff of two sequences under Equal, a dtl-style comparator whose
// impl(first, second) gets an element of the first sequence, then one of
// the second; the parameters are those of dtl::Diff. Composed once, by
// orvek::compose or orvek::async_compose.
template <class Elem, class Sequence = std::vector<Elem>, class Equal = dtl::Compare<Elem> >
class Diff {
public:
    typedef std::pair<Elem, dtl::eleminfo> SesElem;
    typedef std::vector<SesElem> SesElemVec;

    Diff(const Sequence& first, const Sequence& second, const Equal& equal = Equal())
        : mBudget(makeBudget()), mDiff(first, second, Compare(equal, &mBudget)) {}
    Diff(const Diff&) = delete;
    Diff& operator=(const Diff&) = delete;

    // Runs the library; false when the work limit stopped it. Called once.
    bool composeWithinLimit() {
        mDiff.compose();
        if (mBudget.stopped)
            return false;
        // The library numbers delete -1, common 0, add 1, keeps an addition's
        // index in afterIdx and loses count of the indices once it has
        // restarted more than once; the order of its entries is right, so
        // the indices are counted again here.
        const std::vector<SesElem> library = mDiff.getSes().getSequence();
        mSes.clear();
        mSes.reserve(library.size());
        long long first = 0, second = 0;
        for (const SesElem& entry : library) {
            dtl::eleminfo info;
            switch (entry.second.type) {
            case dtl::SES_DELETE:
                info = dtl::eleminfo{++first, 0, sesDelete};
                break;
            case dtl::SES_ADD:
                info = dtl::eleminfo{++second, 0, sesAdd};
                break;
            default:
                ++first;
                info = dtl::eleminfo{first, ++second, sesCommon};
                break;
            }
            mSes.emplace_back(entry.first, info);
        }
        mComposed = true;
        return true;
    }

    bool composed() const { return mComposed; }
    // The edit script; empty unless composed.
    const SesElemVec& getSes() const { return mSes; }
    long long getEditDistance() const { return mComposed ? mDiff.getEditDistance() : 0; }

private:
    typedef detail::BudgetCompare<Elem, Equal> Compare;

    static detail::DiffBudget makeBudget() {
        detail::DiffBudget budget;
        budget.left = diffCoordinateLimit();
        return budget;
    }

    detail::DiffBudget mBudget; // before mDiff, which points at it
    dtl::Diff<Elem, Sequence, Compare> mDiff;
    SesElemVec mSes;
    bool mComposed = false;
};

// Composes the diff on this thread: 100, or 117 (no message) when it
// reached the work limit.
template <class Comparer>
[[nodiscard]] qv::ECode compose(Comparer& diff) {
    if (!diff.composeWithinLimit())
        return QV_FAIL(qv::unable, nullptr);
    return qv::ok;
}

// Composes the diff as a task of the pool. The caller keeps the diff alive
// and leaves it alone until the future is ready; tpool::waitForReport turns
// the future into this thread's code and report.
template <class Comparer>
tpool::Future async_compose(tpool::ThreadPool& pool, Comparer& diff) {
    Comparer* target = &diff;
    return pool.schedule([target] { return compose(*target); });
}

// Within every stretch of changes, a run of additions directly followed by
// a run of deletions changes places with it, each run keeping its order:
// added A1 A2, deleted D1 D2, added A3, deleted D3 becomes D1 D2 A1 A2 D3 A3.
template <class SesElemVec>
void deletesBeforeAdds(SesElemVec& script) {
    const std::size_t size = script.size();
    std::size_t i = 0;
    while (i < size) {
        if (script[i].second.type != sesAdd) {
            ++i;
            continue;
        }
        std::size_t adds = i;
        while (adds < size && script[adds].second.type == sesAdd)
            ++adds;
        std::size_t deletes = adds;
        while (deletes < size && script[deletes].second.type == sesDelete)
            ++deletes;
        std::rotate(script.begin() + i, script.begin() + adds, script.begin() + deletes);
        i = deletes;
    }
}

// Which source a merged item's change comes from, for conflict marking.
enum class ChangeSource {
    none, // unchanged, or a change of every source
    legs, // the same change in both legs
    leg1,
    leg2,
};

// Closed index ranges [first, last], ascending and joined, of the items
// whose changes from different sources touch with nothing between them.
typedef std::vector<std::pair<std::size_t, std::size_t> > IndexRanges;
IndexRanges conflictRanges(const std::vector<ChangeSource>& sources);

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

// Sets the conflict flag of every builder's detail (true inside a conflict
// range of conflictRanges), finalizes the builders in order into `out`, then
// reports each conflict range, first and last index, through the subject's
// notifyConflict; a null subject hears nothing. Fails only when a report
// fails, and `out` is complete by then.
//   QV_TRY((checkForConflicts<Blob, MergedBlob>(subject, builders, values)));
template <class Item, class MergedItem, class Subject>
[[nodiscard]] qv::ECode checkForConflicts(
    const boost::shared_ptr<Subject>& subject,
    const std::vector<boost::shared_ptr<typename MergedItem::Builder> >& builders,
    std::vector<boost::shared_ptr<Item> >& out) {
    std::vector<ChangeSource> sources;
    sources.reserve(builders.size());
    for (const boost::shared_ptr<typename MergedItem::Builder>& builder : builders)
        sources.push_back(changeSourceOf(builder->build().detail()));
    const IndexRanges conflicts = conflictRanges(sources);

    out.clear();
    out.reserve(builders.size());
    IndexRanges::const_iterator range = conflicts.begin();
    for (std::size_t i = 0; i < builders.size(); ++i) {
        while (range != conflicts.end() && range->second < i)
            ++range;
        builders[i]->mutable_detail()->set_conflict(range != conflicts.end() && range->first <= i);
        out.push_back(builders[i]->finalize());
    }
    if (subject) {
        for (const std::pair<std::size_t, std::size_t>& conflict : conflicts)
            QV_TRY(subject->notifyConflict(conflict.first, conflict.second, out));
    }
    return qv::ok;
}

} // namespace orvek

#endif
