/*
 * Checks the notifier that holds one weak observer: who may subscribe, what searches and
 * dispatches return, and which error report they leave. Tables of rows run the same steps for
 * different answers, and the answer tables call twice, because a second call shows whether
 * qv::discontinue was remembered. Reading the report with handleError() also takes it away, so a
 * later check for no report covers just the calls in between. The last test calls back into the
 * notifier from a listener to show that no lock is held meanwhile.
 */
#include "core/notifier/light_weak_notifier.h"

#include "core/notifier/tests/probe.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <thread>

namespace light_weak_notifier_test {

using namespace nfr_test;

typedef boost::shared_ptr<Probe> ProbeSPtr;
typedef nfr::LightWeakNotifier<IProbe> Notifier;

class LightWeakNotifierTest : public ::testing::Test {
protected:
    void SetUp() override { qv::resetError(); }
    void TearDown() override { qv::resetError(); }
};

TEST_F(LightWeakNotifierTest, KeepsOneLiveListener) {
    Notifier notifier;
    auto first = boost::make_shared<Probe>("first");
    const auto second = boost::make_shared<Probe>("second");
    ASSERT_EQ(qv::ok, notifier.subscribe(first));

    struct Row {
        const char* what;
        boost::shared_ptr<IProbe> listener;
        qv::ECode expected;
    };
    {
        // In a block: the rows hold references to the listeners.
        const Row rows[] = {
            {"the same listener", first, qv::alreadyExists},
            {"another live listener", second, qv::tooMany},
            {"an empty pointer", boost::shared_ptr<IProbe>(), qv::null},
        };
        // A refused subscription must leave `first` in place; the dispatch after the table relies
        // on that.
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            EXPECT_EQ(row.expected, notifier.subscribe(row.listener));
            const qv::ErrorSPtr report = qv::handleError();
            ASSERT_TRUE(report);
            EXPECT_EQ(row.expected, report->code());
            EXPECT_EQ(row.expected == qv::null ? "no listener to subscribe" : "", report->messageStack());
            // A single line: the failure arises in subscribe() itself, with no listener involved.
            EXPECT_EQ(1u, countLines(report->locationStack()));
            EXPECT_NE(std::string::npos, report->locationStack().find("subscribe"));
        }
    }
    EXPECT_EQ(qv::ok, notifier.dispatch(1, event(1)));
    EXPECT_EQ(1, first->calls(1));
    EXPECT_EQ(0, second->calls(1));

    const boost::weak_ptr<Probe> watch = first;
    first.reset();
    EXPECT_TRUE(watch.expired()) << "the notifier must not keep its listener alive";
    // The expired observer counts as none, so the dispatch succeeds without a call, and `second`,
    // refused before, now gets in.
    EXPECT_EQ(qv::ok, notifier.dispatch(1, event(1)));
    EXPECT_EQ(qv::ok, notifier.subscribe(second));
    EXPECT_EQ(qv::ok, notifier.dispatch(1, event(1)));
    EXPECT_EQ(1, second->calls(1));
    EXPECT_FALSE(qv::handleError());
}

TEST_F(LightWeakNotifierTest, NewListenerStartsWithNoAbandonedEvents) {
    Notifier notifier;
    auto first = boost::make_shared<Probe>("first", qv::discontinue);
    ASSERT_EQ(qv::ok, notifier.subscribe(first));
    // Four calls for event 3, but the first dispatch records the qv::discontinue answer and the
    // other three skip the listener.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(qv::ok, notifier.dispatch(3, event(3)));
        EXPECT_EQ(qv::ok, notifier.findFirstInterested(3, event(3), qv::ok));
    }
    EXPECT_EQ(1, first->calls(3));
    first.reset();

    const auto second = boost::make_shared<Probe>("second");
    ASSERT_EQ(qv::ok, notifier.subscribe(second));
    // subscribe() cleared the set of abandoned events; otherwise `second` would inherit event 3
    // and its count would stay 0.
    EXPECT_EQ(qv::ok, notifier.dispatch(3, event(3)));
    EXPECT_EQ(qv::ok, notifier.findFirstInterested(3, event(3), qv::notFound));
    EXPECT_EQ(2, second->calls(3));
    EXPECT_FALSE(qv::handleError());
}

