#ifndef DOVETEL_APPS_DOVETEL_FAILURE_REPORT_H
#define DOVETEL_APPS_DOVETEL_FAILURE_REPORT_H

#include "core/error/qverror.h"

// Writes a failed run to the log: the revision text (Info), then
// "name(code)", the messages and the call stack (Error) of the given report,
// or else of the thread's pending report. Without either the code alone is
// logged.
void logFailure(qv::ECode code, const qv::ErrorSPtr& report = qv::ErrorSPtr());

#endif
