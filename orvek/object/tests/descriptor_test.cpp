/*
 * Checks that descriptors are told apart by object identity and that the manager hands out one
 * shared descriptor for each pair of type and name. The factory makes a new object on each call,
 * even for equal text, whereas the manager remembers what it made, so asking it again gives the
 * same pointer. The tests cover single and bulk requests, keys whose texts read alike, and
 * requests from several threads at once.
 */
#include "orvek/descriptor/descriptor.h"
#include "orvek/descriptor/descriptor_manager.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace descriptor_test {

using orvek::DescriptorPrefix;
using orvek::DescriptorType;

TEST(Descriptor, EveryCreateMakesADistinctDescriptor) {
    const orvek::DescriptorSPtr a = orvek::DescriptorFactory::create("main document");
    const orvek::DescriptorSPtr b = orvek::DescriptorFactory::create("main document");
    EXPECT_NE(a, b);
    EXPECT_EQ("main document", a->value());
    EXPECT_TRUE(a->exist_value());
    EXPECT_EQ("main document", orvek::descriptorText(a));
    // A null descriptor is allowed here and reads as "unknown", so callers need no check of their
    // own.
    EXPECT_EQ("unknown", orvek::descriptorText(orvek::DescriptorSPtr()));
}

TEST(DescriptorManager, OneDescriptorPerTypeAndName) {
    orvek::DescriptorManager manager;
    const auto styles = boost::make_shared<DescriptorPrefix>("docx word styles");
    const auto other = boost::make_shared<DescriptorPrefix>("docx numbering");
    const auto group = boost::make_shared<DescriptorType>("group");
    const auto blob = boost::make_shared<DescriptorType>("docDefaults blob");

    const orvek::DescriptorSPtr first = manager.getDescriptor(styles, group, "/word/styles.xml");
    // The prefix is not part of the key: the first text stays.
    EXPECT_EQ(first, manager.getDescriptor(other, group, "/word/styles.xml"));
    // The text is built as prefix, " - ", type, "@" and name when the descriptor is first made.
    EXPECT_EQ("docx word styles - group@/word/styles.xml", first->value());
    EXPECT_NE(first, manager.getDescriptor(styles, blob, "/word/styles.xml"));
    EXPECT_NE(first, manager.getDescriptor(styles, group, "/word/other.xml"));

    // An empty name is a key like others: it gets a descriptor, and asking again finds the same
    // one.
    const orvek::DescriptorSPtr empty = manager.getDescriptor(styles, group, "");
    EXPECT_EQ("docx word styles - group@", empty->value());
    EXPECT_EQ(empty, manager.getDescriptor(styles, group, ""));
}

TEST(DescriptorManager, ManyTypesOfOneNameAtOnceAreTheOnesAskedOneByOne) {
    orvek::DescriptorManager manager;
    const auto header = boost::make_shared<DescriptorPrefix>("docx word header");
    const auto group = boost::make_shared<DescriptorType>("group");
    const auto sameText = boost::make_shared<DescriptorType>("group");
    const auto sequence = boost::make_shared<DescriptorType>("sequence");
    // Asked for beforehand, so the bulk request below meets one descriptor that exists and others
    // it has to make.
    const orvek::DescriptorSPtr asked = manager.getDescriptor(header, sequence, "/word/header1.xml");

    // A type object of the same text is the same type; made and found ones mix.
    orvek::DescriptorSPtr got[3];
    const orvek::DescriptorTypeSPtr* types[] = {&group, &sequence, &sameText};
    // Types and slots run in parallel: the descriptor for types[i] is written through slots[i],
    // and the count passed must fit both arrays.
    orvek::DescriptorSPtr* slots[] = {&got[0], &got[1], &got[2]};
    manager.getDescriptors(header, types, 3, "/word/header1.xml", slots);
    EXPECT_EQ(asked, got[1]);
    EXPECT_EQ(got[0], got[2]);
    EXPECT_EQ(got[0], manager.getDescriptor(header, group, "/word/header1.xml"));
    EXPECT_EQ("docx word header - group@/word/header1.xml", got[0]->value());
    EXPECT_NE(got[0], manager.getDescriptor(header, group, "/word/header2.xml"));
}

TEST(DescriptorManager, ATypeHoldingTheSeparatorIsNoOtherTypeAndName) {
    // "a@b" of "c" and "a" of "b@c" read the same as text, and are two keys.
    orvek::DescriptorManager manager;
    // Both requests produce the text "p - a@b@c", so a lookup by the joined text would wrongly
    // merge them; type and name have to be compared separately.
    const auto prefix = boost::make_shared<DescriptorPrefix>("p");
    const orvek::DescriptorSPtr one = manager.getDescriptor(prefix, boost::make_shared<DescriptorType>("a@b"), "c");
    const orvek::DescriptorSPtr two = manager.getDescriptor(prefix, boost::make_shared<DescriptorType>("a"), "b@c");
    EXPECT_EQ(one->value(), two->value());
    EXPECT_NE(one, two);
}

TEST(DescriptorManager, ConcurrentRequestsGetTheSameDescriptor) {
    orvek::DescriptorManager manager;
    const auto prefix = boost::make_shared<DescriptorPrefix>("part");
    const auto type = boost::make_shared<DescriptorType>("group");
    const int threads = 8;
    // Sized before the threads start, so each one writes to its own element and the vector never
    // reallocates under them.
    std::vector<orvek::DescriptorSPtr> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            // The threads race over seven names. Each ends with i = 199, and 199 % 7 is 3, so
            // every slot finally holds the descriptor for "name3" and the slots can be compared.
            for (int i = 0; i < 200; ++i)
                seen[t] = manager.getDescriptor(prefix, type, "name" + std::to_string(i % 7));
        });
    for (std::thread& worker : workers)
        worker.join();
    for (int t = 1; t < threads; ++t)
        EXPECT_EQ(seen[0], seen[t]);
}

} // namespace descriptor_test
