/*
 * Checks the diff's edit scripts in three ways: against scripts written out by hand, by rebuilding
 * both inputs from the script, and against dtl run directly on the same data. Random inputs come
 * from fixed seeds. A diff takes its work limit when it is constructed, so a test that lowers the
 * process-wide limit must do so before making the diff. The limit tests count the comparisons dtl
 * needs, then expect success with exactly that many and qv::unable with one fewer. The slide and
 * reorder helpers are also run on scripts built by hand.
 */
#include "orvek/algorithm/dtl_ex/dtl_ex.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace dtl_ex_test {

// Tests can pass literals: a const char* takes SequenceRef's converting constructor, so the diff
// keeps its own std::string. A std::string lvalue is only pointed to and must outlive the compose.
typedef orvek::Diff<char, std::string> CharDiff;

// The script as text: one "<type>:<beforeIdx>:<afterIdx>:<element>" per entry.
std::string describeSes(const CharDiff::SesElemVec& script) {
    std::string text;
    for (const auto& entry : script) {
        text += std::to_string(entry.second.type) + ":" + std::to_string(entry.second.beforeIdx) + ":" +
                std::to_string(entry.second.afterIdx) + ":" + entry.first + " ";
    }
    return text;
}

// Rebuilds both sequences from a script, checking the indices on the way.
void replay(const CharDiff::SesElemVec& script, const std::string& first, const std::string& second) {
    // The rebuilt texts double as counters: the next 1-based index of a side is its length so far
    // plus one, so a skipped, repeated or misordered index fails at its own entry. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    std::string a, b;
    for (const auto& entry : script) {
        const auto& info = entry.second;
        switch (info.type) {
        case orvek::sesCommon:
            ASSERT_EQ(static_cast<long long>(a.size()) + 1, info.beforeIdx);
            ASSERT_EQ(static_cast<long long>(b.size()) + 1, info.afterIdx);
            a += entry.first;
            b += entry.first;
            break;
        case orvek::sesDelete:
            ASSERT_EQ(static_cast<long long>(a.size()) + 1, info.beforeIdx);
            ASSERT_EQ(0, info.afterIdx);
            a += entry.first;
            break;
        case orvek::sesAdd:
            ASSERT_EQ(static_cast<long long>(b.size()) + 1, info.beforeIdx);
            ASSERT_EQ(0, info.afterIdx);
            b += entry.first;
            break;
        default:
            FAIL() << "edit type " << info.type;
        }
    }
    // Catches a script that numbers its entries correctly but ends early or carries a wrong
    // element.
    EXPECT_EQ(first, a);
    EXPECT_EQ(second, b);
}

// Restores the process-wide limit after a test that lowers it.
class LimitGuard {
public:
    // The old limit is saved in the initializer, before the body overwrites it. Make the guard
    // before the diff: a diff copies the limit into its budget on construction and does not look
    // at it again.
    explicit LimitGuard(std::uint64_t limit) : saved_(orvek::diffCoordinateLimit()) {
        orvek::setDiffCoordinateLimit(limit);
    }
    // Runs also when a failed ASSERT returns from the middle of a test, so a lowered limit cannot
    // leak into the tests after it.
    ~LimitGuard() { orvek::setDiffCoordinateLimit(saved_); }

private:
    std::uint64_t saved_;
};

