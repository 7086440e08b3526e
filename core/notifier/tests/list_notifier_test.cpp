/*
 * Runs the weak and the shared list notifier through the same typed tests, then checks separately
 * how each treats the lifetime of its listeners. Probes give scripted answers and count their
 * calls per event, so a test reads off who was asked, and the error report shows how a failure was
 * put together. Several tests use onCall() to subscribe, search or dispatch from inside a
 * listener, which pins down two rules: a running search keeps to the list it started with, and no
 * lock is held during a callback. The last test covers the set of abandoned event ids alone.
 */
#include "core/notifier/weak_notifier.h"

#include "core/notifier/shared_notifier.h"
#include "core/notifier/tests/probe.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <iterator>
#include <thread>
#include <vector>

namespace list_notifier_test {

using namespace nfr_test;

typedef boost::shared_ptr<Probe> ProbeSPtr;

template <class Notifier>
class ListNotifierTest : public ::testing::Test {
protected:
    void SetUp() override { qv::resetError(); }
    void TearDown() override { qv::resetError(); }

    // One probe per answer, named p0, p1, ..., subscribed in that order.
    static std::vector<ProbeSPtr> subscribeProbes(Notifier& notifier,
                                                  const std::vector<qv::ECode>& answers) {
        std::vector<ProbeSPtr> probes;
        for (qv::ECode answer : answers) {
            probes.push_back(boost::make_shared<Probe>("p" + std::to_string(probes.size()), answer));
            EXPECT_EQ(qv::ok, notifier.subscribe(probes.back()));
        }
        // The caller must keep the returned probes, as the weak notifier does not keep them alive.
        return probes;
    }
};

struct NotifierNames {
    template <class T>
    static std::string GetName(int index) {
        // The index is the position in ListNotifiers, so both must keep the same order.
        return index == 0 ? "Weak" : "Shared";
    }
};

typedef ::testing::Types<nfr::WeakNotifier<IProbe>, nfr::SharedNotifier<IProbe>> ListNotifiers;
TYPED_TEST_SUITE(ListNotifierTest, ListNotifiers, NotifierNames);

TYPED_TEST(ListNotifierTest, SearchAsksInOrderUntilOneTakes) {
    struct Row {
        const char* what;
        std::vector<qv::ECode> answers;
        qv::ECode defaultCode;
        qv::ECode expected;
        std::vector<int> calls;
        int taker;          // -1: nobody took the event
        size_t reportLines; // of the search with the controller; 0: no report
        std::string message;
    };
    // In the first row p0 declines, p1 takes and p2 is not reached. qv::discontinue passes the
    // event on just as qv::notInterested does, and the default comes back only when the list is
    // exhausted. A failure ends the search at once and its code wins, even over a default of
    // qv::ok.
    const Row rows[] = {
        {"second of three takes", {qv::notInterested, qv::ok, qv::ok}, qv::notFound, qv::ok, {1, 1, 0}, 1, 0, ""},
        {"first takes", {qv::ok, qv::ok}, qv::notFound, qv::ok, {1, 0}, 0, 0, ""},
        {"1000 passes the event on", {qv::discontinue, qv::notInterested, qv::ok}, qv::notFound, qv::ok, {1, 1, 1}, 2, 0, ""},
        {"empty list, default 100", {}, qv::ok, qv::ok, {}, -1, 0, ""},
        {"empty list, default 202", {}, qv::notFound, qv::notFound, {}, -1, 1, ""},
        {"nobody takes, default 100", {qv::notInterested, qv::discontinue}, qv::ok, qv::ok, {1, 1}, -1, 0, ""},
        {"nobody takes, default 202", {qv::notInterested, qv::discontinue}, qv::notFound, qv::notFound, {1, 1}, -1, 1, ""},
        {"a failure ends the search", {qv::notInterested, qv::unable, qv::ok}, qv::notFound, qv::unable, {1, 1, 0}, -1, 3, "p1"},
        {"a failure beats default 100", {qv::reject, qv::ok}, qv::ok, qv::reject, {1, 0}, -1, 3, "p0"},
    };
    for (const Row& row : rows) {
        // Both overloads must agree. A new notifier and new probes in each pass let the counts
        // start from zero.
        for (bool withController : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (withController ? ", with controller" : ", plain"));
            TypeParam notifier;
            const std::vector<ProbeSPtr> probes = this->subscribeProbes(notifier, row.answers);

            qv::ECode code;
            if (withController) {
                boost::shared_ptr<typename TypeParam::Controller> found;
                code = notifier.findFirstInterested(1, event(1), found, row.defaultCode);
                if (row.taker < 0) {
                    EXPECT_FALSE(found);
                } else {
                    ASSERT_TRUE(found);
                    EXPECT_EQ(probes[row.taker].get(), found->listener().get());
                }
            } else {
                code = notifier.findFirstInterested(1, event(1), row.defaultCode);
            }
            EXPECT_EQ(row.expected, code);
            for (size_t i = 0; i < probes.size(); ++i)
                EXPECT_EQ(row.calls[i], probes[i]->calls(1)) << probes[i]->name();

            const qv::ErrorSPtr report = qv::handleError();
            if (row.reportLines == 0) {
                EXPECT_FALSE(report) << "reports of 205 and 1000 answers are dropped";
                continue;
            }
            ASSERT_TRUE(report);
            EXPECT_EQ(row.expected, report->code());
            EXPECT_EQ(row.message, report->messageStack());
            const std::string stack = report->locationStack();
            // The overload without a controller adds one location line of its own: 3 becomes 4 for
            // a failing listener, 1 becomes 2 for an error default.
            EXPECT_EQ(row.reportLines + (withController ? 0 : 1), countLines(stack)) << stack;
            EXPECT_NE(std::string::npos, stack.find("findFirstInterested")) << stack;
        }
    }
}

