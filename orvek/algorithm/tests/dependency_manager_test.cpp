/*
 * Tests the manager that records which object depends on which. Links run from a depender to a
 * dependee and are checked from both sides: getDependers() holds the objects that have outgoing
 * links, and isDependee() tells whether anything points to an object. The tests cover adding and
 * removing links, failures that must change nothing, and the searches for cycles and paths.
 * Failing calls leave a report that must be taken before teardown.
 */
#include "orvek/algorithm/dependency_manager.h"

#include "core/error/qverror.h"
#include "orvek/object/object.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <vector>

namespace dependency_manager_test {

using orvek::DependencyManager;
using orvek::ObjectSPtr;

// Adds nothing to Object, because these tests tell objects apart by identity alone.
class Node : public orvek::Object {};

std::vector<ObjectSPtr> nodes(std::size_t count) {
    std::vector<ObjectSPtr> made;
    for (std::size_t i = 0; i < count; ++i)
        made.push_back(boost::make_shared<Node>());
    return made;
}

class DependencyManagerTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }
};

TEST_F(DependencyManagerTest, LinksAreStoredOnceAndRemovedFromBothSides) {
    const std::vector<ObjectSPtr> n = nodes(3);
    DependencyManager manager;
    ASSERT_EQ(qv::ok, manager.addDependency(n[0], n[1]));
    // Adding the same link again succeeds but stores nothing new, which is why the one removal
    // below is enough to be rid of it.
    ASSERT_EQ(qv::ok, manager.addDependency(n[0], n[1]));
    ASSERT_EQ(qv::ok, manager.addDependency(n[2], n[1]));
    EXPECT_TRUE(manager.isDependee(n[1]));
    EXPECT_FALSE(manager.isDependee(n[0])) << "a depender only";

    ASSERT_EQ(qv::ok, manager.removeDependency(n[0], n[1]));
    EXPECT_TRUE(manager.isDependee(n[1])) << "n2 still depends on it";
    // The entry of a depender goes away with its last link; it does not stay behind with an empty
    // set.
    EXPECT_EQ(0u, manager.getDependers().count(n[0]));
    ASSERT_EQ(qv::ok, manager.removeDependency(n[2], n[1]));
    EXPECT_FALSE(manager.isDependee(n[1]));
    EXPECT_TRUE(manager.getDependers().empty());
}

