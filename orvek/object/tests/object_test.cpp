/*
 * Checks the root object type: how merges are dispatched, how descriptors are looked up, how an
 * observer is notified, and how builders copy, own and release objects. Dispatch is observed
 * through Probe, which logs the operation it was asked for and returns itself as the result.
 * CountingObserver does the same for notifications, and Tracked for destructions. Tests that
 * provoke an error collect or discard its report before they go on, since the report is kept apart
 * from the return code. The last test covers the small value types that describe a merge result.
 */
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/file_binary.h"
#include "orvek/object/i_object_observer.h"
#include "orvek/object/object.h"
#include "orvek/object/object_factory.h"
#include "orvek/results/merge_detail.h"
#include "orvek/system/tests/engine_environment.h"

#include "core/error/qverror.h"
#include "core/thread_pool/thread_pool.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>

namespace object_test {

using orvek::ObjectSPtr;

// Records which merge operation ran on which object, with which versions.
struct Call {
    std::string operation;
    // Plain pointers, used only to compare identity; the test's shared pointers keep the objects
    // alive.
    const orvek::Object* self = nullptr;
    const orvek::Object* first = nullptr;
    const orvek::Object* second = nullptr;
};

class Probe : public orvek::Object {
public:
    // The log is borrowed and shared by several probes, so it must outlive them and shows only the
    // latest call.
    explicit Probe(Call* log) : log_(log) {}

