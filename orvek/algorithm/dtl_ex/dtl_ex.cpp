#include "orvek/algorithm/dtl_ex/dtl_ex.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <memory>

namespace orvek {

namespace {
std::atomic<std::uint64_t> gLimit{theDiffCoordinateLimit};
} // namespace

std::uint64_t diffCoordinateLimit() { return gLimit.load(std::memory_order_relaxed); }

void setDiffCoordinateLimit(std::uint64_t limit) { gLimit.store(limit, std::memory_order_relaxed); }

std::string diffLimitMessage() {
    return qv::withDetails("The difference is too large to work out within the diff's work limit",
                           {{"limit", std::to_string(diffCoordinateLimit()) + " comparisons"}});
}

namespace detail {

namespace {

// The O(NP) search over `a` (the shorter, length m) and `b` as the library
// runs it, round after round: a round ends when it reaches the end of both
// or has made the coordinate cap's number of points, and the next round
// starts where its path ends. A round whose comparisons all fail, as it
// starts on stretches with nothing in common, is laid out without the
// search. Indices are signed here as the library's arithmetic is.
template <class Int>
class IntegerPath {
public:
    IntegerPath(const Int* a, std::size_t m, const Int* b, std::size_t n, bool swapped, DiffBudget& budget)
        : a_(a), b_(b), m_(static_cast<long long>(m)), n_(static_cast<long long>(n)), swapped_(swapped),
          budget_(budget), fp_(m + n + 3, -1) {}

    bool run(std::vector<signed char>& steps, long long& distance) {
        steps.reserve(static_cast<std::size_t>(m_ + n_));
        std::vector<std::pair<long long, long long> > ends;
        for (;;) {
            if (disjointRound(steps, distance))
                continue;
            if (budget_.stopped)
                return false;
            const long long delta = n_ - m_, offset = m_ + 1;
            long long p = -1;
            do {
                ++p;
                for (long long k = -p; k <= delta - 1; ++k)
                    fp_[k + offset] = static_cast<std::int32_t>(snake(k, offset));
                for (long long k = delta + p; k >= delta + 1; --k)
                    fp_[k + offset] = static_cast<std::int32_t>(snake(k, offset));
                fp_[delta + offset] = static_cast<std::int32_t>(snake(delta, offset));
                if (!withinBudget())
                    return false;
            } while (fp_[delta + offset] != n_ && count_ < dtl::MAX_CORDINATES_SIZE);
            distance += delta + 2 * p;

            ends.clear();
            for (long long k = delta, pass = p;;) {
                const std::size_t r = pointIndex(delta, pass, k);
                const long long x = x_[r >> theChunkBits][r & theChunkMask];
                ends.emplace_back(x, x + k);
                // The side's last point when this one was made: made before
                // it in the same pass, or else in the pass before.
                const bool fromBelow = fromBelowAt(r);
                pass -= fromBelow ? (k < delta ? 1 : 0) : (k > delta ? 1 : 0);
                k += fromBelow ? 1 : -1;
                if (pass < 0 || k < -pass || k > delta + pass)
                    break;
            }
            long long x = 0, y = 0;
            for (std::size_t i = ends.size(); i-- > 0;) {
                const long long diagonal = ends[i].second - ends[i].first;
                while (x < ends[i].first || y < ends[i].second) {
                    if (diagonal > y - x) {
                        stepSecond(steps);
                        ++y;
                    } else if (diagonal < y - x) {
                        stepFirst(steps);
                        ++x;
                    } else {
                        steps.push_back(dtl::SES_COMMON);
                        ++x;
                        ++y;
                    }
                }
            }
            if (x >= m_ && y >= n_)
                break;
            // The next round on the rest; only what this one touched is reset.
            std::fill(fp_.begin() + (offset - p - 1), fp_.begin() + (offset + delta + p + 2), -1);
            count_ = 0;
            advance(x, y);
        }
        budget_.left -= comparisons_;
        return true;
    }

private:
    // An element of a deleted, of b added, as the library names them.
    void stepFirst(std::vector<signed char>& steps) const {
        steps.push_back(swapped_ ? dtl::SES_ADD : dtl::SES_DELETE);
    }
    void stepSecond(std::vector<signed char>& steps) const {
        steps.push_back(swapped_ ? dtl::SES_DELETE : dtl::SES_ADD);
    }

