#ifndef DOVETEL_ORVEK_ALGORITHM_DTL_EX_H
#define DOVETEL_ORVEK_ALGORITHM_DTL_EX_H

// The diff of the whole program: dtl's O(NP) edit script, with this system's
// numbering of edits and a work limit that no diff may pass.
//
//   orvek::Diff<std::string> diff(first, second); // parameters as dtl::Diff's
//   QV_TRY(orvek::compose(diff));                  // qv::unable at the work limit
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
// limit stops, and its compose answers qv::unable.

#include "core/error/qverror.h"
#include "core/thread_pool/thread_pool.h"

#include <boost/iterator/counting_iterator.hpp>
#include <boost/shared_ptr.hpp>

#include <dtl/dtl.hpp>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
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

// The library's view of one side: the indices [from, to) of a sequence that
// stays with the caller. The library copies its sequences when it starts
// and again, from the point reached, each time it restarts past its
// coordinate cap; a copy of a range is two numbers.
class IndexRange {
public:
    typedef boost::counting_iterator<std::size_t> iterator;
    typedef iterator const_iterator;
    typedef std::size_t value_type;

    IndexRange() = default;
    IndexRange(iterator first, iterator last) : from_(*first), to_(*last) {}

    iterator begin() const { return iterator(from_); }
    iterator end() const { return iterator(to_); }
    std::size_t operator[](std::size_t i) const { return from_ + i; }

private:
    std::size_t from_ = 0;
    std::size_t to_ = 0;
};

// One side of a diff: the caller's sequence, or one that was handed over
// (a temporary, or another type converted) and is kept here.
template <class Sequence>
class SequenceRef {
public:
    SequenceRef(const Sequence& sequence) : sequence_(&sequence) {}
    SequenceRef(Sequence&& sequence) : owned_(std::move(sequence)), sequence_(&owned_) {}
    template <class Other>
    SequenceRef(const Other& other) : owned_(other), sequence_(&owned_) {}
    SequenceRef(const SequenceRef&) = delete;
    SequenceRef& operator=(const SequenceRef&) = delete;

    const Sequence& get() const { return *sequence_; }

private:
    Sequence owned_;
    const Sequence* sequence_;
};

// Compares the elements at two indices, counting the comparisons against
// the budget. Once the budget is spent every pair counts as equal: the
// library then walks straight to the end of both sequences and returns,
// and the script it made is never used.
template <class Sequence, class Equal>
class BudgetCompare {
public:
    BudgetCompare() = default;
    BudgetCompare(const Sequence* first, const Sequence* second, const Equal& equal, DiffBudget* budget)
        : first_(first), second_(second), equal_(equal), budget_(budget) {}

    // The library passes the first sequence's index first, swapped or not.
    bool impl(std::size_t first, std::size_t second) const {
        if (budget_->stopped)
            return true;
        if (budget_->left == 0) {
            budget_->stopped = true;
            return true;
        }
        --budget_->left;
        return equal_.impl((*first_)[first], (*second_)[second]);
    }

private:
    const Sequence* first_ = nullptr;
    const Sequence* second_ = nullptr;
    Equal equal_;
    DiffBudget* budget_ = nullptr;
};

// The library's path over two sequences of integers compared by value,
// worked out here without its per-element calls and bookkeeping: the same
// rounds, restarts past its coordinate cap and comparisons, so the same
// script. `steps` gets the library's edit types in order (dtl::SES_DELETE
// for an element of `first`, dtl::SES_ADD for one of `second`,
// dtl::SES_COMMON for both); `distance` its edit distance. False, with the
// budget stopped, when the comparisons would pass what is left of it.
// The longest pair of sequences integerPath takes, so that its points
// are kept in 32 bits; longer ones go to the library.
const std::size_t theIntegerPathLimit = std::size_t(1) << 30;
template <class Int>
bool integerPath(const Int* first, std::size_t size1, const Int* second, std::size_t size2, DiffBudget& budget,
                 std::vector<signed char>& steps, long long& distance);
extern template bool integerPath(const std::uint32_t*, std::size_t, const std::uint32_t*, std::size_t, DiffBudget&,
                                 std::vector<signed char>&, long long&);