TEST(DtlExTest, ScriptsUseTheSystemNumberingWhicheverSideIsLonger) {
    struct Row {
        const char* first;
        const char* second;
        const char* script;
    };
    // In "abcd" against "ad", b and c are deleted at 2 and 3 with afterIdx 0, and d is common as
    // the 4th element of the first and the 2nd of the second, hence 0:4:2. The row after it is the
    // same pair turned round, and its deletions become additions.
    const Row rows[] = {
        {"", "", ""},
        {"abc", "axc", "0:1:1:a 1:2:0:b 2:2:0:x 0:3:3:c "},
        // The library swaps the sequences internally when the first is not shorter.
        {"abcd", "ad", "0:1:1:a 1:2:0:b 1:3:0:c 0:4:2:d "},
        {"ad", "abcd", "0:1:1:a 2:2:0:b 2:3:0:c 0:2:4:d "},
        {"", "xy", "2:1:0:x 2:2:0:y "},
        {"xy", "", "1:1:0:x 1:2:0:y "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.first) + " / " + row.second);
        CharDiff diff(row.first, row.second);
        ASSERT_EQ(qv::ok, orvek::compose(diff));
        EXPECT_TRUE(diff.composed());
        EXPECT_EQ(row.script, describeSes(diff.getSes()));
        replay(diff.getSes(), row.first, row.second);
    }
}

// The comparator always gets the first sequence's element first, so an
// asymmetric equality keeps its meaning.
TEST(DtlExTest, ComparatorSeesTheFirstSequenceFirst) {
    // The leading letter marks the side an element came from and the rest is its value, so a call
    // with the arguments turned round fails here even where the values match.
    struct Asymmetric {
        bool impl(const std::string& fromFirst, const std::string& fromSecond) const {
            EXPECT_EQ('a', fromFirst[0]);
            EXPECT_EQ('b', fromSecond[0]);
            return fromFirst.substr(1) == fromSecond.substr(1);
        }
    };
    // The second sequence gets 2, 3 and then 4 elements against 3 in the first, so the first is
    // longer, equal and shorter in turn. dtl swaps its sides in some of these cases and not in
    // others.
    for (std::size_t extra = 0; extra < 3; ++extra) {
        SCOPED_TRACE(extra);
        std::vector<std::string> first = {"a1", "a2", "a3"};
        std::vector<std::string> second = {"b1", "b3"};
        // Appends b9, then b10, which match nothing in the first sequence and so come out as pure
        // additions.
        for (std::size_t i = 0; i < extra; ++i)
            second.push_back("b" + std::to_string(9 + i));
        orvek::Diff<std::string, std::vector<std::string>, Asymmetric> diff(first, second);
        ASSERT_EQ(qv::ok, orvek::compose(diff));
        // a1 and a3 are common and a2 is deleted, which makes three entries; each extra element
        // adds one.
        EXPECT_EQ(first.size() + extra, diff.getSes().size());
        // A common entry carries the first sequence's element, so it must read a1 and not b1.
        EXPECT_EQ("a1", diff.getSes()[0].first);
    }
}

TEST(DtlExTest, ReachingTheLimitAnswersUnableWithItsLocation) {
    // With no letter in common, pass p adds 2p + 1 comparisons: passes 0 to 30 take 31 * 31 = 961,
    // and a limit of 1000 runs out in the next one.
    const std::string first(300, 'a');
    const std::string second(300, 'b');
    {
        LimitGuard guard(1000);
        CharDiff diff(first, second);
        qv::resetError();
        ASSERT_EQ(qv::unable, orvek::compose(diff));
        EXPECT_FALSE(diff.composed());
        EXPECT_TRUE(diff.getSes().empty());
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(qv::unable, report->code());
        // compose fails with a null message, so the report has a code and a location but no text.
        EXPECT_EQ("", report->messageStack());
        // The failure is raised inside the compose template, so the location names the header and
        // not this test.
        EXPECT_NE(std::string::npos, report->locationStack().find("orvek/algorithm/dtl_ex/dtl_ex.h"));
        EXPECT_NE(std::string::npos, report->locationStack().find("compose"));
    }
    // The default limit is far away, and small diffs never reach it.
    EXPECT_EQ(orvek::theDiffCoordinateLimit, orvek::diffCoordinateLimit());
    // Made after the guard's scope has ended, so the same two texts now run under the restored
    // limit and finish.
    CharDiff diff(first, second);
    ASSERT_EQ(qv::ok, orvek::compose(diff));
    replay(diff.getSes(), first, second);
}

