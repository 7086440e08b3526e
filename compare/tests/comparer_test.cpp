/*
 * Checks which calls the comparer makes on its writer, in what order, and when it gives up on a
 * character comparison. Most tests are tables of inputs with the expected call sequence or result
 * code, recorded as text by a stand-alone writer; the last one goes through PlainFormatter
 * instead. The tests use a hole size of 4 and a base share of 50 percent, and the expected values
 * depend on both numbers.
 */
#include "compare/comparer.h"
#include "compare/formatter/plain_formatter.h"
#include "core/error/qverror.h"
#include "orvek/algorithm/dtl_ex/dtl_ex.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <sstream>

namespace comp {
namespace comparer_test {

// One code point but two bytes: it counts as 1 against the hole size and as 2 in the changed
// share, which is measured on UTF-8 sizes.
const std::string P = "\xC2\xB6"; // pilcrow

// Writes every call as a short token, so a test sees the exact order.
class Recorder : public IFormatter {
public:
    IFormatterSPtr clone() const override { return boost::make_shared<Recorder>(); }
    // The brackets set the calls made on a clone apart from those made on the writer it is
    // appended to. A clone that is dropped leaves no trace.
    IFormatter& operator<<(const IFormatterSPtr& other) override { return add("[" + other->str() + "]"); }
    IFormatter& operator<<(const ContextParagraph& p) override { return add("ctx(" + p + ")"); }
    IFormatter& operator<<(const SameParagraph& p) override { return add("same(" + p + ")"); }
    IFormatter& operator<<(const InsertParagraph& p) override { return add("ins(" + p + ")"); }
    IFormatter& operator<<(const DeleteParagraph& p) override { return add("del(" + p + ")"); }
    IFormatter& operator<<(const SameText& t) override { return add("=" + t); }
    IFormatter& operator<<(const LastSameText& t) override { return add("=." + t); }
    IFormatter& operator<<(const InsertText& t) override { return add("+" + t); }
    IFormatter& operator<<(const DeleteText& t) override { return add("-" + t); }
    void finishSection() override { add("FS"); }
    void finishParagraph() override { add("FP"); }
    std::string str() const override { return out_; }

private:
    IFormatter& add(const std::string& token) {
        if (!out_.empty())
            out_ += ' ';
        out_ += token;
        return *this;
    }
    std::string out_;
};

// The writer is taken by value as an IFormatterSPtr because compare needs a modifiable reference
// of exactly that type, which a temporary or a pointer to Recorder cannot give.
std::string comparePlainTexts(const std::string& first, const std::string& second, IFormatterSPtr formatter) {
    std::istringstream a(first), b(second);
    Comparer comparer(4, 50);
    EXPECT_EQ(qv::ok, comparer.compare(a, b, formatter));
    return formatter->str();
}

TEST(ComparerTest, ParagraphComparison) {
    struct Row {
        const char* name;
        std::string first;
        std::string second;
        std::string calls;
    };
    // A run of two pieces passes up to 90 percent. Eleven different letters a side change 22 of 24
    // bytes, 91 percent, so whole paragraphs are written; abc against xyz changes 6 of 8, 75
    // percent, and is appended in brackets. The FS before a bracket closes the outer writer's
    // group ahead of the append, and the FS inside it belongs to the clone.
    const Row rows[] = {
        {"two empty texts", "", "", "FS"},
        {"identical texts: the last line is held as context", "A\nB\nC\n", "A\nB\nC\n",
         "same(A) same(B) ctx(C) FS"},
        {"a last line without a line feed still counts", "A\nB", "A\nB\n", "same(A) ctx(B) FS"},
        {"a reworded paragraph", "x\nThe cat sat" + P + "\ny\n", "x\nThe dog sat" + P + "\ny\n",
         "ctx(x) FS [=The  -cat +dog =. sat" + P + " FP FS] ctx(y) FS"},
        {"no letter in common: whole paragraphs", "abcdefghijk" + P + "\n", "lmnopqrstuv" + P + "\n",
         "del(abcdefghijk" + P + ") ins(lmnopqrstuv" + P + ") FS"},
        {"an accepted pair with a pilcrow", "abc" + P + "\n", "xyz" + P + "\n", "FS [-abc +xyz =." + P + " FP FS] FS"},
        {"added lines only: context before, whole paragraphs", "A\nB\n", "A\nN1\nN2\nB\n",
         "ctx(A) ins(N1) ins(N2) ctx(B) FS"},
        {"removed line at the end", "A\nB\nC\n", "A\nB\n", "same(A) ctx(B) del(C) FS"},
        {"empty lines are never same or context", "\nA\n\n", "\nA\n\n", "same(A) FS"},
        {"a run over two lines joined by a line feed", "A\nab\ncd\nZ\n", "A\naX\ncY\nZ\n",
         "ctx(A) FS [=a -b\ncd +X\ncY FP FS] ctx(Z) FS"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.calls, comparePlainTexts(row.first, row.second, boost::make_shared<Recorder>()));
    }
}

TEST(ComparerTest, CharacterComparison) {
    struct Row {
        const char* name;
        std::string first;
        std::string second;
        qv::ECode code;
        std::string calls;
    };
    // In the hole rows, bcde is four code points long, equal to the hole size, and goes into both
    // pieces, while the five of bcdef are written as unchanged text between two changes. FP and FS
    // come after the share test, so the rejected row stops at its last piece. Two empty texts have
    // a total of 0 and are turned down before the division.
    const Row rows[] = {
        {"cat and dog", "The cat sat" + P, "The dog sat" + P, qv::ok,
         "=The  -cat +dog =. sat" + P + " FP FS"},
        {"91 percent changed is rejected", "abcdefghijk" + P, "lmnopqrstuv" + P, qv::notInterested,
         "-abcdefghijk +lmnopqrstuv =." + P},
        {"a hole of four joins two changes", "aXbcdeYf", "aZbcdeWf", qv::ok, "=a -XbcdeY +ZbcdeW =.f FP FS"},
        {"a hole of five keeps them apart", "aXbcdefYg", "aZbcdefWg", qv::ok,
         "=a -X +Z =bcdef -Y +W =.g FP FS"},
        {"unchanged text after a change ends it", "xab", "yab", qv::ok, "-x +y =.ab FP FS"},
        {"a change at the very end", "abcdefgh", "abcdefgX", qv::ok, "=abcdefg -h +X FP FS"},
        {"an insertion only", "abcdefgh", "abcdXefgh", qv::ok, "=abcd +X =.efgh FP FS"},
        {"two empty texts", "", "", qv::notInterested, ""},
        {"multi-byte code points", "caf\xC3\xA9!", "cafe!", qv::ok, "=caf -\xC3\xA9 +e =.! FP FS"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IFormatterSPtr recorder = boost::make_shared<Recorder>();
        Comparer comparer(4, 50);
        EXPECT_EQ(row.code, comparer.compare(row.first, row.second, recorder));
        qv::ignoreError();
        EXPECT_EQ(row.calls, recorder->str());
    }
}

// The accepted share grows as the pieces get fewer: 90 percent for two
// pieces, 50 percent for ten or more.
TEST(ComparerTest, AcceptanceLimitDependsOnThePieces) {
    struct Row {
        std::string first;
        std::string second;
        qv::ECode code;
    };
    // The limit is 50 + (10 - pieces) * 50 / 10 for up to nine pieces: 90 for two and 55 for nine.
    // A share equal to the limit passes. Five X between changes are one more than the hole size,
    // which keeps the pieces from merging.
    const Row rows[] = {
        // 2 pieces, 18 of 20 bytes changed: 90 percent.
        {"abcdefghiYZ", "jklmnopqrYZ", qv::ok},
        // 2 pieces, 20 of 21 bytes: 95 percent.
        {"abcdefghijZ", "klmnopqrstZ", qv::notInterested},
        // 10 pieces, 10 of 31 bytes: 32 percent.
        {"aXXXXXbXXXXXcXXXXXdXXXXXeX", "fXXXXXgXXXXXhXXXXXiXXXXXjX", qv::ok},
        // 10 pieces, 30 of 50 bytes: 60 percent is over 50.
        {"aaaXXXXXbbbXXXXXcccXXXXXdddXXXXXeee", "fffXXXXXgggXXXXXhhhXXXXXiiiXXXXXjjj", qv::notInterested},
        // 9 pieces (the last change only deletes), 27 of 47 bytes: 57 percent is over 55.
        {"aaaXXXXXbbbXXXXXcccXXXXXdddXXXXXeee", "fffXXXXXgggXXXXXhhhXXXXXiiiXXXXX", qv::notInterested},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.first);
        IFormatterSPtr recorder = boost::make_shared<Recorder>();
        Comparer comparer(4, 50);
        EXPECT_EQ(row.code, comparer.compare(row.first, row.second, recorder));
        qv::ignoreError();
    }
}

TEST(ComparerTest, SharedSuffixMovesTheCommonTail) {
    // The 7 already in tail shows that the common 3, 4 is put in front of what is there, not
    // appended or written over it.
    std::vector<std::uint32_t> a = {1, 2, 3, 4}, b = {9, 3, 4}, tail = {7};
    Comparer::sharedSuffix(a, b, tail);
    EXPECT_EQ((std::vector<std::uint32_t>{1, 2}), a);
    EXPECT_EQ((std::vector<std::uint32_t>{9}), b);
    EXPECT_EQ((std::vector<std::uint32_t>{3, 4, 7}), tail);
    // The shorter side is used up completely, so the scan has to stop at its start although the
    // longer side still has an equal element.
    std::vector<std::uint32_t> c = {5}, d = {5, 5}, none;
    Comparer::sharedSuffix(c, d, none);
    EXPECT_TRUE(c.empty());
    EXPECT_EQ((std::vector<std::uint32_t>{5}), d);
    EXPECT_EQ((std::vector<std::uint32_t>{5}), none);
}

// A character diff that reaches the work limit falls back to whole
// paragraphs; a line diff that reaches it fails the comparison with qv::unable
// before anything is written.
TEST(ComparerTest, WorkLimitStopsDiffs) {
    struct LimitGuard {
        // Read before the test lowers the limit and restored by the destructor, so a failed
        // ASSERT_TRUE, which returns at once, does not leave the low limit to later tests.
        std::uint64_t saved = orvek::diffCoordinateLimit();
        ~LimitGuard() { orvek::setDiffCoordinateLimit(saved); }
    } guard;
    std::string first = "same\n", second = "same\n";
    for (int i = 0; i < 40; ++i) {
        first += 'a';
        second += 'b';
    }
    first += "\n";
    second += "\n";
    orvek::setDiffCoordinateLimit(200); // the line diff needs few, the 40 x 40 character diff more
    IFormatterSPtr recorder = boost::make_shared<Recorder>();
    const std::string calls = comparePlainTexts(first, second, recorder);
    // No FS or bracket comes before the del: the outer writer's group is closed and the clone
    // appended just when the character comparison succeeds.
    EXPECT_EQ("ctx(same) del(" + std::string(40, 'a') + ") ins(" + std::string(40, 'b') + ") FS", calls);
    EXPECT_FALSE(qv::handleError()) << "the fallback leaves no report behind";

    std::string manyFirst, manySecond;
    for (int i = 0; i < 100; ++i) {
        // No line occurs on both sides, so this time the line diff itself has too much work, and
        // there is no coarser comparison to fall back to.
        manyFirst += "a" + std::to_string(i) + "\n";
        manySecond += "b" + std::to_string(i) + "\n";
    }
    std::istringstream a(manyFirst), b(manySecond);
    IFormatterSPtr untouched = boost::make_shared<Recorder>();
    Comparer comparer(4, 50);
    EXPECT_EQ(qv::unable, comparer.compare(a, b, untouched));
    EXPECT_EQ("", untouched->str());
    const qv::ErrorSPtr report = qv::handleError();
    // Has to be an ASSERT, since the following line dereferences the report.
    ASSERT_TRUE(report);
    EXPECT_EQ(qv::unable, report->code());
}

// The plain report of the examples, end to end through the real writer.
TEST(ComparerTest, PlainReportOfAReword) {
    // The second "S:" appears because finishSection cleared the open prefix before the changed
    // line was appended; without that call End would follow with no prefix.
    EXPECT_EQ("S:Title" + P + "\nC:=The -cat+dog= sat" + P + "\nS:End" + P + "\n",
              comparePlainTexts("Title" + P + "\nThe cat sat" + P + "\nEnd" + P + "\n",
                                "Title" + P + "\nThe dog sat" + P + "\nEnd" + P + "\n",
                                boost::make_shared<PlainFormatter>()));
}

} // namespace
} // namespace comp