extern template bool integerPath(const std::uint64_t*, std::size_t, const std::uint64_t*, std::size_t, DiffBudget&,
                                 std::vector<signed char>&, long long&);

// Whether a diff of Elem in Sequence under Equal takes integerPath.
template <class Elem, class Sequence, class Equal>
struct TakesIntegerPath
    : std::integral_constant<bool, (std::is_same<Elem, std::uint32_t>::value ||
                                    std::is_same<Elem, std::uint64_t>::value) &&
                                       std::is_same<Sequence, std::vector<Elem> >::value &&
                                       std::is_same<Equal, dtl::Compare<Elem> >::value> {};

// Equality of two elements of one sequence, by 0-based index.
class SameElements {
public:
    virtual bool same(std::size_t a, std::size_t b) const = 0;

protected:
    ~SameElements() = default;
};

// The indices [low, high) whose flags a slide changed; empty when low >= high.
struct SlideWindow {
    std::size_t low = std::numeric_limits<std::size_t>::max();
    std::size_t high = 0;
};

// Slides each group of changed elements of one sequence (`changed`, a flag
// per element with a zero before and after them) along the equal unchanged
// elements around it, as a line diff compacts its change groups, though
// never so far that it meets the next group: up as far as it goes, then
// down as far as it goes; it stays lowest, unless on its way it faced a
// group of changes of the other sequence (`other`, flagged alike), where it
// stops at the lowest such place, the two then making one replacement.
// `window` grows by the flags changed.
void slideGroups(std::vector<char>& changed, std::vector<char>& other, const SameElements& same,
                 SlideWindow& window);

// The elements of one sequence compared with the diff's own equality.
template <class Sequence, class Equal>
class SameIn final : public SameElements {
public:
    SameIn(const Sequence& sequence, const Equal& equal) : sequence_(sequence), equal_(equal) {}
    bool same(std::size_t a, std::size_t b) const override { return equal_.impl(sequence_[a], sequence_[b]); }

private:
    const Sequence& sequence_;
    const Equal& equal_;
};

} // namespace detail

// One diff of two sequences under Equal, a dtl-style comparator whose
// impl(first, second) gets an element of the first sequence, then one of
// the second; the parameters are those of dtl::Diff. The library works on
// indices: the sequences are read where they are, so a sequence passed as
// an lvalue must live, unchanged, until the diff is composed (a temporary
// is kept by the diff). Composed once, by orvek::compose or
// orvek::async_compose; the range form diffs first[from1, to1) against
// second[from2, to2), its script numbered within the ranges.
template <class Elem, class Sequence = std::vector<Elem>, class Equal = dtl::Compare<Elem> >
class Diff {
public:
    typedef std::pair<Elem, dtl::eleminfo> SesElem;
    typedef std::vector<SesElem> SesElemVec;

    template <class First, class Second>
    Diff(First&& first, Second&& second, const Equal& equal = Equal())
        : first_(std::forward<First>(first)), second_(std::forward<Second>(second)), equal_(equal),
          budget_(makeBudget()) {
        start(0, std::size(first_.get()), 0, std::size(second_.get()));
    }
    template <class First, class Second>
    Diff(First&& first, std::size_t from1, std::size_t to1, Second&& second, std::size_t from2, std::size_t to2,
         const Equal& equal = Equal())
        : first_(std::forward<First>(first)), second_(std::forward<Second>(second)), equal_(equal),
          budget_(makeBudget()) {
        start(from1, to1, from2, to2);
    }
    Diff(const Diff&) = delete;
    Diff& operator=(const Diff&) = delete;

    // The caller's promise that no element of one sequence equals one of the
    // other. The library's script then depends on the lengths alone, and its
    // rounds up to each restart are laid out here without the search.
    void noCommonElements() { disjoint_ = true; }