TYPED_TEST(ListNotifierTest, DiscontinueAbandonsOneEventOfOneListener) {
    TypeParam notifier;
    const auto quitter = boost::make_shared<Probe>("quitter", qv::notInterested);
    // Two events are given up, one tried through searches and the other through dispatches; event
    // 4 keeps the plain answer.
    quitter->answerTo(3, qv::discontinue).answerTo(5, qv::discontinue);
    const auto other = boost::make_shared<Probe>("other", qv::notInterested);
    other->answerTo(5, qv::ok);
    ASSERT_EQ(qv::ok, notifier.subscribe(quitter));
    ASSERT_EQ(qv::ok, notifier.subscribe(other));

    // The default of qv::ok keeps the report empty although nobody takes event 3. The second
    // search skips the quitter but still asks `other`.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(qv::ok, notifier.findFirstInterested(3, event(3), qv::ok));
    EXPECT_EQ(1, quitter->calls(3));
    EXPECT_EQ(2, other->calls(3));

    EXPECT_EQ(qv::ok, notifier.findFirstInterested(4, event(4), qv::ok));
    EXPECT_EQ(1, quitter->calls(4));

    // A dispatch takes qv::discontinue without failing and honours it too.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(qv::ok, notifier.dispatch(5, event(5)));
    EXPECT_EQ(1, quitter->calls(5));
    EXPECT_EQ(2, other->calls(5));
    EXPECT_FALSE(qv::handleError());
}

