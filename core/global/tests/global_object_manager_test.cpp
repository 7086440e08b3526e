/*
 * Checks the order, failure handling and deferral of the global start-up by tracing. Callbacks
 * made by step append their names to gTrace, and the tests compare that trace with the expected
 * order. The registry is static and keeps its uninitialisers for the whole process, so the traced
 * tests use their own prefixes ("a:", "b:", "c:") and filter by them. The last tests look at the
 * shared pointer templates and at a registration made before main.
 */
#include "core/global/global_object_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace global_object_manager_test {

using glb::GlobalObjectManager;

// Shared by the callbacks and the tests; a test clears it between phases so that a later
// comparison sees just the later calls.
std::vector<std::string> gTrace;

// An initialiser that writes its name into the trace and answers the code.
GlobalObjectManager::Initializer step(const std::string& name, qv::ECode code = qv::ok) {
    // Name and code are captured by value because the callback stays in the registry long after
    // step has returned.
    return [name, code]() -> qv::ECode {
        gTrace.push_back(name);
        // Failing here puts this file's name into the report, which the failure test looks for.
        if (qv::isError(code))
            return QV_FAIL(code, nullptr);
        return qv::ok;
    };
}

// Keeps only the trace entries of one test (uninitialisers of earlier tests stay registered).
std::vector<std::string> traceWithPrefix(const std::string& prefix) {
    std::vector<std::string> out;
    // An entry shorter than the prefix compares unequal, so it needs no length check.
    for (const auto& s : gTrace)
        if (s.compare(0, prefix.size(), prefix) == 0)
            out.push_back(s);
    return out;
}

class GlobalObjectManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drain whatever earlier registrations (the filesystem set-up) left.
        ASSERT_EQ(qv::ok, GlobalObjectManager::callTheInitializers(0, nullptr));
        // Cleared after the drain, since the drained callbacks may write to the trace themselves.
        gTrace.clear();
    }
};

TEST_F(GlobalObjectManagerTest, LevelsAscendAndRegistrationOrderHoldsWithinALevel) {
    // The level 3 entry is registered second yet must run first, while A and B share level 5 and
    // show that registration order decides there.
    GlobalObjectManager::genericRegister(5, step("a:A"), step("a:~A"));
    GlobalObjectManager::genericRegister(3, step("a:late3"), GlobalObjectManager::Initializer());
    GlobalObjectManager::genericRegister(5, step("a:B"), step("a:~B"));
    // Registered last at level 5, it still has to run before A and B, because argument
    // initialisers win a tie.
    GlobalObjectManager::genericArgRegister(
        5,
        [](int argc, const char** argv) -> qv::ECode {
            // With one argument "x" this writes "a:arg1x", which shows that both the count and the
            // vector arrive.
            gTrace.push_back("a:arg" + std::to_string(argc) + argv[0]);
            return qv::ok;
        },
        GlobalObjectManager::Initializer());
    const char* argv[] = {"x"};
    ASSERT_EQ(qv::ok, GlobalObjectManager::callTheInitializers(1, argv));
    EXPECT_EQ((std::vector<std::string>{"a:late3", "a:arg1x", "a:A", "a:B"}), traceWithPrefix("a:"));

    // The lists were emptied: a second run does nothing.
    gTrace.clear();
    ASSERT_EQ(qv::ok, GlobalObjectManager::callTheInitializers(1, argv));
    EXPECT_TRUE(gTrace.empty());

    // B was registered after A at the same level, so it is undone first.
    ASSERT_EQ(qv::ok, GlobalObjectManager::callTheUninitializers());
    EXPECT_EQ((std::vector<std::string>{"a:~B", "a:~A"}), traceWithPrefix("a:"));
}