    // Runs the library; false when the work limit stopped it. Called once;
    // the library's working memory goes with it.
    bool composeWithinLimit() {
        ses_.clear();
        firstDone_ = secondDone_ = 0;
        editDistance_ = 0;
        if (disjoint_)
            skipDisjointRounds();
        if (budget_.stopped)
            return false;
        const std::size_t from1 = from1_ + firstDone_, from2 = from2_ + secondDone_;
        // After a restart the library goes on without turning its sequences
        // round again; a new one turns equal lengths round, so it gets them
        // the other way round and its script is read back mirrored.
        const bool mirrored = firstDone_ + secondDone_ > 0 && !swapped_;
        std::vector<signed char> steps;
        if (!composeSteps(mirrored, from1, from2, steps))
            return false;
        ses_.reserve(ses_.size() + steps.size());
        for (const signed char step : steps) {
            switch (step) {
            case dtl::SES_DELETE:
                mirrored ? takeSecond() : takeFirst();
                break;
            case dtl::SES_ADD:
                mirrored ? takeFirst() : takeSecond();
                break;
            default:
                takeCommon();
                break;
            }
        }
        composed_ = true;
        return true;
    }

    // Composes as composeWithinLimit does, but gives only the edit types, one
    // byte an entry, in script order: dtl::SES_DELETE for the next element of
    // the first sequence, dtl::SES_ADD for the next of the second,
    // dtl::SES_COMMON for both; getSes stays empty. Not after noCommonElements.
    bool composeStepsWithinLimit(std::vector<signed char>& steps) {
        assert(!disjoint_ && "the steps of disjoint rounds are not laid out");
        steps.clear();
        ses_.clear();
        editDistance_ = 0;
        if (budget_.stopped || !composeSteps(false, from1_, from2_, steps))
            return false;
        composed_ = true;
        return true;
    }

    bool composed() const { return composed_; }
    // The edit script; empty unless composed.
    const SesElemVec& getSes() const { return ses_; }
    // Hands the edit script over, leaving this one empty.
    SesElemVec takeSes() { return std::move(ses_); }
    long long getEditDistance() const { return composed_ ? editDistance_ : 0; }

private:
    typedef detail::BudgetCompare<Sequence, Equal> Compare;
    typedef dtl::Diff<std::size_t, detail::IndexRange, Compare> Library;
    static constexpr std::size_t theLongDiff = 1 << 16;

    // The library's edit types over the rest of the sequences, the second
    // one first when mirrored; false at the work limit.
    bool composeSteps(bool mirrored, std::size_t from1, std::size_t from2, std::vector<signed char>& steps) {
        if constexpr (detail::TakesIntegerPath<Elem, Sequence, Equal>::value) {
            const std::size_t size1 = to1_ - from1, size2 = to2_ - from2;
            if (size1 + size2 > detail::theIntegerPathLimit)
                return libraryComposeSteps(mirrored, from1, from2, steps);
            const Elem* const first = first_.get().data() + from1;
            const Elem* const second = second_.get().data() + from2;
            long long distance = 0;
            const bool done = mirrored ? detail::integerPath(second, size2, first, size1, budget_, steps, distance)
                                       : detail::integerPath(first, size1, second, size2, budget_, steps, distance);
            if (!done)
                return false;
            editDistance_ += distance;
            return true;
        } else {
            return libraryComposeSteps(mirrored, from1, from2, steps);
        }
    }

    bool libraryComposeSteps(bool mirrored, std::size_t from1, std::size_t from2, std::vector<signed char>& steps) {
        std::unique_ptr<Library> library =
            mirrored ? makeLibrary(second_.get(), from2, to2_, first_.get(), from1, to1_)
                     : makeLibrary(first_.get(), from1, to1_, second_.get(), from2, to2_);
        library->compose();
        if (budget_.stopped)
            return false;
        editDistance_ += library->getEditDistance();
        // The library keeps an addition's index in afterIdx and loses count
        // of the indices once it has restarted more than once; the order of
        // its entries is right, so only their types are kept and the
        // indices are counted again.
        const std::vector<std::pair<std::size_t, dtl::eleminfo> > script = library->getSes().getSequence();
        library.reset();
        steps.reserve(script.size());
        for (const auto& entry : script)
            steps.push_back(static_cast<signed char>(entry.second.type));
        return true;
    }

