/*
 * Adds the time a Scope lives to the total of its Profiler, read from the local wall clock.
 */
#include "core/profiler/profiler.h"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace prf {

Scope::Scope(Profiler* profiler)
    : profiler(profiler), startTime(boost::posix_time::microsec_clock::local_time()) {}

Scope::Scope(Scope&& other) noexcept : profiler(other.profiler), startTime(other.startTime) {
    // The moved-from scope must add nothing, or the interval would count twice.
    other.profiler = nullptr;
}

Scope::~Scope() {
    if (profiler)
        profiler->accumulated += boost::posix_time::microsec_clock::local_time() - startTime;
}

} // namespace prf
