#include "core/profiler/profiler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

TEST(Profiler, SumsItsScopes) {
    prf::Profiler profiler;
    EXPECT_EQ(0, profiler.elapsed().total_microseconds());
    {
        prf::Scope scope = profiler.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto first = profiler.elapsed();
    EXPECT_GT(first.total_microseconds(), 0);
    { prf::Scope scope(&profiler); }
    EXPECT_GE(profiler.elapsed(), first);
}

} // namespace