    static detail::DiffBudget makeBudget() {
        detail::DiffBudget budget;
        budget.left = diffCoordinateLimit();
        return budget;
    }
    void start(std::size_t from1, std::size_t to1, std::size_t from2, std::size_t to2) {
        from1_ = from1;
        to1_ = to1;
        from2_ = from2;
        to2_ = to2;
        // The library puts the shorter sequence first; of two equal ones, the second.
        swapped_ = to1 - from1 >= to2 - from2;
    }
    std::unique_ptr<Library> makeLibrary(const Sequence& first, std::size_t from1, std::size_t to1,
                                         const Sequence& second, std::size_t from2, std::size_t to2) {
        typedef detail::IndexRange::iterator Index;
        std::unique_ptr<Library> library(new Library(detail::IndexRange(Index(from1), Index(to1)),
                                                     detail::IndexRange(Index(from2), Index(to2)),
                                                     Compare(&first, &second, equal_, &budget_)));
        // Long sequences: room for the coordinates up to the library's
        // restart cap at once, instead of growing it by copies; only what is
        // used is touched.
        if ((to1 - from1) + (to2 - from2) > theLongDiff)
            library->onHuge();
        return library;
    }

    // The library's rounds over sequences with nothing in common, up to the
    // last restart: round by round it runs p passes, where p is the first
    // with (p + 1) * (p + 1 + d) path coordinates at the cap, d the excess of
    // the longer sequence, and one comparison per coordinate; its path then
    // takes p + d elements of the longer sequence, then p of the shorter, and
    // it restarts on the rest, whose lengths are equal. A rest the next round
    // would end is left to the library.
    void skipDisjointRounds() {
        const std::size_t length1 = to1_ - from1_, length2 = to2_ - from2_;
        std::size_t shorter = swapped_ ? length2 : length1;
        std::size_t excess = (swapped_ ? length1 : length2) - shorter;
        for (;;) {
            std::size_t passes = 0;
            while ((passes + 1) * (passes + 1 + excess) < dtl::MAX_CORDINATES_SIZE)
                ++passes;
            if (shorter <= passes)
                return;
            const std::uint64_t comparisons = std::uint64_t(passes + 1) * (passes + 1 + excess);
            if (comparisons > budget_.left) {
                budget_.left = 0;
                budget_.stopped = true;
                return;
            }
            budget_.left -= comparisons;
            for (std::size_t i = 0; i < passes + excess; ++i)
                swapped_ ? takeFirst() : takeSecond();
            for (std::size_t i = 0; i < passes; ++i)
                swapped_ ? takeSecond() : takeFirst();
            editDistance_ += static_cast<long long>(2 * passes + excess);
            shorter -= passes;
            excess = 0;
        }
    }

    // The next element of the first sequence deleted, of the second added,
    // or of both in common, with indices counted within the ranges.
    void takeFirst() {
        const long long index = static_cast<long long>(firstDone_++);
        ses_.emplace_back(first_.get()[from1_ + static_cast<std::size_t>(index)],
                          dtl::eleminfo{index + 1, 0, sesDelete});
    }
    void takeSecond() {
        const long long index = static_cast<long long>(secondDone_++);
        ses_.emplace_back(second_.get()[from2_ + static_cast<std::size_t>(index)],
                          dtl::eleminfo{index + 1, 0, sesAdd});
    }
    void takeCommon() {
        const long long first = static_cast<long long>(firstDone_++), second = static_cast<long long>(secondDone_++);
        ses_.emplace_back(first_.get()[from1_ + static_cast<std::size_t>(first)],
                          dtl::eleminfo{first + 1, second + 1, sesCommon});
    }

    detail::SequenceRef<Sequence> first_;
    detail::SequenceRef<Sequence> second_;
    std::size_t from1_ = 0, to1_ = 0;
    std::size_t from2_ = 0, to2_ = 0;
    Equal equal_;
    bool swapped_ = false;
    bool disjoint_ = false;
    detail::DiffBudget budget_;
    std::size_t firstDone_ = 0, secondDone_ = 0;
    SesElemVec ses_;
    long long editDistance_ = 0;
    bool composed_ = false;
};

// Composes the diff on this thread: qv::ok, or qv::unable (no message) when it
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

