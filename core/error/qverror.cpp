#include "core/error/qverror.h"

#include <boost/make_shared.hpp>

#include <cstdio>
#include <memory>

namespace qv {

namespace {

// The current report of this thread; null when none is pending.
thread_local std::unique_ptr<Error> g_err;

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

// Make sure the name table and the ok report exist before main.
[[maybe_unused]] const bool gStaticReady = (names(), okError(), true);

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
    if (g_err) {
        std::fputs("a previous unhandled error report is still in the global error object\n", stdout);
        std::fputs(g_err->locationStack().c_str(), stdout);
        std::fflush(stdout);
    }
    auto report = std::make_unique<Error>();
    report->set_code(code);
    report->set_locationStack(formatLocationStackLine(function, file, line));
    if (message)
        report->set_messageStack(message);
    g_err = std::move(report);
}

void setError(const Error& report) {
    auto copy = std::make_unique<Error>();
    copy->set_code(report.code());
    copy->set_locationStack(report.locationStack());
    copy->set_messageStack(report.messageStack());
    g_err = std::move(copy);
}

void addErrorContext(const char* function, const char* file, const char* line,
                     const char* message) {
    const std::string location = formatLocationStackLine(function, file, line);
    if (!g_err) {
        // Nothing pending: start a report so the location is not lost.
        g_err = std::make_unique<Error>();
        g_err->set_code(unexpected);
        g_err->set_locationStack(location);
    } else {
        g_err->set_locationStack(g_err->locationStack() + '\n' + location);
    }
    if (message) {
        std::string stack = g_err->messageStack();
        pushMessage(stack, message);
        g_err->set_messageStack(std::move(stack));
    }
}

void appendError(const ErrorSPtr& other, Error* target) {
    if (!target || !other)
        return;
    target->set_locationStack(target->locationStack() + "\n-----------------\n" +
                              other->locationStack());
    const std::string messages = other->messageStack();
    if (!messages.empty()) {
        const std::string old = target->messageStack();
        target->set_messageStack(old.empty() ? messages : old + '\n' + messages);
    }
}

void appendError(const ErrorSPtr& other) {
    if (!g_err) {
        g_err = std::make_unique<Error>();
        g_err->set_code(other ? other->code() : unexpected);
    }
    appendError(other, g_err.get());
}

ErrorSPtr handleError(ECode) {
    return ErrorSPtr(g_err.release());
}

ErrorSPtr getError(ECode) {
    if (!g_err)
        return okError();
    return ErrorSPtr(g_err.release());
}

void resetError() { g_err.reset(); }

void ignoreError() { g_err.reset(); }

std::string withDetails(const std::string& text,
                        std::initializer_list<std::pair<const char*, std::string>> details) {
    std::string message = text;
    bool first = true;
    for (const auto& detail : details) {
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
    if (!messages.empty()) {
        text += '\n' + messages + "\nCALL STACK--------------------------";
    }
    text += '\n' + report.locationStack();
    return text;
}

} // namespace qv
