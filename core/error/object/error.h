#ifndef DOVETEL_CORE_ERROR_OBJECT_ERROR_H
#define DOVETEL_CORE_ERROR_OBJECT_ERROR_H

#include <cstdint>
#include <string>

namespace qv {

// Result of every operation that can fail; 100 is the only success.
enum [[nodiscard]] ECode : std::int32_t {
    invalidErrorCode = 0,
    ok = 100,
    alreadyExists = 101,
    cancelled = 102,
    disconnected = 103,
    endOf = 104,
    expected = 105,
    impossible = 107,
    inaccessible = 108,
    mismatch = 109,
    missing = 110,
    null = 111,
    pointless = 112,
    reject = 113,
    systemError = 114,
    timeout = 115,
    tooMany = 116,
    unable = 117,
    unexpected = 118,
    unknown = 119,
    unrecognized = 120,
    notEnough = 201,
    notFound = 202,
    notImplemented = 203,
    notInitialized = 204,
    notInterested = 205,
    notNull = 206,
    notUnique = 207,
    allocationFailed = 301,
    serializationFailed = 302,
    deserializationFailed = 303,
    invalidProtocol = 401,
    invalidArgument = 402,
    invalidDataFormat = 403,
    discontinue = 1000,
};

// The name of a code ("unknown error code" when it has none).
const char* codeName(ECode code);

// An error report: the code, one location line per call level (innermost
// first) and the messages (newest first), each stack joined by line feeds.
class Error {
public:
    Error() = default;
    virtual ~Error() = default;

    ECode code() const { return code_; }
    void set_code(ECode code) { code_ = code; }

    std::string locationStack() const { return locationStack_; }
    void set_locationStack(std::string stack) { locationStack_ = std::move(stack); }

    std::string messageStack() const { return messageStack_; }
    void set_messageStack(std::string stack) { messageStack_ = std::move(stack); }

    const char* codeName() const { return qv::codeName(code_); }

private:
    ECode code_ = invalidErrorCode;
    std::string locationStack_;
    std::string messageStack_;
};

} // namespace qv

#endif
