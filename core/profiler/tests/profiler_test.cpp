#include "core/profiler/profiler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <utility>

namespace profiler_test {

// Each scope adds at least the time it lasted to what the earlier ones left.
TEST(Profiler, SumsItsScopes) {
    prf::Profiler profiler;
    EXPECT_EQ(0, profiler.elapsed().total_microseconds());
    {
        prf::Scope scope = profiler.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto first = profiler.elapsed();
    EXPECT_GE(first.total_microseconds(), 2000);
    {
        prf::Scope scope(&profiler);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    EXPECT_GE((profiler.elapsed() - first).total_microseconds(), 3000);
}

// A scope moved into another counts once: the one it was moved from adds nothing.
TEST(Profiler, AMovedScopeCountsOnce) {
    prf::Profiler profiler;
    boost::posix_time::time_duration afterMoved;
    {
        prf::Scope outer = profiler.start();
        { prf::Scope moved(std::move(outer)); }
        afterMoved = profiler.elapsed();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(afterMoved, profiler.elapsed());
}

} // namespace profiler_test
