#ifndef DOVETEL_ORVEK_SYSTEM_TESTS_ENGINE_ENVIRONMENT_H
#define DOVETEL_ORVEK_SYSTEM_TESTS_ENGINE_ENVIRONMENT_H

// Runs the program's start-up once per test binary (engine pool, option
// groups, logger, memory manager) and its shut-down after the last test.

#include "core/global/global_object_manager.h"

#include <gtest/gtest.h>

#include <memory>

namespace orvek_test {

class EngineEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // With memory profiling the shut-down drains the memory manager before
        // it stops: no tree is left half freed by a batch still running.
        static const char* argv[] = {"orvek-test", "--memory.profiling=1", nullptr};
        manager_ = std::make_unique<glb::GlobalObjectManager>(2, argv);
        ASSERT_EQ(qv::ok, manager_->startupResult());
    }
    void TearDown() override { manager_.reset(); }

private:
    std::unique_ptr<glb::GlobalObjectManager> manager_;
};

inline ::testing::Environment* const gEngineEnvironment =
    ::testing::AddGlobalTestEnvironment(new EngineEnvironment);

} // namespace orvek_test

#endif
