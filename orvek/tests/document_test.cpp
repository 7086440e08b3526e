/*
 * Tests how a Document offers requests to the observers subscribed at its notifier, remembers who
 * explained a descriptor, and produces its object on the pool. An observer takes a request with
 * qv::ok, passes it on with qv::notInterested, or leaves that event with qv::discontinue; when
 * nobody takes it, the answer is qv::notFound. The small observers here count how often they are
 * asked, which shows the path a request took. Expected failures are followed by handleError, so
 * that a later check doesn't meet an old report.
 */
#include "orvek/document/document.h"
#include "orvek/document/sub_document.h"

#include "core/notifier/light_weak_notifier.h"
#include "core/notifier/shared_notifier.h"
#include "core/thread_pool/thread_pool.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/document/i_metadata_provider.h"
#include "orvek/system/tests/engine_environment.h"
#include "orvek/tests/scripted.h"

#include <gtest/gtest.h>

namespace document_test {

using orvek::ObjectSPtr;
using orvek_test::scripted;

// A document that leaves everything to its observers.
class PlainDocument : public orvek::Document {
public:
    // The script for getObject: a code other than qv::ok makes it fail with that code and leave
    // result untouched, otherwise it hands out the scripted object.
    orvek_test::Answer production;
    qv::ECode getObject(ObjectSPtr& result) override {
        if (production.code != qv::ok)
            return orvek_test::fail(production.code);
        result = production.result;
        return qv::ok;
    }
    // This and createOutputDocument answer qv::unexpected, so a request that strays into them
    // shows up as a failure.
    qv::ECode getMetadata(ObjectSPtr&) override { return QV_FAIL(qv::unexpected, nullptr); }
    qv::ECode createOutputDocument(const ObjectSPtr&, orvek::OutputDocumentSPtr&) override {
        return QV_FAIL(qv::unexpected, nullptr);
    }
};

// Explains objects of the descriptors it knows, as "<name>:<descriptor>".
class Part : public orvek::IDocumentObserver {
public:
    Part(std::string name, std::vector<orvek::DescriptorSPtr> known) : name(std::move(name)), known(std::move(known)) {}
    qv::ECode onExplainObject(const ObjectSPtr& object, ObjectSPtr& result) override {
        // Counted before the decision, so that a declined request counts as asked too.
        ++asked;
        // Compares descriptor pointers, not their texts. A null descriptor in the list therefore
        // matches an object that has none.
        if (std::find(known.begin(), known.end(), object->descriptor()) == known.end())
            return QV_FAIL(qv::notInterested, nullptr);
        result = scripted(name);
        return qv::ok;
    }
    const std::string name;
    // Not const, because a test empties it to make a part decline what it took before.
    std::vector<orvek::DescriptorSPtr> known;
    int asked = 0;
};

// Implements nothing: answers qv::discontinue to everything.
class Silent : public orvek::IDocumentObserver {};

// Declines each object, so the request still ends in qv::notFound while the count proves that it
// came this far.
class Counting : public orvek::IDocumentObserver {
public:
    qv::ECode onPreprocessObject(const ObjectSPtr&, ObjectSPtr&) override {
        ++preprocessed;
        return QV_FAIL(qv::notInterested, nullptr);
    }
    int preprocessed = 0;
};

TEST(Document, WithoutObserversEveryRequestIsNotFound) {
    auto document = boost::make_shared<PlainDocument>();
    const ObjectSPtr object = scripted("x");
    ObjectSPtr result;
    EXPECT_EQ(qv::notFound, document->preprocessObject(object, result));
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(qv::notFound, document->explainObject(object, result));
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(qv::notFound, document->packObject(object, result));
    EXPECT_TRUE(qv::handleError());
    // Unlike the requests above, a drop needs no taker, so having no observers is no failure.
    EXPECT_EQ(qv::ok, document->objectDropped(object));
}

TEST(Document, AnObserverThatAnswersDiscontinueIsNotAskedForThatEventAgain) {
    auto document = boost::make_shared<PlainDocument>();
    auto silent = boost::make_shared<Silent>();
    auto counting = boost::make_shared<Counting>();
    ASSERT_EQ(qv::ok, document->notifier()->subscribe(silent));
    ASSERT_EQ(qv::ok, document->notifier()->subscribe(counting));
    EXPECT_EQ(qv::alreadyExists, document->notifier()->subscribe(silent));
    EXPECT_TRUE(qv::handleError());
    ObjectSPtr result;
    // Neither observer implements onExplainObject, so both leave that event here. Preprocessing is
    // a separate event: counting must still get it, and its count of 1 shows that it did.
    EXPECT_EQ(qv::notFound, document->explainObject(scripted("x"), result));
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(qv::notFound, document->preprocessObject(scripted("x"), result));
    EXPECT_TRUE(qv::handleError());
    EXPECT_EQ(1, counting->preprocessed);
}

TEST(Document, TheExplainCacheAsksTheLastTakerFirst) {
    auto document = boost::make_shared<PlainDocument>();
    const orvek::DescriptorSPtr d = orvek::DescriptorFactory::create("D");
    const orvek::DescriptorSPtr other = orvek::DescriptorFactory::create("other");
    // Both parts know d, so the one subscribed first takes it; only second knows other.
    auto first = boost::make_shared<Part>("first", std::vector<orvek::DescriptorSPtr>{d});
    auto second = boost::make_shared<Part>("second", std::vector<orvek::DescriptorSPtr>{d, other});
    ASSERT_EQ(qv::ok, document->notifier()->subscribe(first));
    ASSERT_EQ(qv::ok, document->notifier()->subscribe(second));
    ObjectSPtr result;

    // Each request brings a new object, so what the cache remembers has to hang on the descriptor.
    ASSERT_EQ(qv::ok, document->explainObject(scripted("a", orvek_test::Source(), d), result));
    EXPECT_EQ("first", orvek_test::nameOf(result));
    ASSERT_EQ(qv::ok, document->explainObject(scripted("b", orvek_test::Source(), other), result));
    EXPECT_EQ("second", orvek_test::nameOf(result));
    // The cached taker of D is asked first and alone.
    first->asked = second->asked = 0;
    ASSERT_EQ(qv::ok, document->explainObject(scripted("c", orvek_test::Source(), d), result));
    EXPECT_EQ(1, first->asked);
    EXPECT_EQ(0, second->asked);
    // When it declines, the search starts over and the new taker is cached.
    first->known.clear();
    ASSERT_EQ(qv::ok, document->explainObject(scripted("e", orvek_test::Source(), d), result));
    EXPECT_EQ("second", orvek_test::nameOf(result));
    first->asked = second->asked = 0;
    // The cache now leads straight to second, although first was subscribed earlier: counts of 0
    // and 1.
    ASSERT_EQ(qv::ok, document->explainObject(scripted("f", orvek_test::Source(), d), result));
    EXPECT_EQ(0, first->asked);
    EXPECT_EQ(1, second->asked);
}

TEST(Document, ObjectDetectedNamesTheDescriptorOfAnObjectItCannotExplain) {
    auto document = boost::make_shared<PlainDocument>();
    // The second row has no descriptor, for which the message must say "unknown" instead of
    // following a null pointer.
    struct Row {
        orvek::DescriptorSPtr descriptor;
        const char* text;
    } rows[] = {{orvek::DescriptorFactory::create("styles part"), "styles part"},
                {orvek::DescriptorSPtr(), "unknown"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(qv::notFound, document->objectDetected(scripted("x", orvek_test::Source(), row.descriptor)));
        qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(std::string("objectDetected failed for object:: pObject->descriptor()->value() = ") + row.text,
                  report->messageStack());
    }
    // Knows only the null descriptor, which is what scripted("x") carries by default, so this
    // object can be explained and nothing is reported.
    auto part = boost::make_shared<Part>("part", std::vector<orvek::DescriptorSPtr>{orvek::DescriptorSPtr()});
    ASSERT_EQ(qv::ok, document->notifier()->subscribe(part));
    EXPECT_EQ(qv::ok, document->objectDetected(scripted("x")));
}

TEST(Document, AsyncProductionCarriesTheReport) {
    auto document = boost::make_shared<PlainDocument>();
    const ObjectSPtr whole = scripted("whole");
    document->production.result = whole;
    ObjectSPtr result;
    // The task writes into result by reference, so result must stay alive and unread until the
    // future is done.
    orvek::TaskFuture done = document->async_getObject(result);
    boost::shared_ptr<qv::Error> report = done.get();
    // Success carries a report as well, with the code qv::ok, so the pointer is not null.
    ASSERT_TRUE(report);
    EXPECT_EQ(qv::ok, report->code());
    EXPECT_EQ(whole, result);

    // Changed only after the first task has ended, since getObject reads production on a worker.
    document->production.code = qv::notFound;
    orvek::TaskFuture failed = document->async_getObject(result);
    // Waits, makes the worker's report this thread's own and answers its code; handleError then
    // finds it here.
    EXPECT_EQ(qv::notFound, tpool::waitForReport(failed));
    report = qv::handleError();
    ASSERT_TRUE(report);
    EXPECT_EQ("scripted failure", report->messageStack());
}

TEST(SubDocument, KeepsSourceAndManagerAfterItsDocumentIsGone) {
    auto document = boost::make_shared<PlainDocument>();
    auto manager = boost::make_shared<orvek::DescriptorManager>();
    document->set_source(orvek_test::Source::leg1());
    document->set_descriptorManager(manager);
    auto part = boost::make_shared<orvek::SubDocument>(document);
    // The document's notifier now knows the part while the part refers to the document; this must
    // not keep the document alive.
    ASSERT_EQ(qv::ok, document->notifier()->subscribe(part));
    EXPECT_EQ(document->notifier(), part->notifier());
    EXPECT_EQ(document->provider(), part->provider());

    // Drops the test's only reference. The source and manager still answer, but notifier() and
    // provider() turn null, which shows that the part doesn't own its document and that callers
    // must expect null from those two.
    document.reset();
    EXPECT_EQ(orvek_test::Source::leg1(), part->source());
    EXPECT_EQ(manager, part->descriptorManager());
    EXPECT_FALSE(part->notifier());
    EXPECT_FALSE(part->provider());
}

} // namespace document_test