TYPED_TEST(ListNotifierTest, DispatchCallsEveryoneAndSummarisesFailures) {
    struct Row {
        const char* what;
        std::vector<qv::ECode> answers;
        qv::ECode expected;
        std::vector<std::string> failed; // probes whose reports are folded in, in order
    };
    // In the last row p0 and p2 fail while p1 takes the event and p3 quits it; p3 is still called,
    // so a failure does not stop the dispatch. A lone qv::notInterested counts as a failure here,
    // though a search would just move on.
    const Row rows[] = {
        {"all take", {qv::ok, qv::ok}, qv::ok, {}},
        {"1000 is no failure", {qv::discontinue, qv::ok}, qv::ok, {}},
        {"empty list", {}, qv::ok, {}},
        {"205 fails a dispatch", {qv::notInterested}, qv::unknown, {"p0"}},
        {"every failure is kept, in order", {qv::unable, qv::ok, qv::reject, qv::discontinue}, qv::unknown, {"p0", "p2"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TypeParam notifier;
        const std::vector<ProbeSPtr> probes = this->subscribeProbes(notifier, row.answers);

        EXPECT_EQ(row.expected, notifier.dispatch(2, event(2)));
        for (const ProbeSPtr& probe : probes)
            EXPECT_EQ(1, probe->calls(2)) << probe->name();

        const qv::ErrorSPtr report = qv::handleError();
        if (row.failed.empty()) {
            EXPECT_FALSE(report);
            continue;
        }
        ASSERT_TRUE(report);
        EXPECT_EQ(qv::unknown, report->code());
        std::string messages = kDispatchFailed;
        for (const std::string& name : row.failed)
            messages += '\n' + name;
        EXPECT_EQ(messages, report->messageStack());

        // The dispatch's line, then each failed listener's stack; the
        // dispatch adds its line once more when it installs the summary.
        const std::vector<std::string> parts = segments(report->locationStack());
        // Two failures make three segments. The dispatch's closing line goes to the end of the
        // last one, which is why that one has two lines.
        ASSERT_EQ(row.failed.size() + 1, parts.size()) << report->locationStack();
        EXPECT_EQ(1u, countLines(parts[0]));
        EXPECT_NE(std::string::npos, parts[0].find("dispatch"));
        for (size_t i = 1; i < parts.size(); ++i)
            EXPECT_NE(std::string::npos, parts[i].find("Probe::onEvent")) << parts[i];
        EXPECT_EQ(2u, countLines(parts.back()));
        EXPECT_NE(std::string::npos, parts.back().find("dispatch"));
    }
}

struct Padding {
    virtual ~Padding() = default;
    int data = 0;
};

// Implements the interface as its second base, so its IProbe* differs from
// its own address.
struct TwoFaced : Padding, Probe {
    TwoFaced() : Probe("two-faced") {}
};

TYPED_TEST(ListNotifierTest, SubscribingTwiceKeepsOneSubscription) {
    TypeParam notifier;
    // Subscribed as TwoFaced while the rows hold IProbe pointers: the duplicate is found only if
    // the notifier compares addresses after conversion to the interface.
    const auto probe = boost::make_shared<TwoFaced>();
    ASSERT_EQ(qv::ok, notifier.subscribe(probe));

    struct Row {
        const char* what;
        boost::shared_ptr<IProbe> listener;
        qv::ECode expected;
    };
    const Row rows[] = {
        {"same pointer again", probe, qv::alreadyExists},
        {"same object as the interface", boost::shared_ptr<IProbe>(probe), qv::alreadyExists},
        {"empty pointer", boost::shared_ptr<IProbe>(), qv::null},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.expected, notifier.subscribe(row.listener));
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(row.expected, report->code());
        EXPECT_EQ(row.expected == qv::null ? "no listener to subscribe" : "", report->messageStack());
        EXPECT_EQ(1u, countLines(report->locationStack()));
        EXPECT_NE(std::string::npos, report->locationStack().find("subscribe"));
    }
    // One call from one dispatch shows that the refused attempts left nothing in the list.
    EXPECT_EQ(qv::ok, notifier.dispatch(1, event(1)));
    EXPECT_EQ(1, probe->calls(1));
}

TYPED_TEST(ListNotifierTest, ListenerMaySearchAndSubscribeOnTheSameNotifier) {
    TypeParam notifier;
    std::vector<ProbeSPtr> late;
    for (int i = 0; i < 20; ++i)
        late.push_back(boost::make_shared<Probe>("late" + std::to_string(i)));

    const auto outer = boost::make_shared<Probe>("outer", qv::notInterested);
    // Declines event 1, so that the outer search has to look further, but takes the two events
    // that the nested calls use.
    outer->answerTo(2, qv::ok).answerTo(3, qv::ok);
    std::vector<qv::ECode> nested;
    outer->onCall([&](int eventId) {
        // The nested calls reach this probe too, with events 2 and 3; acting on event 1 alone
        // stops the recursion.
        if (eventId != 1)
            return;
        nested.push_back(notifier.findFirstInterested(2, event(2), qv::notFound));
        // Enough subscriptions to make the list grow while this search walks it.
        for (const ProbeSPtr& probe : late)
            nested.push_back(notifier.subscribe(probe));
        nested.push_back(notifier.dispatch(3, event(3)));
    });
    ASSERT_EQ(qv::ok, notifier.subscribe(outer));

    // The outer search walks the list as it was when it started.
    EXPECT_EQ(qv::ok, notifier.findFirstInterested(1, event(1), qv::ok));
    // One search, 20 subscriptions and one dispatch: 22 answers.
    EXPECT_EQ(std::vector<qv::ECode>(late.size() + 2, qv::ok), nested);
    // Event 1 was already under way when these joined, while the nested dispatch of event 3 began
    // afterwards and reached them.
    for (const ProbeSPtr& probe : late) {
        EXPECT_EQ(0, probe->calls(1)) << probe->name();
        EXPECT_EQ(1, probe->calls(3)) << probe->name();
    }
    EXPECT_EQ(1, outer->calls(2));

    // A new search sees the longer list; as the default is an error, qv::ok proves that a late
    // probe took the event.
    EXPECT_EQ(qv::ok, notifier.findFirstInterested(1, event(1), qv::notFound));
    EXPECT_EQ(1, late[0]->calls(1));
    EXPECT_FALSE(qv::handleError());
}

TYPED_TEST(ListNotifierTest, SearchForAKeySkipsListenersOfOtherKeys) {
    TypeParam notifier;
    CallLog log;
    int keyA = 0, keyB = 0, keyC = 0;
    // `ab` names a key twice, and its listener must still be asked once. `none` is an empty list
    // and not a null pointer, which makes its listener interested in no key at all.
    const nfr::detail::InterestKeys none, a{&keyA}, ab{&keyB, &keyA, &keyA}, withNull{nullptr, &keyC};
    struct Listener {
        const char* name;
        const nfr::detail::InterestKeys* keys; // null: for any key
    };
    // Subscription order mixes open and keyed listeners; all decline.
    const Listener listeners[] = {{"open0", nullptr}, {"a1", &a},        {"ab2", &ab},   {"open3", nullptr},
                                  {"none4", &none},  {"c5", &withNull}, {"a6", &a},     {"open7", nullptr}};
    std::vector<ProbeSPtr> probes;
    // The digit in a name is the listener's position, so an expected log can be checked for order.
    for (const Listener& listener : listeners) {
        probes.push_back(boost::make_shared<Probe>(listener.name, qv::notInterested, &log));
        ASSERT_EQ(qv::ok, listener.keys ? notifier.subscribeFor(probes.back(), *listener.keys)
                                        : notifier.subscribe(probes.back()));
    }
    // Keyed subscriptions still refuse a second subscription of a listener.
    EXPECT_EQ(qv::alreadyExists, notifier.subscribeFor(probes[1], a));
    qv::ignoreError();

    typedef std::vector<std::string> Names;
    struct Row {
        const char* what;
        const void* key;
        Names asked;
    };
    // Open and keyed listeners are asked together in order of position. For key a the open ones
    // are 0, 3 and 7 and the keyed ones 1, 2 and 6, which gives 0, 1, 2, 3, 6, 7. The null in
    // `withNull` is no key, so the last row does not reach c5, and none4 is in no row.
    const Row rows[] = {
        {"key a", &keyA, {"open0", "a1", "ab2", "open3", "a6", "open7"}},
        {"key b", &keyB, {"open0", "ab2", "open3", "open7"}},
        {"key c", &keyC, {"open0", "open3", "c5", "open7"}},
        {"an unknown key", &log, {"open0", "open3", "open7"}},
        {"no key", nullptr, {"open0", "open3", "open7"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(qv::notFound, notifier.findFirstInterested(row.key, 1, event(1), qv::notFound));
        qv::ignoreError();
        EXPECT_EQ(row.asked, log.take());
    }

    // The first keyed listener that takes the event ends the search.
    probes[2]->answerTo(2, qv::ok);
    // Both ab2 and a6 would take event 2, yet the search ends at ab2, before open3 and a6.
    probes[6]->answerTo(2, qv::ok);
    EXPECT_EQ(qv::ok, notifier.findFirstInterested(&keyA, 2, event(2), qv::notFound));
    EXPECT_EQ(Names({"open0", "a1", "ab2"}), log.take());

    // Searches without a key and dispatches ask everyone.
    EXPECT_EQ(qv::notFound, notifier.findFirstInterested(3, event(3), qv::notFound));
    qv::ignoreError();
    // Eight names: none4, which no keyed search reaches, is asked here as well.
    EXPECT_EQ(std::size(listeners), log.take().size());
    // In a dispatch a declining listener would be a failure, so they take this event.
    for (const ProbeSPtr& probe : probes)
        probe->answerTo(4, qv::ok);
    EXPECT_EQ(qv::ok, notifier.dispatch(4, event(4)));
    EXPECT_EQ(std::size(listeners), log.take().size());
}

TYPED_TEST(ListNotifierTest, ManySubscriptionsDuringASearchKeepTheirOrder) {
    // Subscriptions made while searches hold the list, across the growth
    // of every part of it.
    TypeParam notifier;
    CallLog log;
    int key = 0;
    const nfr::detail::InterestKeys keys{&key};
    std::vector<ProbeSPtr> probes;
    const auto outer = boost::make_shared<Probe>("outer", qv::notInterested, &log);
    outer->onCall([&](int eventId) {
        if (eventId != 1)
            return;
        // Probe i lands at position i + 1, after `outer`. Every third one is open, 100 in all, and
        // the other 200 share one key.
        for (int i = 0; i < 300; ++i) {
            probes.push_back(boost::make_shared<Probe>(std::to_string(i), qv::notInterested, &log));
            EXPECT_EQ(qv::ok, i % 3 == 0 ? notifier.subscribe(probes.back())
                                         : notifier.subscribeFor(probes.back(), keys));
            // Six nested searches, at 0, 50 and so on to 250, read the list between subscriptions
            // while the outer search is still running.
            if (i % 50 == 0) {
                EXPECT_EQ(qv::ok, notifier.findFirstInterested(&key, 2, event(2), qv::ok));
            }
        }
    });
    ASSERT_EQ(qv::ok, notifier.subscribe(outer));
    EXPECT_EQ(qv::ok, notifier.findFirstInterested(1, event(1), qv::ok));
    log.take();

    // Open and keyed probes have to come out interleaved as they were subscribed: outer, 0, 1, 2,
    // up to 299.
    EXPECT_EQ(qv::ok, notifier.findFirstInterested(&key, 3, event(3), qv::ok));
    std::vector<std::string> expected{"outer"};
    for (int i = 0; i < 300; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(expected, log.take());
    // A null key reaches the open listeners only: outer, 0, 3, 6, up to 297, which makes 101
    // names.
    EXPECT_EQ(qv::ok, notifier.findFirstInterested(nullptr, 3, event(3), qv::ok));
    std::vector<std::string> open{"outer"};
    for (int i = 0; i < 300; i += 3)
        open.push_back(std::to_string(i));
    EXPECT_EQ(open, log.take());
}

TYPED_TEST(ListNotifierTest, NoLockIsHeldWhileAListenerRuns) {
    TypeParam notifier;
    // Answers qv::discontinue to everything; its first call waits for a thread that
    // calls it again, subscribes and searches on the same notifier.
    const auto waiter = boost::make_shared<Probe>("waiter", qv::discontinue);
    const auto joiner = boost::make_shared<Probe>("joiner");
    std::vector<qv::ECode> fromThread;
    waiter->onCall([&](int eventId) {
        // The nested dispatch calls the waiter a second time; the count is then 2, so no further
        // thread is started.
        if (eventId != 7 || waiter->calls(7) != 1)
            return;
        std::thread other([&] {
            // Still reaches the waiter, as the first call has not returned and its qv::discontinue
            // is not recorded yet.
            fromThread.push_back(notifier.dispatch(7, event(7)));
            fromThread.push_back(notifier.subscribe(joiner));
            fromThread.push_back(notifier.findFirstInterested(8, event(8), qv::notFound));
        });
        // Would block for good if the notifier held a lock that the thread needs.
        other.join();
    });
    ASSERT_EQ(qv::ok, notifier.subscribe(waiter));

    EXPECT_EQ(qv::ok, notifier.dispatch(7, event(7)));
    EXPECT_EQ(std::vector<qv::ECode>(3, qv::ok), fromThread);
    // Two calls for event 7, one from either thread. For event 8 the waiter gives up and the
    // joiner takes it, so the search succeeds.
    EXPECT_EQ(2, waiter->calls(7));
    EXPECT_EQ(1, waiter->calls(8));
    EXPECT_EQ(1, joiner->calls(8));

    EXPECT_EQ(qv::ok, notifier.dispatch(7, event(7)));
    // The waiter has given event 7 up by now. The joiner gets it for the first time, as it joined
    // after both earlier dispatches had begun.
    EXPECT_EQ(2, waiter->calls(7));
    EXPECT_EQ(1, joiner->calls(7));
    EXPECT_FALSE(qv::handleError());
}

class ListNotifierOwnershipTest : public ::testing::Test {
protected:
    void SetUp() override { qv::resetError(); }
    void TearDown() override { qv::resetError(); }
};

TEST_F(ListNotifierOwnershipTest, WeakNotifierSkipsExpiredListeners) {
    nfr::WeakNotifier<IProbe> notifier;
    auto gone = boost::make_shared<Probe>("gone");
    const auto stays = boost::make_shared<Probe>("stays", qv::notInterested);
    stays->answerTo(2, qv::ok);
    ASSERT_EQ(qv::ok, notifier.subscribe(gone));
    ASSERT_EQ(qv::ok, notifier.subscribe(stays));

    const boost::weak_ptr<Probe> watch = gone;
    // `gone` heads the list and would take event 1, so the qv::notFound below shows it was
    // skipped.
    gone.reset();
    EXPECT_TRUE(watch.expired()) << "the notifier must not keep a listener alive";

    EXPECT_EQ(qv::notFound, notifier.findFirstInterested(1, event(1), qv::notFound));
    // Taking the report here lets the last check of this test expect none.
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(1, stays->calls(1));
    EXPECT_EQ(qv::ok, notifier.dispatch(2, event(2)));

    // A new object is a new subscription, wherever it is allocated.
    const auto fresh = boost::make_shared<Probe>("fresh");
    EXPECT_EQ(qv::ok, notifier.subscribe(fresh));
    EXPECT_EQ(qv::ok, notifier.findFirstInterested(1, event(1), qv::notFound));
    EXPECT_EQ(1, fresh->calls(1));
    EXPECT_FALSE(qv::handleError());
}

TEST_F(ListNotifierOwnershipTest, SharedNotifierOwnsItsListeners) {
    auto notifier = boost::make_shared<nfr::SharedNotifier<IProbe>>();
    auto probe = boost::make_shared<Probe>("owned");
    const boost::weak_ptr<Probe> watch = probe;
    ASSERT_EQ(qv::ok, notifier->subscribe(probe));
    // From here on the notifier holds the last strong reference, so the probe is reached through
    // `watch`.
    probe.reset();
    ASSERT_FALSE(watch.expired());

    EXPECT_EQ(qv::ok, notifier->dispatch(1, event(1)));
    EXPECT_EQ(1, watch.lock()->calls(1));
    notifier.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(AbandonedEvents, HoldsTheIdsAddedLowAndHighAlsoFromManyThreads) {
    // Ids below 64 and above take different paths; negative ids are never held.
    nfr::detail::AbandonedEvents events;
    // 63 and 64 lie on either side of the border between the atomic word and the locked set. The
    // threads for 64 and 200 may both try to create that set at first use, which must lose neither
    // id.
    const int added[] = {0, 5, 63, 64, 200};
    // Neighbours of added ids would show a wrong shift, and 1000 lies past the end of the set.
    const int others[] = {-1, 1, 62, 65, 199, 1000};
    events.add(-1);
    std::vector<std::thread> threads;
    for (const int id : added)
        threads.emplace_back([&events, id] {
            for (int round = 0; round < 100; ++round)
                events.add(id);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const int id : added) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(events.contains(id));
    }
    for (const int id : others) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(events.contains(id));
    }
}

} // namespace list_notifier_test