// Whatever the limit, a diff ends: either with a script that rebuilds both
// sequences or with qv::unable, also when the library restarts past its own
// coordinate cap or swaps the sequences.
TEST(DtlExTest, EveryLimitEndsWithAWholeScriptOrUnable) {
    std::mt19937 random(7);
    auto randomText = [&random](std::size_t size, char letters) {
        std::string text;
        // The standard fixes the numbers mt19937 yields but not how this distribution maps them,
        // so the texts may differ between standard libraries. The checks below must hold for
        // whatever texts come out.
        std::uniform_int_distribution<int> pick(0, letters - 1);
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<char>('a' + pick(random));
        return text;
    };
    int stopped = 0, finished = 0;
    for (int round = 0; round < 60; ++round) {
        // Sizes run from 0 to 399 and alphabets from 2 letters up to 6 here and 8 for the second
        // text, which mixes diffs with many matches and diffs with few.
        const std::string first = randomText(random() % 400, 2 + round % 5);
        const std::string second = randomText(random() % 400, 2 + round % 7);
        // Between 1 and 20000, a range wide enough that some rounds stop and others finish.
        const std::uint64_t limit = 1 + random() % 20000;
        SCOPED_TRACE(std::to_string(first.size()) + "/" + std::to_string(second.size()) + " limit " +
                     std::to_string(limit));
        LimitGuard guard(limit);
        CharDiff diff(first, second);
        const qv::ECode code = orvek::compose(diff);
        if (code == qv::unable) {
            ++stopped;
            qv::ignoreError();
            continue;
        }
        ASSERT_EQ(qv::ok, code);
        ++finished;
        replay(diff.getSes(), first, second);
    }
    // Without these two checks the loop could pass while exercising only one of the outcomes.
    EXPECT_GT(stopped, 0);
    EXPECT_GT(finished, 0);

    // Long, unrelated sequences make the library restart past two million
    // coordinates; the work limit still stops them.
    const std::string first = randomText(6000, 20);
    const std::string second = randomText(6000, 20);
    {
        // Set above the two million coordinates of the first restart, so the budget has to carry
        // over a restart. It can, because the comparator holds a pointer to the diff's one budget
        // and does not count for itself.
        LimitGuard guard(3000000);
        CharDiff diff(first, second);
        EXPECT_EQ(qv::unable, orvek::compose(diff));
        qv::ignoreError();
    }
    CharDiff diff(first, second);
    ASSERT_EQ(qv::ok, orvek::compose(diff));
    replay(diff.getSes(), first, second);
}

// The library's own script for two texts, in the system's numbering.
std::string libraryScript(const std::string& first, const std::string& second) {
    // Only types and elements are compared, not indices: dtl's own indices go wrong once it has
    // restarted more than once, and replay checks the system's numbering separately.
    dtl::Diff<char, std::string> diff(first, second);
    diff.compose();
    std::string text;
    for (const auto& entry : diff.getSes().getSequence()) {
        // dtl numbers its types differently from EditType, so each is mapped by name and not by
        // value.
        const int type = entry.second.type == dtl::SES_DELETE ? orvek::sesDelete
                         : entry.second.type == dtl::SES_ADD  ? orvek::sesAdd
                                                              : orvek::sesCommon;
        text += std::to_string(type) + entry.first;
    }
    return text;
}

// Same format as libraryScript, so the two strings compare directly: "abc" against "axc" gives
// 0a1b2x0c.
std::string types(const CharDiff::SesElemVec& script) {
    std::string text;
    for (const auto& entry : script)
        text += std::to_string(entry.second.type) + entry.first;
    return text;
}

