#ifndef DOVETEL_APPS_DOVETEL_FAILURE_REPORT_H
#define DOVETEL_APPS_DOVETEL_FAILURE_REPORT_H

#include "core/error/object/error.h"

// Writes the thread's pending report to the log as a failed run: the
// revision text (Info), then "name(code)", the messages and the call stack
// (Error). Without a pending report the code alone is logged.
void logFailure(qv::ECode code);

#endif