TEST_F(LightWeakNotifierTest, SearchAnswers) {
    struct Row {
        const char* what;
        bool hasListener;
        qv::ECode answer;
        qv::ECode defaultCode;
        qv::ECode expected;
        size_t reportLines; // 0: no report
        std::string message;
    };
    // The default matters only when nobody takes the event or fails: a failure wins over a default
    // of qv::ok. A listener's failure carries two lines, its own and the one findFirstInterested()
    // adds, while an error default starts a fresh report of one line.
    const Row rows[] = {
        {"takes", true, qv::ok, qv::ok, qv::ok, 0, ""},
        {"declines", true, qv::notInterested, qv::ok, qv::ok, 0, ""},
        {"declines for good", true, qv::discontinue, qv::ok, qv::ok, 0, ""},
        {"fails", true, qv::unable, qv::ok, qv::unable, 2, "p"},
        {"takes, default 202", true, qv::ok, qv::notFound, qv::ok, 0, ""},
        {"declines, default 202", true, qv::notInterested, qv::notFound, qv::notFound, 1, ""},
        {"declines for good, default 202", true, qv::discontinue, qv::notFound, qv::notFound, 1, ""},
        {"no listener, default 100", false, qv::ok, qv::ok, qv::ok, 0, ""},
        {"no listener, default 202", false, qv::ok, qv::notFound, qv::notFound, 1, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh notifier per row, so that an abandoned event does not carry over.
        Notifier notifier;
        const auto probe = boost::make_shared<Probe>("p", row.answer);
        if (row.hasListener) {
            ASSERT_EQ(qv::ok, notifier.subscribe(probe));
        }

        // Twice: the second search shows whether a qv::discontinue answer was kept.
        for (int round = 1; round <= 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(row.expected, notifier.findFirstInterested(4, event(4), row.defaultCode));
            const qv::ErrorSPtr report = qv::handleError();
            if (row.reportLines == 0) {
                EXPECT_FALSE(report);
                continue;
            }
            ASSERT_TRUE(report);
            EXPECT_EQ(row.expected, report->code());
            EXPECT_EQ(row.message, report->messageStack());
            EXPECT_EQ(row.reportLines, countLines(report->locationStack()));
            EXPECT_NE(std::string::npos, report->locationStack().find("findFirstInterested"));
        }
        // Two rounds ask the listener twice, unless it gave the event up in the first.
        const int expectedCalls = !row.hasListener ? 0 : row.answer == qv::discontinue ? 1 : 2;
        EXPECT_EQ(expectedCalls, probe->calls(4));
    }
}

TEST_F(LightWeakNotifierTest, DispatchAnswers) {
    struct Row {
        const char* what;
        qv::ECode answer;
        qv::ECode expected;
    };
    // Unlike a search, a dispatch counts qv::notInterested as a failure, and a failed dispatch
    // returns qv::unknown whatever the listener answered.
    const Row rows[] = {
        {"takes", qv::ok, qv::ok},
        {"declines for good", qv::discontinue, qv::ok},
        {"declines", qv::notInterested, qv::unknown},
        {"fails", qv::unable, qv::unknown},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Notifier notifier;
        const auto probe = boost::make_shared<Probe>("p", row.answer);
        ASSERT_EQ(qv::ok, notifier.subscribe(probe));

        EXPECT_EQ(row.expected, notifier.dispatch(5, event(5)));
        const qv::ErrorSPtr report = qv::handleError();
        if (row.expected == qv::ok) {
            EXPECT_FALSE(report);
        } else {
            ASSERT_TRUE(report);
            EXPECT_EQ(qv::unknown, report->code());
            // The summary's text comes first and the probe's name, its message, is appended.
            EXPECT_EQ(std::string(kDispatchFailed) + "\np", report->messageStack());
            // The first segment is the line where the summary was made. The second is the probe's
            // own line plus the one that finish() adds, hence two.
            const std::vector<std::string> parts = segments(report->locationStack());
            ASSERT_EQ(2u, parts.size()) << report->locationStack();
            EXPECT_NE(std::string::npos, parts[0].find("dispatch"));
            EXPECT_NE(std::string::npos, parts[1].find("Probe::onEvent"));
            EXPECT_EQ(2u, countLines(parts[1]));
        }
        EXPECT_EQ(row.expected, notifier.dispatch(5, event(5)));
        qv::resetError();
        EXPECT_EQ(row.answer == qv::discontinue ? 1 : 2, probe->calls(5));
    }

    Notifier empty;
    EXPECT_EQ(qv::ok, empty.dispatch(5, event(5)));
    EXPECT_FALSE(qv::handleError());
}

TEST_F(LightWeakNotifierTest, ListenerMayUseTheSameNotifier) {
    Notifier notifier;
    const auto probe = boost::make_shared<Probe>("p");
    const boost::weak_ptr<Probe> self = probe;
    std::vector<qv::ECode> nested;
    probe->onCall([&](int eventId) {
        if (eventId != 1)
            return;
        nested.push_back(notifier.findFirstInterested(2, event(2), qv::notFound));
        nested.push_back(notifier.dispatch(3, event(3)));
        // A subscription from another thread needs the lock exclusively.
        std::thread other([&] {
            // Had the notifier kept its shared lock while the listener runs, this call would wait
            // for it and join() would never return.
            nested.push_back(notifier.subscribe(self.lock()));
            // Clears the qv::alreadyExists report on the thread that caused it.
            qv::resetError();
        });
        // Joining before the callback returns also orders the writes to `nested`, which has no
        // lock of its own.
        other.join();
    });
    ASSERT_EQ(qv::ok, notifier.subscribe(probe));

    EXPECT_EQ(qv::ok, notifier.findFirstInterested(1, event(1), qv::notFound));
    EXPECT_EQ(std::vector<qv::ECode>({qv::ok, qv::ok, qv::alreadyExists}), nested);
    EXPECT_EQ(1, probe->calls(2));
    EXPECT_EQ(1, probe->calls(3));
    EXPECT_FALSE(qv::handleError());
}

} // namespace light_weak_notifier_test