// The diff reads the caller's sequences by index, also over ranges of
// them, and takes over a temporary; its script must be the library's own,
// restarts past the library's coordinate cap included.
TEST(DtlExTest, TheScriptIsTheLibrarysOwnForWholeSequencesRangesAndTemporaries) {
    std::mt19937 random(3);
    auto randomText = [&random](std::size_t size, int letters) {
        std::string text;
        for (std::size_t i = 0; i < size; ++i)
            text += static_cast<char>('a' + random() % letters);
        return text;
    };
    struct Row {
        std::size_t size1, size2;
        int letters;
    } rows[] = {{0, 5, 3}, {7, 0, 3}, {40, 45, 2}, {300, 200, 4}, {2000, 2100, 8}, {4000, 4000, 20}};
    for (const Row& row : rows) {
        const std::string first = randomText(row.size1, row.letters);
        const std::string second = randomText(row.size2, row.letters);
        SCOPED_TRACE(std::to_string(row.size1) + "/" + std::to_string(row.size2));
        CharDiff whole(first, second);
        ASSERT_EQ(qv::ok, orvek::compose(whole));
        EXPECT_EQ(libraryScript(first, second), types(whole.getSes()));
        replay(whole.getSes(), first, second);

        // The first range leaves out both ends and the second only its start, so mixing up the two
        // offsets shows. Sizes 300 and 200 give [100, 225) and [40, 200). An empty text gives the
        // empty range [0, 0).
        const std::size_t from1 = first.size() / 3, to1 = first.size() - first.size() / 4;
        const std::size_t from2 = second.size() / 5, to2 = second.size();
        CharDiff range(first, from1, to1, second, from2, to2);
        ASSERT_EQ(qv::ok, orvek::compose(range));
        // The reference runs on copies of the ranges. The range form numbers its script from 1
        // within each range, so replay also takes the parts and not the whole texts.
        const std::string part1 = first.substr(from1, to1 - from1), part2 = second.substr(from2, to2 - from2);
        EXPECT_EQ(libraryScript(part1, part2), types(range.getSes()));
        replay(range.getSes(), part1, part2);

        // Both arguments are gone at the end of this statement, before compose runs; the diff
        // works only because SequenceRef moves them into itself.
        CharDiff temporary(std::string(first), second + "z");
        ASSERT_EQ(qv::ok, orvek::compose(temporary));
        EXPECT_EQ(libraryScript(first, second + "z"), types(temporary.getSes()));
    }
}

TEST(DtlExTest, AsyncComposeCarriesTheCodeAndReport) {
    const tpool::ThreadPoolSPtr pool = boost::make_shared<tpool::ThreadPool>(2, 2);
    // Made before the limit is lowered, so it keeps the default budget although its task may run
    // while the guard is in force.
    CharDiff small("abc", "abd");
    const std::string first(300, 'a');
    const std::string second(300, 'b');
    tpool::Future smallFuture = orvek::async_compose(*pool, small);
    tpool::Future bigFuture;
    {
        LimitGuard guard(100); // read when the diff is made
        // The task holds a bare pointer to the diff, so it may be deleted only after waitForReport
        // has returned. The two texts are lvalues and must live that long too.
        CharDiff* big = new CharDiff(first, second);
        bigFuture = orvek::async_compose(*pool, *big);
        qv::resetError();
        EXPECT_EQ(qv::unable, tpool::waitForReport(bigFuture));
        delete big;
    }
    const qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_EQ(qv::unable, report->code());
    // Waited for after the other task has failed: the failure of one diff must not show in the
    // result of another.
    EXPECT_EQ(qv::ok, tpool::waitForReport(smallFuture));
    EXPECT_EQ("0:1:1:a 0:2:2:b 1:3:0:c 2:3:0:d ", describeSes(small.getSes()));
    pool->finish();
}

