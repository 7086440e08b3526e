#ifndef DOVETEL_CORE_ERROR_EXCEPTION_REPORT_H
#define DOVETEL_CORE_ERROR_EXCEPTION_REPORT_H

// Turning an exception that reaches the end of some work (a pool task, a
// mode driver) into an error report:
//
//   } catch (...) {
//       report = QV_CAUGHT_REPORT();
//   }

#include "core/error/qverror.h"

#include <exception>

namespace qv {

// qv::allocationFailed for std::bad_alloc, qv::unexpected with the
// exception's text for any other, located at the catching function. Never
// throws: with no memory left even for that, a shared report made at
// start-up (qv::allocationFailed, "out of memory", no location).
ErrorSPtr reportOfException(const std::exception_ptr& error, const char* function, const char* file,
                            const char* line) noexcept;

} // namespace qv

#define QV_CAUGHT_REPORT() \
    ::qv::reportOfException(std::current_exception(), __PRETTY_FUNCTION__, __FILE__, QV_LINE_)

#endif
