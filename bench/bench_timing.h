#ifndef DOVETEL_BENCH_BENCH_TIMING_H
#define DOVETEL_BENCH_BENCH_TIMING_H

// Timing helpers shared by the benchmark programs.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The median of a non-empty list: the middle value, or the mean of the two
// middle values of an even count.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace bench

#endif