TEST(DtlExTest, DeletesMoveBeforeAddsWithinEachStretch) {
    struct Row {
        const char* types; // one digit per entry
        const char* expected;
    };
    // In 221121 the first two runs change places to give 1122, and the scan goes on after them,
    // where 21 becomes 12. In 20210 the leading addition stays, since a common entry and not a
    // deletion follows it.
    const Row rows[] = {
        {"221121", "112212"},
        {"0210", "0120"},
        {"1212", "1122"},
        {"22", "22"},
        {"11", "11"},
        {"20210", "20120"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.types);
        CharDiff::SesElemVec script;
        for (const char* c = row.types; *c; ++c) {
            // The helper looks only at types and positions, so the indices need not form a real
            // script. The letters A, B, C and so on record where each entry stood at first.
            dtl::eleminfo info{static_cast<long long>(script.size()), 0, *c - '0'};
            script.emplace_back(static_cast<char>('A' + script.size()), info);
        }
        orvek::deletesBeforeAdds(script);
        std::string types, order;
        for (const auto& entry : script) {
            types += static_cast<char>('0' + entry.second.type);
            order += entry.first;
        }
        EXPECT_EQ(row.expected, types);
        if (std::string(row.types) == "221121") {
            // A and B were added, C and D deleted, E added and F deleted. Each pair of runs swaps
            // as a block, so C still comes before D and A before B.
            EXPECT_EQ("CDABFE", order) << "each run keeps its order";
        }
    }
}