TEST_F(DependencyManagerTest, FailuresLeaveTheLinksAlone) {
    const std::vector<ObjectSPtr> n = nodes(3);
    DependencyManager manager;
    ASSERT_EQ(qv::ok, manager.addDependency(n[0], n[1]));
    struct Row {
        const char* name;
        qv::ECode code;
        // A plain function pointer suffices because the lambdas capture nothing; the manager and
        // the objects are passed in by the loop.
        qv::ECode (*call)(DependencyManager&, const std::vector<ObjectSPtr>&);
    } rows[] = {
        {"add with no depender", qv::null,
         [](DependencyManager& m, const std::vector<ObjectSPtr>& n) { return m.addDependency(ObjectSPtr(), n[1]); }},
        {"add with no dependee", qv::null,
         [](DependencyManager& m, const std::vector<ObjectSPtr>& n) { return m.addDependency(n[0], ObjectSPtr()); }},
        {"remove from an object without links", qv::notFound,
         [](DependencyManager& m, const std::vector<ObjectSPtr>& n) { return m.removeDependency(n[2], n[1]); }},
        {"remove a link never added", qv::notFound,
         [](DependencyManager& m, const std::vector<ObjectSPtr>& n) { return m.removeDependency(n[0], n[2]); }},
        {"remove all of nothing", qv::null,
         [](DependencyManager& m, const std::vector<ObjectSPtr>&) {
             return m.removeAllDependenciesForObject(ObjectSPtr());
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, row.call(manager, n));
        EXPECT_TRUE(qv::handleError());
        // The single link n0 -> n1 must survive each row, seen from the dependee here and from the
        // depender on the next line.
        EXPECT_TRUE(manager.isDependee(n[1]));
        EXPECT_EQ(1u, manager.getDependers().size());
    }
}

TEST_F(DependencyManagerTest, RemovingAllLinksOfAnObjectKeepsItsPartnersOtherLinks) {
    const std::vector<ObjectSPtr> n = nodes(4);
    DependencyManager manager;
    // n0 -> n1 -> n2, and n3 -> n2.
    ASSERT_EQ(qv::ok, manager.addDependency(n[0], n[1]));
    ASSERT_EQ(qv::ok, manager.addDependency(n[1], n[2]));
    ASSERT_EQ(qv::ok, manager.addDependency(n[3], n[2]));
    // n1 stands in the middle, so both its link to n2 and the link from n0 must go. n0 had no
    // other link and loses its entry, while n2 keeps the one from n3.
    ASSERT_EQ(qv::ok, manager.removeAllDependenciesForObject(n[1]));
    EXPECT_EQ(0u, manager.getDependers().count(n[1]));
    EXPECT_FALSE(manager.isDependee(n[1]));
    EXPECT_EQ(0u, manager.getDependers().count(n[0]));
    EXPECT_TRUE(manager.isDependee(n[2])) << "n3 still depends on n2";
    // Unlike removeDependency, which reports qv::notFound for a missing link, this call accepts an
    // object without links.
    ASSERT_EQ(qv::ok, manager.removeAllDependenciesForObject(n[1])) << "no links left: nothing to do";
}

// Links n0 -> n1 -> ...; as many links as objects close the chain into a cycle.
DependencyManager chain(const std::vector<ObjectSPtr>& n, std::size_t links) {
    DependencyManager manager;
    // The remainder wraps the last link to the start: 3 objects with 2 links give 0 -> 1 -> 2, a
    // third link adds 2 -> 0, and 1 object with 1 link points to itself. EXPECT is used because
    // ASSERT needs a function returning void.
    for (std::size_t i = 0; i < links; ++i)
        EXPECT_EQ(qv::ok, manager.addDependency(n[i], n[(i + 1) % n.size()]));
    return manager;
}

// The lengths of 100000 matter as much as the answers: a search with one nested call per link
// could exhaust the stack on them. The chains without a cycle check that length alone is not taken
// for one.
TEST_F(DependencyManagerTest, CyclesAreFoundWhateverTheirLength) {
    struct Row {
        const char* name;
        std::size_t objects, links;
        bool circular;
    } rows[] = {
        {"an object depending on itself", 1, 1, true},
        {"two objects depending on each other", 2, 2, true},
        {"a cycle of seven", 7, 7, true},
        {"a cycle of 100000", 100000, 100000, true},
        {"a chain of three", 3, 2, false},
        {"a chain of 100000", 100001, 100000, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<ObjectSPtr> n = nodes(row.objects);
        const DependencyManager manager = chain(n, row.links);
        EXPECT_EQ(row.circular, manager.hasCircular());
    }
    // A diamond is not a cycle: n0 -> n1 -> n3, n0 -> n2 -> n3.
    const std::vector<ObjectSPtr> n = nodes(4);
    // n3 is reached along two paths, so a search that took every object met twice for a cycle
    // would fail here.
    DependencyManager diamond;
    ASSERT_EQ(qv::ok, diamond.addDependency(n[0], n[1]));
    ASSERT_EQ(qv::ok, diamond.addDependency(n[0], n[2]));
    ASSERT_EQ(qv::ok, diamond.addDependency(n[1], n[3]));
    ASSERT_EQ(qv::ok, diamond.addDependency(n[2], n[3]));
    EXPECT_FALSE(diamond.hasCircular());
}

TEST_F(DependencyManagerTest, ReachabilityFollowsPathsOfAnyLength) {
    const std::vector<ObjectSPtr> n = nodes(8);
    // Eight objects with 7 links form an open chain, n0 to n7, in which n7 depends on nothing.
    const DependencyManager manager = chain(n, 7);
    EXPECT_TRUE(manager.hasRecursiveDependency(n[0], n[1]));
    EXPECT_TRUE(manager.hasRecursiveDependency(n[0], n[4]));
    EXPECT_TRUE(manager.hasRecursiveDependency(n[0], n[7]));
    EXPECT_FALSE(manager.hasRecursiveDependency(n[7], n[0])) << "links are followed one way";
    // An object does not count as depending on itself unless links lead back to it.
    EXPECT_FALSE(manager.hasRecursiveDependency(n[3], n[3])) << "no cycle through n3";
}

} // namespace dependency_manager_test