TEST_F(GlobalObjectManagerTest, FailureStopsStartUpAndReachesTheOwner) {
    // The failure at level 7 must keep the entries at 9 and 11 from running.
    GlobalObjectManager::genericRegister(7, step("b:fails", qv::invalidArgument), GlobalObjectManager::Initializer());
    GlobalObjectManager::genericRegister(9, step("b:logger"), GlobalObjectManager::Initializer());
    GlobalObjectManager::genericRegister(11, step("b:memory"), GlobalObjectManager::Initializer());
    {
        // The inner block ends the manager's life before the trace is checked. Its destructor also
        // runs uninitialisers of other tests in the same process, which the prefix filter leaves
        // out.
        GlobalObjectManager manager(0, nullptr);
        EXPECT_EQ(qv::invalidArgument, manager.startupResult());
        ASSERT_TRUE(manager.startupError());
        const std::string stack = manager.startupError()->locationStack();
        EXPECT_NE(std::string::npos, stack.find("global_object_manager_test.cpp"));
        EXPECT_NE(std::string::npos, stack.find("callTheInitializers"));
        // The report lists places from the inside out: first the failing step, then the function
        // that called it.
        EXPECT_LT(stack.find("global_object_manager_test.cpp"), stack.find("callTheInitializers"));
    }
    EXPECT_EQ((std::vector<std::string>{"b:fails"}), traceWithPrefix("b:"));
    EXPECT_FALSE(qv::handleError()) << "the report went to the manager, not the thread";

    // The lists stay unchanged after a failure: the failing entry runs again.
    gTrace.clear();
    EXPECT_EQ(qv::invalidArgument, GlobalObjectManager::callTheInitializers(0, nullptr));
    // A direct call has no manager to take over the report, so it is discarded here.
    qv::ignoreError();
    EXPECT_EQ((std::vector<std::string>{"b:fails"}), traceWithPrefix("b:"));
}

// Package services start with the rest, in registration order; deferred,
// they wait until asked and then run in the same order, once.
TEST_F(GlobalObjectManagerTest, PackageServicesStartWithTheRestOrWhenAsked) {
    // At level 5 the package service is registered before the plain one, so the trace shows that
    // without deferral it gets no special place.
    const auto registerAll = [] {
        GlobalObjectManager::genericRegister(3, step("c:plain3"), GlobalObjectManager::Initializer());
        GlobalObjectManager::packageRegister(3, step("c:package3"), step("c:~package3"));
        GlobalObjectManager::packageRegister(5, step("c:package5"), GlobalObjectManager::Initializer());
        GlobalObjectManager::genericRegister(5, step("c:plain5"), GlobalObjectManager::Initializer());
    };
    registerAll();
    ASSERT_EQ(qv::ok, GlobalObjectManager::callTheInitializers(0, nullptr));
    EXPECT_EQ((std::vector<std::string>{"c:plain3", "c:package3", "c:package5", "c:plain5"}), traceWithPrefix("c:"));
    gTrace.clear();
    // The services ran with the rest, so none were kept back for this call.
    EXPECT_EQ(qv::ok, GlobalObjectManager::startPackageServices());
    EXPECT_TRUE(gTrace.empty());

    // A second registration puts a second uninitialiser beside the first, which is why
    // "c:~package3" is expected twice at the end.
    registerAll();
    {
        GlobalObjectManager manager(0, nullptr, GlobalObjectManager::PackageServices::whenAsked);
        ASSERT_EQ(qv::ok, manager.startupResult());
        EXPECT_EQ((std::vector<std::string>{"c:plain3", "c:plain5"}), traceWithPrefix("c:"));
        gTrace.clear();
        ASSERT_EQ(qv::ok, GlobalObjectManager::startPackageServices());
        EXPECT_EQ((std::vector<std::string>{"c:package3", "c:package5"}), traceWithPrefix("c:"));
        // Clearing here also leaves the trace empty for the uninitialisers that run when the block
        // ends.
        gTrace.clear();
        ASSERT_EQ(qv::ok, GlobalObjectManager::startPackageServices());
        EXPECT_TRUE(gTrace.empty());
    }
    // Their uninitialisers run at shut-down as any other's.
    EXPECT_EQ((std::vector<std::string>{"c:~package3", "c:~package3"}), traceWithPrefix("c:"));
}

// Counts constructions, so a second object that was built and then thrown away would be noticed,
// which comparing pointers alone would miss.
struct Counted {
    static int made;
    Counted() { ++made; }
};
int Counted::made = 0;

TEST(SharedPointerTemplates, CreateOnceAndRelease) {
    boost::shared_ptr<Counted> global;
    ASSERT_EQ(qv::ok, GlobalObjectManager::initializeSharedPointer(&global));
    ASSERT_TRUE(global);
    Counted* first = global.get();
    // The pointer is already set, so this call must leave the object alone and still succeed.
    ASSERT_EQ(qv::ok, GlobalObjectManager::initializeSharedPointer(&global));
    EXPECT_EQ(first, global.get());
    EXPECT_EQ(1, Counted::made);
    ASSERT_EQ(qv::ok, GlobalObjectManager::uninitializeSharedPointer(&global));
    EXPECT_FALSE(global);
}

TEST(BoostFilesystemPathInit, RegisteredBeforeMain) {
    EXPECT_TRUE(glb::BoostFilesystemPathInit::initialized);
}

} // namespace global_object_manager_test