// Groups of changes slide along the equal elements beside them: to face a
// group of the other sequence, where the two make one replacement, else as
// far down as they go; never into another group; a script with nothing to
// slide stays as it is. Scripts as edit types (0 common, 1 deleted, 2
// added); results as "=" common, "-" deleted, "+" added, with the element.
TEST(DtlExTest, ChangesSlideAlongRunsOfEqualElements) {
    // In the first row the deletion of the last x slides up to index 1, where it faces the added
    // A. A stays ahead of it because A stood earlier in the script than that x. In "aXbX" the
    // deleted "bX" could move up one place to "Xb", but would then touch the deleted a, so it
    // stays.
    struct Row {
        const char* name;
        std::string first, second;
        const char* types;
        const char* slid;
    } rows[] = {
        {"a replaced element deleted at the end of the run", "xxxxx", "xAxxx", "020001", "=x +A -x =x =x =x "},
        {"the addition before the run", "xxxx", "Axxx", "20001", "+A -x =x =x =x "},
        {"an addition sliding down to face a deletion", "xxa", "xxx", "2001", "=x =x +x -a "},
        {"a deletion in a run goes lowest", "xxxx", "xxx", "1000", "=x =x =x -x "},
        {"an addition in a run goes lowest", "ab", "abb", "020", "=a =b +b "},
        {"a group stops before another group", "aXbX", "cX", "12011", "-a +c =X -b -X "},
        {"nothing to slide", "abc", "xyz", "222111", "+x +y +z -a -b -c "},
        {"no changes", "aaa", "aaa", "000", "=a =a =a "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CharDiff::SesElemVec script;
        // The elements of each sequence used so far: a common entry advances both, a deletion only
        // i, an addition only j.
        long long i = 0, j = 0;
        for (const char* c = row.types; *c; ++c) {
            const int type = *c - '0';
            if (type == orvek::sesCommon)
                script.emplace_back(row.first[static_cast<std::size_t>(i)], dtl::eleminfo{i + 1, j + 1, type});
            else if (type == orvek::sesDelete)
                script.emplace_back(row.first[static_cast<std::size_t>(i)], dtl::eleminfo{i + 1, 0, type});
            else
                script.emplace_back(row.second[static_cast<std::size_t>(j)], dtl::eleminfo{j + 1, 0, type});
            i += type != orvek::sesAdd ? 1 : 0;
            j += type != orvek::sesDelete ? 1 : 0;
        }
        // Replayed before the slide to check the row itself, then after it, so a mistake in the
        // table is not taken for one in slideChanges.
        replay(script, row.first, row.second);
        orvek::slideChanges(script, row.first, row.second, dtl::Compare<char>());
        replay(script, row.first, row.second);
        std::string slid;
        for (const auto& entry : script)
            slid += std::string(1, "=-+"[entry.second.type]) + entry.first + " ";
        EXPECT_EQ(row.slid, slid);
    }

    // Any script of sequences with many runs stays a script of the two
    // sequences with as many deletions and additions, and sliding it again
    // changes nothing.
    unsigned seed = 7;
    // A linear congruential step with unsigned wraparound. The low bits of such a generator repeat
    // after a short period, so the result is taken from bit 8 upwards.
    const auto next = [&seed](unsigned range) { return seed = seed * 1103515245u + 12345u, (seed >> 8) % range; };
    for (int n = 0; n < 400; ++n) {
        std::string first, second;
        // The letter a is twice as likely as b here, and b twice as likely as a below, which gives
        // both texts runs of equal elements to slide along. Lengths go from 0 to 29.
        for (unsigned k = next(30); k > 0; --k)
            first += "aab"[next(3)];
        for (unsigned k = next(30); k > 0; --k)
            second += "abb"[next(3)];
        SCOPED_TRACE(first + " " + second);
        CharDiff diff(first, second);
        ASSERT_EQ(qv::ok, orvek::compose(diff));
        // A copy, because slideChanges edits in place and the diff is still needed for its edit
        // distance.
        CharDiff::SesElemVec script = diff.getSes();
        orvek::slideChanges(script, first, second, dtl::Compare<char>());
        replay(script, first, second);
        const auto count = [&script](long long type) {
            return std::count_if(script.begin(), script.end(),
                                 [type](const CharDiff::SesElem& entry) { return entry.second.type == type; });
        };
        // The edit distance counts single deletions and additions, so it must still match after
        // groups have only been moved.
        EXPECT_EQ(diff.getEditDistance(), count(orvek::sesDelete) + count(orvek::sesAdd));
        CharDiff::SesElemVec again = script;
        orvek::slideChanges(again, first, second, dtl::Compare<char>());
        EXPECT_EQ(describeSes(script), describeSes(again));
    }
}

// Counts the comparisons the library makes.
struct CountingCompare {
    // A pointer, because impl is const and copies of the comparator must add to the same counter.
    // It has to be set before the first comparison.
    std::uint64_t* count = nullptr;
    bool impl(int a, int b) const {
        ++*count;
        return a == b;
    }
};

// Sequences with nothing in common: the script laid out without the search
// is the library's own, restarts past its coordinate cap included, and the
// work limit stops it exactly where it stops the library.
TEST(DtlExTest, SequencesWithNothingInCommonGetTheLibrarysScriptAndLimit) {
    // int is not one of the element types integerPath takes, so what the laid-out rounds leave
    // over goes through dtl itself.
    typedef orvek::Diff<int> IntDiff;
    // 1414 and 1415 lie on either side of the first restart. At equal lengths a round runs until
    // (p + 1) squared reaches two million, which is p = 1414 since 1415 * 1415 = 2002225. A length
    // of 1414 is therefore left to the library, and 1415 gets one round laid out with one element
    // of each side left.
    struct Row {
        std::size_t size1, size2;
    } rows[] = {{0, 0}, {0, 4}, {4, 0}, {3, 5}, {5, 3}, {1414, 1414}, {1415, 1415}, {2900, 2910}, {2910, 2900},
                {1500, 6000}, {4300, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.size1) + "/" + std::to_string(row.size2));
        // Even numbers on one side and odd on the other keep the promise noCommonElements makes.
        std::vector<int> first(row.size1), second(row.size2);
        for (std::size_t i = 0; i < first.size(); ++i)
            first[i] = 2 * static_cast<int>(i);
        for (std::size_t i = 0; i < second.size(); ++i)
            second[i] = 2 * static_cast<int>(i) + 1;

        std::uint64_t comparisons = 0;
        CountingCompare counting;
        counting.count = &comparisons;
        dtl::Diff<int, std::vector<int>, CountingCompare> library(first, second, counting);
        library.compose();
        // Nothing is common here, so an entry that is not a deletion can only be an addition.
        std::string expected;
        for (const auto& entry : library.getSes().getSequence())
            expected += entry.second.type == dtl::SES_DELETE ? 'D' : 'A';

        IntDiff diff(first, second);
        // Has to come before compose, which decides at its start whether to lay out rounds.
        diff.noCommonElements();
        ASSERT_EQ(qv::ok, orvek::compose(diff));
        std::string script;
        for (const auto& entry : diff.getSes()) {
            script += entry.second.type == orvek::sesDelete ? 'D' : 'A';
            const std::vector<int>& side = entry.second.type == orvek::sesDelete ? first : second;
            ASSERT_EQ(side[static_cast<std::size_t>(entry.second.beforeIdx - 1)], entry.first);
        }
        EXPECT_EQ(expected, script);
        EXPECT_EQ(static_cast<long long>(row.size1 + row.size2), diff.getEditDistance());

        // An empty side needs no comparison, and the unsigned comparisons - 1 below would wrap to
        // a huge limit.
        if (comparisons == 0)
            continue;
        // A budget stops only when a comparison is asked for with nothing left, so a limit equal
        // to the need still finishes and one less does not.
        for (const std::uint64_t limit : {comparisons, comparisons - 1}) {
            LimitGuard guard(limit);
            IntDiff limited(first, second);
            limited.noCommonElements();
            const qv::ECode code = orvek::compose(limited);
            EXPECT_EQ(limit == comparisons ? qv::ok : qv::unable, code) << "limit " << limit;
            qv::ignoreError();
        }
    }
}

