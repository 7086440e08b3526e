#ifndef DOVETEL_CORE_ERROR_QVERROR_H
#define DOVETEL_CORE_ERROR_QVERROR_H

// The per-thread error report and the functions that build, pass on and
// take it. A function where a failure starts calls QV_FAIL; each caller that
// passes the code on adds its location line with QV_TRY or QV_CONTEXT.

#include "core/error/object/error.h"

#include <boost/shared_ptr.hpp>

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <utility>

namespace qv {

typedef boost::shared_ptr<Error> ErrorSPtr;

// Code to name table, filled before main and read without a lock.
const std::unordered_map<int, const char*>& names();

inline bool isError(ECode code) { return code != ok; }
inline bool isError(const ErrorSPtr& report) { return report && report->code() != ok; }

// Starts a new report; a report still pending is reported on standard output
// and replaced. The message may be null.
void setError(ECode code, const char* function, const char* file, const char* line,
              const char* message);
// Installs a copy of a whole report (one carried over from another thread).
void setError(const Error& report);

// Adds one location line and, when not null, a message to the pending report.
void addErrorContext(const char* function, const char* file, const char* line,
                     const char* message);

// Folds another report's stacks into the target (the current report by default).
void appendError(const ErrorSPtr& other, Error* target);
void appendError(const ErrorSPtr& other);

// Take the pending report off the thread: null (handleError) or the shared
// ok report (getError) when none is pending. The code is not consulted.
ErrorSPtr handleError(ECode code = ok);
ErrorSPtr getError(ECode code = ok);

void resetError();
void ignoreError();

// A message with details: the text, then ": name = value" for the first
// detail and ", : name = value" for each further one.
std::string withDetails(const std::string& text,
                        std::initializer_list<std::pair<const char*, std::string>> details);

// The shared report with code qv::ok; never changed.
const ErrorSPtr& okError();

// Text of a failed run for the log or standard error: the code's name and
// value, then, when there are messages, the messages and the call stack.
std::string describe(const Error& report);

} // namespace qv

#define QV_STR2_(x) #x
#define QV_STR_(x) QV_STR2_(x)
#define QV_LINE_ QV_STR_(__LINE__)

// Records a new failure here and evaluates to its code:
//   return QV_FAIL(qv::notFound, "File not found");
#define QV_FAIL(code, message) \
    (::qv::setError((code), __PRETTY_FUNCTION__, __FILE__, QV_LINE_, (message)), (code))

// Adds this location (and an optional message) to the pending report.
#define QV_CONTEXT(message) ::qv::addErrorContext(__PRETTY_FUNCTION__, __FILE__, QV_LINE_, (message))

// Evaluates an expression returning qv::ECode; on failure adds this location
// (and the message) and returns the code.
#define QV_TRY_MSG(expr, message)                  \
    do {                                           \
        const ::qv::ECode qvTryCode_ = (expr);     \
        if (::qv::isError(qvTryCode_)) {           \
            QV_CONTEXT(message);                   \
            return qvTryCode_;                     \
        }                                          \
    } while (0)
#define QV_TRY(expr) QV_TRY_MSG(expr, nullptr)

#endif
