#ifndef DOVETEL_CORE_PROFILER_PROFILER_H
#define DOVETEL_CORE_PROFILER_PROFILER_H

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace prf {

class Profiler;

// Adds the wall-clock time from its construction to its destruction to a profiler.
class Scope {
public:
    explicit Scope(Profiler* profiler);
    ~Scope();
    Scope(Scope&& other) noexcept;
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    Scope& operator=(Scope&&) = delete;

private:
    Profiler* profiler;
    boost::posix_time::ptime startTime;
};

// Accumulated time of its scopes; not locked, its users serialise the scopes.
class Profiler {
public:
    Profiler() = default;
    Scope start() { return Scope(this); }
    boost::posix_time::time_duration elapsed() const { return accumulated; }

private:
    friend class Scope;
    boost::posix_time::time_duration accumulated = boost::posix_time::microseconds(0);
};

} // namespace prf

#endif