// Takes the element type as a parameter, since the int version above would cut 64-bit values
// short.
template <class Int>
struct CountingIntCompare {
    std::uint64_t* count = nullptr;
    bool impl(Int a, Int b) const {
        ++*count;
        return a == b;
    }
};

// The diffs of integer sequences give the library's script, edit distance
// and number of comparisons, over whole sequences and ranges, restarts past
// its coordinate cap and sequences with nothing in common included.
template <class Int>
void checkIntegerDiffs() {
    // With 32 or 64 bit unsigned elements in a std::vector under dtl::Compare, this diff takes
    // integerPath, while the reference below runs dtl's own search.
    typedef orvek::Diff<Int> IntDiff;
    std::mt19937 random(11);
    // Random values below `values`; or, with none, sequences with nothing
    // in common but the elements at the multiples of `shared`.
    struct Row {
        std::size_t size1, size2;
        Int values;
        std::size_t shared;
    } rows[] = {{0, 0, 3, 0},        {0, 4, 3, 0},         {4, 0, 3, 0},         {1, 1, 1, 0},
                {50, 60, 2, 0},      {300, 200, 5, 0},     {2000, 2100, 8, 0},   {4000, 4000, 30, 0},
                {3000, 5200, 50, 0}, {5200, 3000, 50, 0},  {2900, 2910, 0, 0},   {4300, 1, 0, 0},
                {9000, 9000, 0, 2500}, {7000, 12000, 0, 4000}, {12000, 7000, 0, 1000}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.size1) + "/" + std::to_string(row.size2) + " of " +
                     std::to_string(row.values) + " shared " + std::to_string(row.shared));
        std::vector<Int> first(row.size1), second(row.size2);
        for (std::size_t i = 0; i < first.size(); ++i)
            first[i] = row.values ? static_cast<Int>(random() % row.values) : static_cast<Int>(2 * i);
        for (std::size_t i = 0; i < second.size(); ++i)
            second[i] = row.values ? static_cast<Int>(random() % row.values) : static_cast<Int>(2 * i + 1);
        // Starts at the first multiple, so index 0 is not shared: 9000 elements with 2500 share
        // indices 2500, 5000 and 7500. Testing row.shared in the condition also ends the loop at
        // once when the step would be zero.
        for (std::size_t i = row.shared; row.shared && i < std::min(first.size(), second.size()); i += row.shared)
            second[i] = first[i];
        // The promise to the diff holds only with neither random values nor shared elements.
        const bool disjoint = row.values == 0 && row.shared == 0;

        // Different divisors give the two sides different offsets: sizes 2000 and 2100 start at
        // 285 and 420.
        const std::size_t from1 = first.size() / 7, from2 = second.size() / 5;
        for (const bool whole : {true, false}) {
            const std::size_t begin1 = whole ? 0 : from1, begin2 = whole ? 0 : from2;
            const std::vector<Int> part1(first.begin() + begin1, first.end());
            const std::vector<Int> part2(second.begin() + begin2, second.end());
            std::uint64_t comparisons = 0;
            CountingIntCompare<Int> counting;
            counting.count = &comparisons;
            dtl::Diff<Int, std::vector<Int>, CountingIntCompare<Int> > library(part1, part2, counting);
            library.compose();
            std::string expected;
            for (const auto& entry : library.getSes().getSequence())
                expected += entry.second.type == dtl::SES_DELETE ? 'D' : entry.second.type == dtl::SES_ADD ? 'A' : 'C';

            IntDiff diff(first, begin1, first.size(), second, begin2, second.size());
            if (disjoint)
                diff.noCommonElements();
            ASSERT_EQ(qv::ok, orvek::compose(diff));
            std::string script;
            for (const auto& entry : diff.getSes()) {
                script += entry.second.type == orvek::sesDelete ? 'D' : entry.second.type == orvek::sesAdd ? 'A' : 'C';
                // Common entries carry the first sequence's element and its index, so only
                // additions are looked up in the second. The indices count within the range, hence
                // the parts.
                const std::vector<Int>& side = entry.second.type == orvek::sesAdd ? part2 : part1;
                ASSERT_EQ(side[static_cast<std::size_t>(entry.second.beforeIdx - 1)], entry.first);
            }
            EXPECT_EQ(expected, script);
            // Where rounds were laid out first, the distance is their sum plus that of the rest,
            // and must still equal dtl's total.
            EXPECT_EQ(library.getEditDistance(), diff.getEditDistance());

            // The edit types alone are the same script's.
            const auto stepsOf = [&](std::vector<signed char>& steps) {
                // A fresh diff each time, since one is composed only once. It takes the limit in
                // force at the call, so the same lambda serves under the guards below.
                IntDiff typesOnly(first, begin1, first.size(), second, begin2, second.size());
                const bool done = typesOnly.composeStepsWithinLimit(steps);
                EXPECT_TRUE(typesOnly.getSes().empty());
                return done;
            };
            if (!disjoint) {
                std::vector<signed char> steps;
                ASSERT_TRUE(stepsOf(steps));
                std::string types;
                for (const signed char step : steps)
                    types += step == dtl::SES_DELETE ? 'D' : step == dtl::SES_ADD ? 'A' : 'C';
                EXPECT_EQ(expected, types);
            }

            // As above, zero comparisons would make the smaller limit wrap. The limit of disjoint
            // sequences has its own test.
            if (comparisons == 0 || disjoint)
                continue;
            for (const std::uint64_t limit : {comparisons, comparisons - 1}) {
                LimitGuard guard(limit);
                IntDiff limited(first, begin1, first.size(), second, begin2, second.size());
                const qv::ECode code = orvek::compose(limited);
                EXPECT_EQ(limit == comparisons ? qv::ok : qv::unable, code) << "limit " << limit;
                qv::ignoreError();
                std::vector<signed char> steps;
                // The types-only form must spend the budget exactly as the full compose does, so
                // it stops at the same limit.
                EXPECT_EQ(limit == comparisons, stepsOf(steps)) << "limit " << limit;
            }
        }
    }
}

// These are the two element types for which integerPath is declared as instantiated.
TEST(DtlExTest, IntegerDiffsGiveTheLibrarysScriptDistanceAndLimit) {
    checkIntegerDiffs<std::uint32_t>();
    checkIntegerDiffs<std::uint64_t>();
}

} // namespace dtl_ex_test
