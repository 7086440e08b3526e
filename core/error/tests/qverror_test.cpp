/*
 * Exercises the per-thread error report: building it from nested failing calls, replacing,
 * joining, taking and printing it. Three small functions that call one another supply a real
 * failure, while several tests pass fixed function names, files and line numbers so that whole
 * stacks can be compared as text. The fixture clears the thread's slot before and after each test,
 * because a leftover report would make the next setError print a notice.
 */
#include "core/error/qverror.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <algorithm>

#include <string>

namespace qverror_test {

// Clean per-thread state for every test.
class QvErrorTest : public ::testing::Test {
protected:
    void SetUp() override { qv::resetError(); }
    void TearDown() override { qv::resetError(); }
};

// The macro records the failure and then evaluates to the code. Because this call fails each time,
// middle and outer return from inside QV_TRY_MSG and do not reach their ok.
qv::ECode innermost() { return QV_FAIL(qv::notFound, nullptr); }

qv::ECode middle() {
    QV_TRY_MSG(innermost(), "middle message");
    return qv::ok;
}

qv::ECode outer() {
    QV_TRY_MSG(middle(), "outer message");
    return qv::ok;
}

// Counts line feeds plus one, so a text that ended in a line feed would count one too many; the
// test of both stacks rules that out separately.
size_t countLines(const std::string& text) {
    return text.empty() ? 0 : 1 + std::count(text.begin(), text.end(), '\n');
}

TEST_F(QvErrorTest, OnlyOkIsSuccess) {
    EXPECT_FALSE(qv::isError(qv::ok));
    for (qv::ECode code : {qv::invalidErrorCode, qv::notInterested, qv::discontinue})
        EXPECT_TRUE(qv::isError(code)) << code;
    EXPECT_FALSE(qv::isError(qv::ErrorSPtr()));
    EXPECT_FALSE(qv::isError(qv::okError()));
}

TEST_F(QvErrorTest, CodeNames) {
    // The numbers 106, -1 and 999 belong to no enumerator. The cast is still well defined because
    // the enumeration has a fixed underlying type.
    struct Row { int code; const char* name; } rows[] = {
        {0, "invalid error code"}, {100, "ok"}, {205, "notInterested"}, {303, "deserializationFailed"},
        {403, "invalidDataFormat"}, {1000, "discontinue"}, {106, "unknown error code"},
        {-1, "unknown error code"}, {999, "unknown error code"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_STREQ(row.name, qv::codeName(static_cast<qv::ECode>(row.code)));
    }
}

TEST_F(QvErrorTest, PassingAFailureUpBuildsBothStacks) {
    EXPECT_EQ(qv::notFound, outer());
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_EQ(qv::notFound, report->code());
    EXPECT_EQ("outer message\nmiddle message", report->messageStack());

    const std::string stack = report->locationStack();
    // One line comes from QV_FAIL and one from each of the two QV_TRY_MSG levels.
    EXPECT_EQ(3u, countLines(stack));
    EXPECT_NE('\n', stack.back());
    // Innermost first; each line is "file(line): @ signature".
    EXPECT_LT(stack.find("innermost"), stack.find("middle"));
    EXPECT_LT(stack.find("middle"), stack.find("outer"));
    // Sources are named by their path in the repository, not on the build machine.
    EXPECT_EQ(0u, stack.find("core/error/tests/qverror_test.cpp("));
    EXPECT_EQ(std::string::npos, stack.find(DOVETEL_SOURCE_DIR));
    // The signature is spelled the way GCC and Clang write __PRETTY_FUNCTION__.
    EXPECT_NE(std::string::npos, stack.find("): @ qv::ECode qverror_test::innermost()"));
    EXPECT_FALSE(qv::handleError()) << "the report was taken off the thread";
}

TEST_F(QvErrorTest, MessageStackRules) {
    qv::setError(qv::unable, "f", "file.cpp", "1", nullptr);
    qv::addErrorContext("g", "file.cpp", "2", nullptr);
    // getError also takes the report away, so the setError further down finds an empty slot and
    // prints nothing.
    auto report = qv::getError();
    EXPECT_EQ("", report->messageStack());
    EXPECT_EQ("file.cpp(1): @ f\nfile.cpp(2): @ g", report->locationStack());

    // An empty (not null) message in front of a stack adds a leading line feed.
    qv::setError(qv::unable, "f", "file.cpp", "1", "first");
    qv::addErrorContext("g", "file.cpp", "2", "");
    EXPECT_EQ("\nfirst", qv::getError()->messageStack());
}

TEST_F(QvErrorTest, SecondFailureWarnsAndReplaces) {
    testing::internal::CaptureStdout();
    qv::setError(qv::unable, "first", "a.cpp", "10", "one");
    qv::setError(qv::missing, "second", "b.cpp", "20", "two");
    const std::string out = testing::internal::GetCapturedStdout();
    // The notice lists the old location without the message "one", and no line feed follows it.
    EXPECT_EQ("a previous unhandled error report is still in the global error object\na.cpp(10): @ first",
              out);
    auto report = qv::handleError();
    EXPECT_EQ(qv::missing, report->code());
    EXPECT_EQ("two", report->messageStack());
}

TEST_F(QvErrorTest, GetErrorWithoutReportIsTheSharedOkReport) {
    EXPECT_FALSE(qv::handleError());
    auto report = qv::getError();
    ASSERT_TRUE(report);
    EXPECT_EQ(qv::ok, report->code());
    // Compares addresses: it must be the shared object itself and not an equal copy.
    EXPECT_EQ(qv::okError().get(), report.get());
}

TEST_F(QvErrorTest, AppendErrorJoinsStacks) {
    auto withMessage = boost::make_shared<qv::Error>();
    withMessage->set_locationStack("x(1): @ x");
    withMessage->set_messageStack("other");
    qv::Error target;
    target.set_code(qv::unknown);
    target.set_locationStack("t(1): @ t");
    target.set_messageStack("summary");
    qv::appendError(withMessage, &target);
    EXPECT_EQ("t(1): @ t\n-----------------\nx(1): @ x", target.locationStack());
    EXPECT_EQ("summary\nother", target.messageStack());
    // withMessage still has the default code; appending must leave the target's own code in place.
    EXPECT_EQ(qv::unknown, target.code());

    // No messages: only the location stack changes; empty stacks keep the separator.
    qv::Error empty;
    qv::appendError(boost::make_shared<qv::Error>(), &empty);
    EXPECT_EQ("\n-----------------\n", empty.locationStack());
    EXPECT_EQ("", empty.messageStack());
}

TEST_F(QvErrorTest, ReportCrossesThreadsAsACopy) {
    qv::Error carried;
    carried.set_code(qv::timeout);
    carried.set_locationStack("w(1): @ worker");
    carried.set_messageStack("late");
    qv::setError(carried);
    // setError copied the report, so this extends the thread's copy: one carried line and one
    // added here make two.
    QV_CONTEXT(nullptr);
    auto report = qv::handleError();
    EXPECT_EQ(qv::timeout, report->code());
    EXPECT_EQ("late", report->messageStack());
    EXPECT_EQ(2u, countLines(report->locationStack()));
}

TEST_F(QvErrorTest, MessagesWithDetails) {
    EXPECT_EQ("File not found: filename = /tmp/a", qv::withDetails("File not found", {{"filename", "/tmp/a"}}));
    EXPECT_EQ("Dictionary merge was unable to pack object: descriptor = d, : key = k",
              qv::withDetails("Dictionary merge was unable to pack object", {{"descriptor", "d"}, {"key", "k"}}));
    // With no details not even the colon is added.
    EXPECT_EQ("plain", qv::withDetails("plain", {}));
}

TEST_F(QvErrorTest, DescribeForTheLog) {
    qv::Error report;
    report.set_code(qv::notFound);
    report.set_locationStack("a(1): @ a");
    EXPECT_EQ("notFound (202)\na(1): @ a", qv::describe(report));
    // The messages bring the call stack heading with them; the text above had neither.
    report.set_messageStack("File not found");
    EXPECT_EQ("notFound (202)\nFile not found\nCALL STACK--------------------------\na(1): @ a",
              qv::describe(report));
}

} // namespace qverror_test