    void advance(long long x, long long y) {
        a_ += x;
        b_ += y;
        m_ -= x;
        n_ -= y;
    }

    bool withinBudget() {
        if (comparisons_ <= budget_.left)
            return true;
        budget_.left = 0;
        budget_.stopped = true;
        return false;
    }

    // A round whose passes reach x up to p and y up to p + d (d the excess
    // of b) compares only a[0, p] with b[0, p + d]; when none of these are
    // equal, the round runs its p passes to the cap, one failing comparison
    // per point, and its path takes p + d elements of b, then p of a. False
    // when the round has to be searched, or when it passes the budget.
    bool disjointRound(std::vector<signed char>& steps, long long& distance) {
        const long long excess = n_ - m_;
        const std::uint64_t cap = dtl::MAX_CORDINATES_SIZE;
        long long passes = 0;
        while (std::uint64_t(passes + 1) * std::uint64_t(passes + 1 + excess) < cap)
            ++passes;
        if (m_ <= passes + 1)
            return false;
        window_.assign(a_, a_ + passes + 1);
        std::sort(window_.begin(), window_.end());
        const long long reach = std::min(n_, passes + excess + 1);
        for (long long y = 0; y < reach; ++y)
            if (std::binary_search(window_.begin(), window_.end(), b_[y]))
                return false;
        comparisons_ += std::uint64_t(passes + 1) * std::uint64_t(passes + 1 + excess);
        if (!withinBudget())
            return false;
        for (long long i = 0; i < passes + excess; ++i)
            stepSecond(steps);
        for (long long i = 0; i < passes; ++i)
            stepFirst(steps);
        distance += 2 * passes + excess;
        advance(passes, passes + excess);
        return true;
    }

    // The points of a round are made in a fixed order: pass p makes the
    // diagonals -p to delta - 1 ascending, then delta + p to delta + 1
    // descending, then delta. A point's index follows from its pass and
    // diagonal, and so does the one it came from, on diagonal k - 1 or
    // k + 1: a point keeps only its x and one bit for the side.
    static std::size_t pointIndex(long long delta, long long p, long long k) {
        const long long start = p * (delta + 1) + p * (p - 1);
        const long long within = k < delta ? k + p : k > delta ? 2 * (delta + p) - k : delta + 2 * p;
        return static_cast<std::size_t>(start + within);
    }

    bool fromBelowAt(std::size_t index) const {
        const std::uint64_t word = fromBelow_[index >> theChunkBits][(index & theChunkMask) >> 6];
        return ((word >> (index & 63)) & 1) != 0;
    }

    long long snake(long long k, long long offset) {
        const long long above = fp_[k - 1 + offset] + 1, below = fp_[k + 1 + offset];
        long long y = std::max(above, below);
        long long x = y - k;
        if (x >= 0 && y >= 0) {
            const long long start = x;
            while (x < m_ && y < n_ && a_[x] == b_[y]) {
                ++x;
                ++y;
            }
            comparisons_ += static_cast<std::uint64_t>(x - start) + (x < m_ && y < n_ ? 1 : 0);
        }
        const std::size_t chunk = count_ >> theChunkBits, at = count_ & theChunkMask;
        if (chunk == x_.size()) {
            x_.emplace_back(new std::int32_t[theChunkMask + 1]);
            fromBelow_.emplace_back(new std::uint64_t[(theChunkMask + 1) / 64]());
        }
        ++count_;
        x_[chunk][at] = static_cast<std::int32_t>(x);
        std::uint64_t& word = fromBelow_[chunk][at >> 6];
        const std::uint64_t bit = std::uint64_t(1) << (at & 63);
        word = above > below ? word & ~bit : word | bit;
        return y;
    }

    // Points are kept in chunks, never moved, and only those a round
    // reaches are touched; the chunks serve every round.
    static constexpr unsigned theChunkBits = 16;
    static constexpr std::size_t theChunkMask = (std::size_t(1) << theChunkBits) - 1;