// Makes a script of `first` against `second` (whole sequences, numbered
// from 1) canonical where it meets runs of equal elements: each group of
// deletions, then each group of additions, slides along the equal elements
// beside it as slideGroups says, so that a replaced element is deleted at
// its own place, beside what replaced it, whichever of the equal scripts
// the diff chose. Stretches that did not change keep their order; in one
// that changed, entries keep the order of the elements they were in the
// script, a deletion before an addition that took its place.
template <class Elem, class Sequence, class Equal>
void slideChanges(std::vector<std::pair<Elem, dtl::eleminfo> >& script, const Sequence& first,
                  const Sequence& second, const Equal& equal) {
    const std::size_t size1 = std::size(first), size2 = std::size(second);
    std::vector<char> deleted(size1 + 2, 0), added(size2 + 2, 0);
    bool any = false;
    for (const auto& entry : script) {
        if (entry.second.type == sesCommon)
            continue;
        (entry.second.type == sesDelete ? deleted : added)[static_cast<std::size_t>(entry.second.beforeIdx)] = 1;
        any = true;
    }
    if (!any)
        return;
    detail::SlideWindow window1, window2;
    detail::slideGroups(deleted, added, detail::SameIn<Sequence, Equal>(first, equal), window1);
    detail::slideGroups(added, deleted, detail::SameIn<Sequence, Equal>(second, equal), window2);
    if (window1.low >= window1.high && window2.low >= window2.high)
        return;

    // The 0-based elements an entry stands for; none is the size.
    const auto ofFirst = [size1](const dtl::eleminfo& info) {
        return info.type == sesAdd ? size1 : static_cast<std::size_t>(info.beforeIdx - 1);
    };
    const auto ofSecond = [size2](const dtl::eleminfo& info) {
        return info.type == sesDelete ? size2
                                      : static_cast<std::size_t>((info.type == sesAdd ? info.beforeIdx
                                                                                      : info.afterIdx) - 1);
    };
    // Entries before `from` and from `to` on touch no changed flag: they
    // stay, and the entries between them are laid out again, as many.
    std::size_t from = 0, to = script.size();
    const auto touches = [&](std::size_t at) {
        const std::size_t a = ofFirst(script[at].second), b = ofSecond(script[at].second);
        return (a < size1 && a >= window1.low && a < window1.high) ||
               (b < size2 && b >= window2.low && b < window2.high);
    };
    while (!touches(from))
        ++from;
    while (!touches(to - 1))
        --to;
    std::size_t i = 0, j = 0; // the elements before `from`
    for (std::size_t at = 0; at < from; ++at) {
        i += script[at].second.type != sesAdd ? 1 : 0;
        j += script[at].second.type != sesDelete ? 1 : 0;
    }
    std::size_t end1 = i, end2 = j;
    for (std::size_t at = from; at < to; ++at) {
        end1 += script[at].second.type != sesAdd ? 1 : 0;
        end2 += script[at].second.type != sesDelete ? 1 : 0;
    }
    std::vector<std::pair<Elem, dtl::eleminfo> > laid;
    laid.reserve(to - from);
    // Where element i of the first, j of the second, stood in the script.
    std::size_t at1 = from, at2 = from;
    const auto placeOfFirst = [&](std::size_t element) {
        while (ofFirst(script[at1].second) != element)
            ++at1;
        return at1;
    };
    const auto placeOfSecond = [&](std::size_t element) {
        while (ofSecond(script[at2].second) != element)
            ++at2;
        return at2;
    };
    const auto index = [](std::size_t element) { return static_cast<long long>(element) + 1; };
    while (i < end1 || j < end2) {
        std::size_t stop1 = i, stop2 = j;
        while (stop1 < end1 && deleted[stop1 + 1])
            ++stop1;
        while (stop2 < end2 && added[stop2 + 1])
            ++stop2;
        while (i < stop1 || j < stop2) {
            if (i < stop1 && (j == stop2 || placeOfFirst(i) <= placeOfSecond(j))) {
                laid.emplace_back(first[i], dtl::eleminfo{index(i), 0, sesDelete});
                ++i;
            } else {
                laid.emplace_back(second[j], dtl::eleminfo{index(j), 0, sesAdd});
                ++j;
            }
        }
        if (i == end1 || j == end2)
            break;
        laid.emplace_back(first[i], dtl::eleminfo{index(i), index(j), sesCommon});
        ++i;
        ++j;
    }
    if (laid.size() != to - from) {
        assert(false && "a slide keeps the number of entries");
        return;
    }
    std::move(laid.begin(), laid.end(), script.begin() + static_cast<std::ptrdiff_t>(from));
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

} // namespace orvek

#endif
