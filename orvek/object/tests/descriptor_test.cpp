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
    EXPECT_EQ("docx word styles - group@/word/styles.xml", first->value());
    EXPECT_NE(first, manager.getDescriptor(styles, blob, "/word/styles.xml"));
    EXPECT_NE(first, manager.getDescriptor(styles, group, "/word/other.xml"));

    const orvek::DescriptorSPtr empty = manager.getDescriptor(styles, group, "");
    EXPECT_EQ("docx word styles - group@", empty->value());
    EXPECT_EQ(empty, manager.getDescriptor(styles, group, ""));
}

TEST(DescriptorManager, ConcurrentRequestsGetTheSameDescriptor) {
    orvek::DescriptorManager manager;
    const auto prefix = boost::make_shared<DescriptorPrefix>("part");
    const auto type = boost::make_shared<DescriptorType>("group");
    const int threads = 8;
    std::vector<orvek::DescriptorSPtr> seen(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                seen[t] = manager.getDescriptor(prefix, type, "name" + std::to_string(i % 7));
        });
    for (std::thread& worker : workers)
        worker.join();
    for (int t = 1; t < threads; ++t)
        EXPECT_EQ(seen[0], seen[t]);
}

} // namespace descriptor_test
