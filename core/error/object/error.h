#ifndef DOVETEL_CORE_ERROR_OBJECT_ERROR_H
#define DOVETEL_CORE_ERROR_OBJECT_ERROR_H

#include <cstdint>
#include <string>

namespace qv {

// Result of every operation that can fail; `ok` is the only success. Each
// code says when to use it.
enum [[nodiscard]] ECode : std::int32_t {
    invalidErrorCode = 0, // never a result: the code of a report that was never set
    ok = 100, // success
    alreadyExists = 101, // the thing to add or open is there already (an observer, an entry, an open archive)
    cancelled = 102, // the work was called off before it ended
    disconnected = 103, // a peer the work relies on went away
    endOf = 104, // a list or an archive has no (further) such element
    expected = 105, // a required input or step was not given
    impossible = 107, // inputs that cannot fit together (a leg explained without its base, an unknown source)
    inaccessible = 108, // a file that cannot be opened or is no regular file; a cycle that cannot be entered
    mismatch = 109, // versions or objects of different kinds where one kind is needed
    missing = 110, // an expected part of an input is absent
    null = 111, // an empty pointer or a version that is not there where one is required
    pointless = 112, // not worth doing (a text changed too much for a word merge): fall back to a coarser merge
    reject = 113, // an input check refused the input; passes up every merge level unchanged
    systemError = 114, // the operating system or the file system failed
    timeout = 115, // a wait ran out of time
    tooMany = 116, // more than allowed (a second observer, siblings where one is expected)
    unable = 117, // the work cannot be done this way (versions conflict, a diff hit its limit): resolve or fall back
    unexpected = 118, // input or a library answer that should not occur (bad XML, a failing library call)
    unknown = 119, // an unknown name (a protocol, a library result), or observers that failed on dispatch
    unrecognized = 120, // an input whose content is not understood (a package without its main parts)
    notEnough = 201, // fewer than needed
    notFound = 202, // nothing answered or matched the request (a file, an observer, an entry)
    notImplemented = 203, // the operation is not defined for this kind of object
    notInitialized = 204, // a required setting or start-up object is missing
    notInterested = 205, // an observer declines an event; the next observer is asked
    notNull = 206, // a pointer that must be empty is not
    notUnique = 207, // a key that must be unique appears twice
    allocationFailed = 301, // memory ran out
    serializationFailed = 302, // an object could not be written out
    deserializationFailed = 303, // stored data could not be read back (a checksum mismatch, a parser failure)
    invalidProtocol = 401, // a protocol string the operation does not take
    invalidArgument = 402, // an argument or option value the caller should not have given
    invalidDataFormat = 403, // damaged or refused data in an input (a broken archive, XML that cannot be parsed)
    discontinue = 1000, // an observer never wants this event again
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