    qv::ECode merge3way(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& leg1, const ObjectSPtr& leg2,
                        ObjectSPtr& result) override {
        return record("merge3way", leg1.get(), leg2.get(), result);
    }
    qv::ECode merge2way(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& leg, ObjectSPtr& result) override {
        return record("merge2way", leg.get(), nullptr, result);
    }
    qv::ECode mergeTwins(const orvek::MergeObjectsSubjectSPtr&, const ObjectSPtr& other,
                         ObjectSPtr& result) override {
        return record("mergeTwins", other.get(), nullptr, result);
    }
    qv::ECode mergeSingle(const orvek::MergeObjectsSubjectSPtr&, ObjectSPtr& result) override {
        return record("mergeSingle", nullptr, nullptr, result);
    }

private:
    // Replaces the whole log entry, so nothing of an earlier call remains. Returning itself lets
    // the test check that the result comes from the object that was called. shared_from_this()
    // needs the probe to be owned by a shared pointer, hence make_shared in the tests.
    qv::ECode record(const char* operation, const orvek::Object* first, const orvek::Object* second,
                     ObjectSPtr& result) {
        *log_ = Call{operation, this, first, second};
        result = shared_from_this();
        return qv::ok;
    }
    Call* log_;
};

// The base is the object called if there is one, otherwise the first leg present; the remaining
// versions become arguments. With the base and leg 2 only, leg 2 arrives as the single leg of
// merge2way, so the callee is not told which leg it was. With both legs and no base, leg 1 gets
// mergeTwins with leg 2 as the other.
TEST(Object, Merge3ObjectsCallsTheOperationThatFitsTheVersionsPresent) {
    Call call;
    const ObjectSPtr b = boost::make_shared<Probe>(&call);
    const ObjectSPtr l1 = boost::make_shared<Probe>(&call);
    const ObjectSPtr l2 = boost::make_shared<Probe>(&call);
    const ObjectSPtr none;
    struct Row {
        const char* name;
        ObjectSPtr base, leg1, leg2;
        const char* operation;
        const orvek::Object *self, *first, *second;
    } rows[] = {
        {"all three", b, l1, l2, "merge3way", b.get(), l1.get(), l2.get()},
        {"base and leg 1", b, l1, none, "merge2way", b.get(), l1.get(), nullptr},
        {"base and leg 2", b, none, l2, "merge2way", b.get(), l2.get(), nullptr},
        {"base only", b, none, none, "mergeSingle", b.get(), nullptr, nullptr},
        {"legs only", none, l1, l2, "mergeTwins", l1.get(), l2.get(), nullptr},
        {"leg 1 only", none, l1, none, "mergeSingle", l1.get(), nullptr, nullptr},
        {"leg 2 only", none, none, l2, "mergeSingle", l2.get(), nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this, a row whose merge called nothing could pass on the record of the row
        // before.
        call = Call();
        ObjectSPtr result;
        ASSERT_EQ(qv::ok, orvek::Object::merge3Objects(orvek::MergeObjectsSubjectSPtr(), row.base, row.leg1,
                                                      row.leg2, result));
        EXPECT_EQ(row.operation, call.operation);
        EXPECT_EQ(row.self, call.self);
        EXPECT_EQ(row.first, call.first);
        EXPECT_EQ(row.second, call.second);
        EXPECT_EQ(row.self, result.get());
    }

    // No version at all: nothing is called and a stale result is cleared.
    call = Call();
    ObjectSPtr result = b;
    EXPECT_EQ(qv::ok, orvek::Object::merge3Objects(orvek::MergeObjectsSubjectSPtr(), none, none, none, result));
    EXPECT_EQ("", call.operation);
    EXPECT_FALSE(result);
}

TEST(Object, TheRootAnswersNotImplementedToEveryMergeAlsoThroughMerge3Objects) {
    const ObjectSPtr a = orvek::ObjectPartial::Builder().finalize();
    const ObjectSPtr b = orvek::ObjectPartial::Builder().finalize();
    const orvek::MergeObjectsSubjectSPtr subject = boost::make_shared<orvek::MergeObjectsSubject>();
    ObjectSPtr result;
    // Wrapped in lambdas so that each merge runs inside the loop below, where its error report is
    // collected before the next one fails.
    const std::function<qv::ECode()> direct[] = {
        [&] { return a->merge3way(subject, b, b, result); },
        [&] { return a->merge2way(subject, b, result); },
        [&] { return a->mergeTwins(subject, b, result); },
        [&] { return a->mergeSingle(subject, result); },
    };
    for (const auto& merge : direct) {
        EXPECT_EQ(qv::notImplemented, merge());
        qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ("", report->messageStack());
    }
    EXPECT_EQ(qv::notImplemented, orvek::Object::merge3Objects(subject, a, b, ObjectSPtr(), result));
    qv::ErrorSPtr report = qv::handleError();
    ASSERT_TRUE(report);
    const std::string stack = report->locationStack();
    // The base and one leg lead to merge2way, whose failure passes through merge3Objects. The
    // stack must hold exactly one line, so the dispatch adds no second location.
    EXPECT_EQ(1, std::count(stack.begin(), stack.end(), '\n')) << stack;

    std::ostringstream out;
    EXPECT_EQ(qv::ok, a->dump(out));
    EXPECT_EQ("(object contents unknown)\n", out.str());
}

TEST(Object, FindDescMatchesTheDescriptorObjectNotItsText) {
    const orvek::DescriptorSPtr wanted = orvek::DescriptorFactory::create("styles");
    const orvek::DescriptorSPtr sameText = orvek::DescriptorFactory::create("styles");
    const ObjectSPtr other = orvek::ObjectPartial::Builder().set_descriptor(sameText).finalize();
    const ObjectSPtr match = orvek::ObjectPartial::Builder().set_descriptor(wanted).finalize();
    // The null entry must be skipped and the equal text ignored. The match occurs twice, at index
    // 2 and 3, and the search has to stop at the first.
    const std::vector<ObjectSPtr> objects{ObjectSPtr(), other, match, match};
    EXPECT_EQ(objects.begin() + 2, orvek::Object::findDesc(objects, wanted));
    const std::vector<ObjectSPtr> without{ObjectSPtr(), other};
    EXPECT_EQ(without.end(), orvek::Object::findDesc(without, wanted));
}

// Answers with the code given at construction. The call is counted and the object kept before the
// answer is chosen, so a failing or retiring observer still shows that it was reached.
class CountingObserver : public orvek::IObjectObserver {
public:
    explicit CountingObserver(qv::ECode answer = qv::ok) : answer_(answer) {}
    qv::ECode onPrepared(const ObjectSPtr& merged) override {
        ++calls;
        last = merged;
        if (answer_ == qv::ok)
            return qv::ok;
        // The discontinue case goes through the interface's own onPrepared(), so the test also
        // covers what an observer that does not override it would answer.
        return answer_ == qv::discontinue ? orvek::IObjectObserver::onPrepared(merged)
                                          : QV_FAIL(answer_, "observer failed");
    }
    int calls = 0;
    ObjectSPtr last;

private:
    qv::ECode answer_;
};

// An object takes one observer: the same one again gives alreadyExists, a different one tooMany.
// The clone answers tooMany without ever having been subscribed, which shows that it took over the
// observer of its source.
TEST(Object, ACloneSharesTheObserverOfItsSource) {
    const ObjectSPtr original = orvek::ObjectPartial::Builder().finalize();
    auto observer = boost::make_shared<CountingObserver>();
    ASSERT_EQ(qv::ok, original->subscribe(observer));
    EXPECT_EQ(qv::alreadyExists, original->subscribe(observer));
    qv::ignoreError();

    const ObjectSPtr clone = orvek::ObjectPartial::Builder(*original).finalize();
    ASSERT_NE(original, clone);
    EXPECT_EQ(qv::tooMany, clone->subscribe(boost::make_shared<CountingObserver>()));
    qv::ignoreError();

    const ObjectSPtr merged = orvek::ObjectPartial::Builder().finalize();
    // Notifying the clone must reach the observer that was subscribed to the original.
    EXPECT_EQ(qv::ok, clone->notifyPrepared(merged));
    EXPECT_EQ(1, observer->calls);
    EXPECT_EQ(merged, observer->last);
}

TEST(Object, NotifyPreparedAnswers) {
    const ObjectSPtr merged = orvek::ObjectPartial::Builder().finalize();
    {
        SCOPED_TRACE("no observer");
        const ObjectSPtr object = orvek::ObjectPartial::Builder().finalize();
        EXPECT_EQ(qv::ok, object->notifyPrepared(merged));
    }
    {
        SCOPED_TRACE("observer gone");
        const ObjectSPtr object = orvek::ObjectPartial::Builder().finalize();
        auto observer = boost::make_shared<CountingObserver>();
        ASSERT_EQ(qv::ok, object->subscribe(observer));
        // After this the test holds no reference to the observer, and a notification with nobody
        // left to receive it must still succeed.
        observer.reset();
        EXPECT_EQ(qv::ok, object->notifyPrepared(merged));
    }
    {
        SCOPED_TRACE("1000 retires the observer");
        const ObjectSPtr object = orvek::ObjectPartial::Builder().finalize();
        auto observer = boost::make_shared<CountingObserver>(qv::discontinue);
        ASSERT_EQ(qv::ok, object->subscribe(observer));
        EXPECT_EQ(qv::ok, object->notifyPrepared(merged));
        // The observer withdrew during the first call, so the second must not reach it and the
        // count stays at 1. Withdrawing is no error: both calls answer ok and no report is left.
        EXPECT_EQ(qv::ok, object->notifyPrepared(merged));
        EXPECT_EQ(1, observer->calls);
        EXPECT_FALSE(qv::handleError());
    }
    {
        SCOPED_TRACE("a failing observer");
        const ObjectSPtr object = orvek::ObjectPartial::Builder().finalize();
        auto observer = boost::make_shared<CountingObserver>(qv::unable);
        ASSERT_EQ(qv::ok, object->subscribe(observer));
        // The observer's own code, unable, is replaced by unknown, so callers cannot tell
        // observers' failures apart by code; the message survives in the report.
        EXPECT_EQ(qv::unknown, object->notifyPrepared(merged));
        qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_NE(std::string::npos, report->messageStack().find("observer failed"));
    }
}

// isParent takes the ancestor first and must find the root, the blob and the binary type alike
// from the data binary, not just the nearest one. It is strict: a type is not its own parent, and
// the relation does not hold in reverse.
TEST(ObjectFactory, RegistersEveryAncestorDirectly) {
    using orvek::ObjectFactory;
    const orvek::InprocId object = orvek::ObjectPartial::staticInprocId();
    const orvek::InprocId blob = orvek::BlobPartial::staticInprocId();
    const orvek::InprocId binary = orvek::BinaryPartial::staticInprocId();
    const orvek::InprocId data = orvek::DataBinaryPartial::staticInprocId();
    EXPECT_TRUE(ObjectFactory::isParent(object, data));
    EXPECT_TRUE(ObjectFactory::isParent(blob, data));
    EXPECT_TRUE(ObjectFactory::isParent(binary, data));
    EXPECT_FALSE(ObjectFactory::isParent(data, data));
    EXPECT_FALSE(ObjectFactory::isParent(data, blob));

    const ObjectSPtr bytes =
        orvek::DataBinaryPartial::Builder().set_data(primitive::DataFactory::create("x")).finalize();
    // Unlike isParent, isA accepts the object's own type. A null object is of no type, not even
    // the root's.
    EXPECT_TRUE(ObjectFactory::isA(bytes, binary));
    EXPECT_TRUE(ObjectFactory::isA(bytes, data));
    EXPECT_FALSE(ObjectFactory::isA(bytes, orvek::FileBinaryPartial::staticInprocId()));
    EXPECT_FALSE(ObjectFactory::isA(ObjectSPtr(), object));
}

TEST(ObjectFactory, ABuilderStartedFromAnObjectKeepsItsDerivedTypeAndFields) {
    const orvek::DescriptorSPtr descriptor = orvek::DescriptorFactory::create("line");
    const primitive::DataSPtr data = primitive::DataFactory::create("abc");
    const ObjectSPtr metaData = orvek::ObjectPartial::Builder().finalize();
    // The checksum 7 is an arbitrary value that does not come from the data, so finding it in the
    // copy shows that the field was copied and not computed.
    const orvek::DataBinarySPtr source = orvek::DataBinaryPartial::Builder()
                                             .set_source(orvek::ObjectPartial::ESourceId::leg2())
                                             .set_descriptor(descriptor)
                                             .set_metaData(metaData)
                                             .set_crc(7)
                                             .set_size(3)
                                             .set_data(data)
                                             .finalize();
    // Started through the root builder from a reference to the root type.
    orvek::ObjectPartial::Builder builder(static_cast<const orvek::Object&>(*source));
    builder.set_source(orvek::ObjectPartial::ESourceId::merger());
    const ObjectSPtr copy = builder.finalize();
    // The builder knows only the root type, so the copy must be made by the runtime type of the
    // source; otherwise the checksum, size and data would be cut off. ASSERT stops here because
    // the checks below rely on the downcast.
    ASSERT_EQ(orvek::DataBinaryPartial::staticInprocId(), copy->runtimeInprocId());
    const orvek::DataBinarySPtr typed = orvek::DataBinaryPartial::downcast(copy);
    EXPECT_EQ(orvek::ObjectPartial::ESourceId::merger(), typed->source());
    EXPECT_EQ(orvek::ObjectPartial::ESourceId::leg2(), source->source());
    EXPECT_EQ(descriptor, typed->descriptor());
    EXPECT_TRUE(typed->exist_metaData());
    EXPECT_EQ(metaData, typed->metaData());
    EXPECT_EQ(metaData, source->metaData());
    EXPECT_TRUE(typed->exist_crc());
    EXPECT_EQ(7u, typed->crc());
    EXPECT_EQ(3u, typed->size());
    // Compares pointers: the copy shares the data and does not duplicate the bytes.
    EXPECT_EQ(data, typed->data());
    // shared_from_this of the copy leads back to the same owner.
    EXPECT_EQ(copy, typed->shared_from_this());
}

// A field's value and its has bit are separate. The properties start with canonical present while
// exist_properties() is false, and a null or zero that was set explicitly counts as set.
TEST(ObjectFactory, HasBitsFollowTheSettersAndClears) {
    orvek::DataBinaryPartial::Builder builder;
    EXPECT_FALSE(builder.build().exist_source());
    EXPECT_EQ(orvek::ObjectPartial::ESourceId::invalid(), builder.build().source());
    EXPECT_TRUE(builder.build().properties().has(orvek::BlobPartial::EProperties::canonical()));
    EXPECT_FALSE(builder.build().exist_properties());
    EXPECT_FALSE(builder.build().exist_metaData());
    EXPECT_FALSE(builder.build().metaData());
    // A null metadata set is set.
    builder.set_metaData(ObjectSPtr());
    EXPECT_TRUE(builder.build().exist_metaData());
    builder.clear_metaData();
    EXPECT_FALSE(builder.build().exist_metaData());
    builder.set_source(orvek::ObjectPartial::ESourceId::base())
        .set_properties(orvek::BlobPartial::EProperties::preprocess())
        .set_crc(0);
    EXPECT_TRUE(builder.build().exist_source());
    EXPECT_TRUE(builder.build().exist_crc());
    // Setting the properties replaces the default and does not add to it, so canonical is gone.
    EXPECT_FALSE(builder.build().properties().has(orvek::BlobPartial::EProperties::canonical()));
    builder.clear_source();
    builder.reset_properties();
    builder.clear_crc();
    EXPECT_FALSE(builder.build().exist_source());
    EXPECT_FALSE(builder.build().exist_crc());
    EXPECT_FALSE(builder.build().exist_properties());
    // Resetting must bring the default value back along with clearing the bit.
    EXPECT_EQ(orvek::BlobPartial::default_properties(), builder.build().properties());
}

class Tracked : public orvek::Object {
public:
    explicit Tracked(std::atomic<int>* destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { ++*destroyed_; }

private:
    std::atomic<int>* destroyed_;
};

TEST(ObjectFactory, ABuilderDeletesOnlyAnObjectItNeverHandedOut) {
    // Declared before the pointers and builders that lead to it, so it is still alive when the
    // last tracked object is destroyed.
    std::atomic<int> destroyed{0};
    { orvek::ObjectPartial::Builder dropped(new Tracked(&destroyed)); }
    EXPECT_EQ(1, destroyed.load());
    ObjectSPtr kept;
    {
        // The builder takes a raw pointer and owns it until finalize() passes the object to a
        // shared pointer. Deleting it after that would destroy an object still in use, so the
        // count must stay at 1 when the builder goes and reach 2 only when kept is reset.
        orvek::ObjectPartial::Builder builder(new Tracked(&destroyed));
        kept = builder.finalize();
    }
    EXPECT_EQ(1, destroyed.load());
    kept.reset();
    EXPECT_EQ(2, destroyed.load());
}

TEST(Object, AsyncMergeRunsTheOverrideOnThePool) {
    Call call;
    const ObjectSPtr base = boost::make_shared<Probe>(&call);
    const ObjectSPtr leg = boost::make_shared<Probe>(&call);
    ObjectSPtr result;
    orvek::TaskFuture done = base->async_merge2way(orvek::MergeObjectsSubjectSPtr(), leg, result);
    // The result and the log are written by the task, so neither may be read before this wait
    // returns. The wait also hands back the code of the merge.
    EXPECT_EQ(qv::ok, tpool::waitForReport(done));
    EXPECT_EQ("merge2way", call.operation);
    EXPECT_EQ(base, result);
}

TEST(MergeDetail, DefaultsChainingAndShortNames) {
    const orvek::MergeDetail fresh;
    // A new detail holds the action "no", whereas a default EMergeAction has an empty name, so the
    // detail sets its action explicitly.
    EXPECT_EQ(orvek::EMergeAction::no(), fresh.action());
    EXPECT_STREQ("no", fresh.action().shortName());
    EXPECT_EQ(0, fresh.source().value());
    EXPECT_STREQ("", fresh.source().shortName());
    EXPECT_FALSE(fresh.conflict());
    EXPECT_STREQ("", orvek::EMergeAction().shortName());

    orvek::MergeDetail detail;
    detail.set_action(orvek::EMergeAction::added()).set_source(orvek::EMergeSource::leg2()).set_conflict(true);
    EXPECT_STREQ("added", detail.action().shortName());
    EXPECT_STREQ("leg2", detail.source().shortName());
    EXPECT_TRUE(detail.conflict());

    // The position in each table is the numeric value, so 0 has an empty name and 4 is "submerge";
    // reordering the values breaks these loops.
    const char* actions[] = {"", "no", "added", "removed", "submerge"};
    for (int i = 0; i < 5; ++i)
        EXPECT_STREQ(actions[i], orvek::EMergeAction(i).shortName());
    const char* sources[] = {"", "all", "leg1", "leg2", "legs", "multiple"};
    for (int i = 0; i < 6; ++i)
        EXPECT_STREQ(sources[i], orvek::EMergeSource(i).shortName());
    // Values outside the tables have no name rather than reading past them.
    EXPECT_STREQ("", orvek::EMergeAction(5).shortName());
    // A negative value has to be caught as well as one past the end.
    EXPECT_STREQ("", orvek::EMergeAction(-1).shortName());
    EXPECT_STREQ("", orvek::EMergeSource(6).shortName());
}

} // namespace object_test