    const Int* a_;
    const Int* b_;
    long long m_, n_;
    const bool swapped_;
    DiffBudget& budget_;
    std::uint64_t comparisons_ = 0;
    // Per diagonal, the furthest y; 32 bits as the points' x.
    std::vector<std::int32_t> fp_;
    // Per point, its x and whether it came from diagonal k + 1.
    std::vector<std::unique_ptr<std::int32_t[]> > x_;
    std::vector<std::unique_ptr<std::uint64_t[]> > fromBelow_;
    std::size_t count_ = 0;
    std::vector<Int> window_;
};

} // namespace

template <class Int>
bool integerPath(const Int* first, std::size_t size1, const Int* second, std::size_t size2, DiffBudget& budget,
                 std::vector<signed char>& steps, long long& distance) {
    assert(size1 + size2 <= theIntegerPathLimit);
    steps.clear();
    distance = 0;
    if (budget.stopped)
        return false;
    // The library puts the shorter sequence first; of two equal ones, the second.
    if (size1 < size2)
        return IntegerPath<Int>(first, size1, second, size2, false, budget).run(steps, distance);
    return IntegerPath<Int>(second, size2, first, size1, true, budget).run(steps, distance);
}

template bool integerPath(const std::uint32_t*, std::size_t, const std::uint32_t*, std::size_t, DiffBudget&,
                          std::vector<signed char>&, long long&);
template bool integerPath(const std::uint64_t*, std::size_t, const std::uint64_t*, std::size_t, DiffBudget&,
                          std::vector<signed char>&, long long&);

namespace {

// The changed elements of one sequence as groups, each a run of changed
// elements [start, end) followed by one unchanged element (or the end):
// group k of one sequence and group k of the other end at the k-th pair of
// unchanged elements. `flags_` has a zero before and after the elements.
class Groups {
public:
    Groups(std::vector<char>& flags, const SameElements* same, SlideWindow* window)
        : flags_(flags.data() + 1), size_(static_cast<std::ptrdiff_t>(flags.size()) - 2), same_(same),
          window_(window) {
        while (flags_[end_])
            ++end_;
    }

    bool empty() const { return start_ == end_; }
    std::ptrdiff_t end() const { return end_; }

    bool next() {
        if (end_ == size_)
            return false;
        start_ = end_ + 1;
        for (end_ = start_; flags_[end_]; ++end_) {
        }
        return true;
    }

    bool previous() {
        if (start_ == 0)
            return false;
        end_ = start_ - 1;
        for (start_ = end_; flags_[start_ - 1]; --start_) {
        }
        return true;
    }

    // The group takes the unchanged element after it and leaves its first,
    // when the two are equal and it then meets no other group: groups keep
    // their elements apart, as the diff told them.
    bool slideDown() {
        if (end_ == size_ || flags_[end_ + 1] ||
            !same_->same(static_cast<std::size_t>(start_), static_cast<std::size_t>(end_)))
            return false;
        mark(start_++, 0);
        mark(end_++, 1);
        return true;
    }

    // The mirror of slideDown.
    bool slideUp() {
        if (start_ == 0 || flags_[start_ - 2] ||
            !same_->same(static_cast<std::size_t>(start_ - 1), static_cast<std::size_t>(end_ - 1)))
            return false;
        mark(--start_, 1);
        mark(--end_, 0);
        return true;
    }

private:
    void mark(std::ptrdiff_t at, char value) {
        flags_[at] = value;
        const std::size_t index = static_cast<std::size_t>(at);
        window_->low = std::min(window_->low, index);
        window_->high = std::max(window_->high, index + 1);
    }

    char* flags_;
    std::ptrdiff_t size_;
    const SameElements* same_;
    SlideWindow* window_;
    std::ptrdiff_t start_ = 0, end_ = 0;
};

} // namespace

void slideGroups(std::vector<char>& changed, std::vector<char>& other, const SameElements& same,
                 SlideWindow& window) {
    Groups group(changed, &same, &window);
    Groups others(other, nullptr, nullptr);
    const auto sync = [](bool moved) {
        assert(moved && "the groups of both sequences correspond");
        (void)moved;
    };
    for (;;) {
        if (!group.empty()) {
            // As far up as it goes, then as far down, noting whether a group
            // of the other sequence faced it on the way.
            bool facing = false;
            while (group.slideUp())
                sync(others.previous());
            facing = !others.empty();
            while (group.slideDown()) {
                sync(others.next());
                facing = facing || !others.empty();
            }
            // Back up to the lowest place where the two make one replacement.
            while (facing && others.empty()) {
                const bool moved = group.slideUp();
                assert(moved && "the group slides back to where it faced the other's");
                (void)moved;
                sync(others.previous());
            }
        }
        if (!group.next())
            break;
        sync(others.next());
    }
}

} // namespace detail

} // namespace orvek
