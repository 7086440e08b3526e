/*
 * Keeps at most one pending error report per thread and extends it while a failure code travels
 * back through the callers. setError puts a fresh report in the thread's slot, addErrorContext and
 * appendError add to it, and handleError or getError moves it out and leaves the slot empty.
 * reportOfException does not touch the slot: it returns its report to the caller. The name table
 * and the shared reports are function-local statics, so they also work when used during static
 * initialisation.
 */
#include "core/error/qverror.h"
#include "core/error/exception_report.h"

#include <boost/make_shared.hpp>
#include <boost/thread/tss.hpp>

#include <cstdio>
#include <memory>
#include <new>

namespace qv {

namespace {

// The current report of each thread; null when none is pending. The thread
// library deletes a report still pending when its thread ends: a
// thread_local with a destructor registers that destructor on first use, and
// the C library aborts the process when memory is too short for it. Never
// destroyed: threads may still end after static destruction began.
boost::thread_specific_ptr<Error>& currentReport() {
    static boost::thread_specific_ptr<Error>* const report = new boost::thread_specific_ptr<Error>();
    return *report;
}

// Makes the report current, deleting the one pending.
void install(std::unique_ptr<Error> report) {
    // reset may need memory and throw. Releasing afterwards keeps the report owned by the
    // unique_ptr until the slot has it; the other order would leak it.
    currentReport().reset(report.get());
    report.release();
}

std::unordered_map<int, const char*> initNames() {
    return {
        {invalidErrorCode, "invalid error code"},
        {ok, "ok"},
        {alreadyExists, "alreadyExists"},
        {cancelled, "cancelled"},
        {disconnected, "disconnected"},
        {endOf, "endOf"},
        {expected, "expected"},
        {impossible, "impossible"},
        {inaccessible, "inaccessible"},
        {mismatch, "mismatch"},
        {missing, "missing"},
        {null, "null"},
        {pointless, "pointless"},
        {reject, "reject"},
        {systemError, "systemError"},
        {timeout, "timeout"},
        {tooMany, "tooMany"},
        {unable, "unable"},
        {unexpected, "unexpected"},
        {unknown, "unknown"},
        {unrecognized, "unrecognized"},
        {notEnough, "notEnough"},
        {notFound, "notFound"},
        {notImplemented, "notImplemented"},
        {notInitialized, "notInitialized"},
        {notInterested, "notInterested"},
        {notNull, "notNull"},
        {notUnique, "notUnique"},
        {allocationFailed, "allocationFailed"},
        {serializationFailed, "serializationFailed"},
        {deserializationFailed, "deserializationFailed"},
        {invalidProtocol, "invalidProtocol"},
        {invalidArgument, "invalidArgument"},
        {invalidDataFormat, "invalidDataFormat"},
        {discontinue, "discontinue"},
    };
}

std::string formatLocationStackLine(const char* function, const char* file, const char* line) {
    // A null part becomes empty text, since a string must not be built from a null pointer. With
    // f, file.cpp and 1 the line reads "file.cpp(1): @ f".
    std::string text(file ? file : "");
    text += '(';
    text += line ? line : "";
    text += "): @ ";
    text += function ? function : "";
    return text;
}

// Puts a newer message in front of a message stack.
void pushMessage(std::string& stack, const std::string& message) {
    stack = stack.empty() ? message : message + '\n' + stack;
}

const ErrorSPtr& outOfMemoryError() {
    static const ErrorSPtr report = [] {
        auto r = boost::make_shared<Error>();
        r->set_code(allocationFailed);
        r->set_messageStack("out of memory");
        return r;
    }();
    return report;
}

// Make sure the name table and the shared reports exist before main.
[[maybe_unused]] const bool gStaticReady = (names(), okError(), outOfMemoryError(), currentReport(), true);

} // namespace

const std::unordered_map<int, const char*>& names() {
    static const std::unordered_map<int, const char*> table = initNames();
    return table;
}

const char* codeName(ECode code) {
    const auto& table = names();
    auto it = table.find(code);
    return it == table.end() ? "unknown error code" : it->second;
}

const ErrorSPtr& okError() {
    static const ErrorSPtr report = [] {
        auto r = boost::make_shared<Error>();
        r->set_code(ok);
        return r;
    }();
    return report;
}

void setError(ECode code, const char* function, const char* file, const char* line,
              const char* message) {
    // Prints the old locations but not the old messages. The old report stays in the slot until
    // install replaces it, so an allocation that fails below does not lose it.
    if (const Error* pending = currentReport().get()) {
        std::fputs("a previous unhandled error report is still in the global error object\n", stdout);
        std::fputs(pending->locationStack().c_str(), stdout);
        std::fflush(stdout);
    }
    auto report = std::make_unique<Error>();
    report->set_code(code);
    report->set_locationStack(formatLocationStackLine(function, file, line));
    if (message)
        report->set_messageStack(message);
    install(std::move(report));
}

// The copy is finished before install deletes the pending report, so the argument may even be that
// pending report. Unlike the other overload, this one prints no notice about a report it replaces.
void setError(const Error& report) {
    auto copy = std::make_unique<Error>();
    copy->set_code(report.code());
    copy->set_locationStack(report.locationStack());
    copy->set_messageStack(report.messageStack());
    install(std::move(copy));
}

void addErrorContext(const char* function, const char* file, const char* line,
                     const char* message) {
    const std::string location = formatLocationStackLine(function, file, line);
    Error* pending = currentReport().get();
    if (!pending) {
        // Nothing pending: start a report so the location is not lost.
        auto report = std::make_unique<Error>();
        report->set_code(unexpected);
        report->set_locationStack(location);
        pending = report.get();
        install(std::move(report));
    } else {
        // Locations grow at the end while messages grow at the front, so the two stacks run in
        // opposite directions.
        pending->set_locationStack(pending->locationStack() + '\n' + location);
    }
    if (message) {
        std::string stack = pending->messageStack();
        pushMessage(stack, message);
        pending->set_messageStack(std::move(stack));
    }
}

void appendError(const ErrorSPtr& other, Error* target) {
    if (!target || !other)
        return;
    // The separator is written even when a stack is empty, and the target keeps its own code.
    // Messages of the other report go behind the target's: "summary" and "other" give
    // "summary\nother".
    target->set_locationStack(target->locationStack() + "\n-----------------\n" +
                              other->locationStack());
    const std::string messages = other->messageStack();
    if (!messages.empty()) {
        const std::string old = target->messageStack();
        target->set_messageStack(old.empty() ? messages : old + '\n' + messages);
    }
}

void appendError(const ErrorSPtr& other) {
    if (!currentReport().get()) {
        auto report = std::make_unique<Error>();
        // The code is taken here because the two-argument overload below joins only the stacks. A
        // null argument leaves an empty report with code unexpected.
        report->set_code(other ? other->code() : unexpected);
        install(std::move(report));
    }
    appendError(other, currentReport().get());
}

ErrorSPtr handleError(ECode) {
    return ErrorSPtr(currentReport().release());
}

ErrorSPtr getError(ECode) {
    // The ok report is one object shared by all threads and reachable through a non-const pointer,
    // so callers must not modify what they get in this case.
    if (!currentReport().get())
        return okError();
    return handleError();
}

void resetError() { currentReport().reset(); }

void ignoreError() { currentReport().reset(); }

ErrorSPtr reportOfException(const std::exception_ptr& error, const char* function, const char* file,
                            const char* line) noexcept {
    // The outer try covers building the report, including what the inner handlers do, so an
    // allocation that fails there ends in the shared report.
    try {
        auto report = boost::make_shared<Error>();
        report->set_locationStack(formatLocationStackLine(function, file, line));
        // Rethrowing sorts the exception by type. bad_alloc derives from std::exception, so its
        // handler must come first.
        try {
            // Rethrowing a null pointer is undefined, so an empty error falls through to the plain
            // message.
            if (error)
                std::rethrow_exception(error);
            report->set_code(unexpected);
            report->set_messageStack("unexpected exception");
        } catch (const std::bad_alloc&) {
            report->set_code(allocationFailed);
            report->set_messageStack("out of memory");
        } catch (const std::exception& e) {
            report->set_code(unexpected);
            report->set_messageStack(withDetails("unexpected exception", {{"what", e.what()}}));
        } catch (...) {
            report->set_code(unexpected);
            report->set_messageStack("unexpected exception");
        }
        return report;
    } catch (...) {
        return outOfMemoryError();
    }
}

std::string withDetails(const std::string& text,
                        std::initializer_list<std::pair<const char*, std::string>> details) {
    std::string message = text;
    bool first = true;
    for (const auto& detail : details) {
        // Two details a = 1 and b = 2 after "text" give "text: a = 1, : b = 2"; an empty list
        // leaves the text as it is.
        message += first ? ": " : ", : ";
        message += detail.first;
        message += " = ";
        message += detail.second;
        first = false;
    }
    return message;
}

std::string describe(const Error& report) {
    std::string text = report.codeName();
    text += " (" + std::to_string(static_cast<int>(report.code())) + ")";
    const std::string messages = report.messageStack();
    // Without messages the call stack heading is left out too, and the locations follow the first
    // line directly.
    if (!messages.empty()) {
        text += '\n' + messages + "\nCALL STACK--------------------------";
    }
    text += '\n' + report.locationStack();
    return text;
}

} // namespace qv
