#include "core/xml/libxml2_parser_init.h"

#include "core/global/global_object_manager.h"
#include "core/logger/logger.h"
#include "core/thread_pool/thread_pool.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The start of a line the library has not finished on this thread. Plain
// characters: a thread_local with a destructor would register it on first
// use, which aborts the process when memory is short.
struct PendingLine {
    char text[1024];
    std::size_t length = 0;
};

PendingLine& pendingLine() {
    thread_local PendingLine pending;
    return pending;
}

[[maybe_unused]] const bool gPendingLinePerTask = tpool::registerTaskLocalVariable<PendingLine, &pendingLine>();

// The library writes some messages in pieces; each finished line becomes
// one Warning record, and so does a line too long for the buffer, cut.
void logGenericError(void*, const char* format, ...) {
    PendingLine& pending = pendingLine();
    const std::size_t room = sizeof pending.text - pending.length;
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(pending.text + pending.length, room, format, args);
    va_end(args);
    if (length <= 0)
        return;
    pending.length += std::min<std::size_t>(static_cast<std::size_t>(length), room - 1);
    const char* start = pending.text;
    const char* const end = pending.text + pending.length;
    // The library called here cannot take an exception: a record that finds
    // no memory is dropped.
    try {
        while (const char* newline = static_cast<const char*>(std::memchr(start, '\n', end - start))) {
            if (newline > start) {
                LGR_LOG(lgr::Warning) << std::string(start, newline);
            }
            start = newline + 1;
        }
        if (pending.length == sizeof pending.text - 1 && start == pending.text) {
            LGR_LOG(lgr::Warning) << std::string(start, end);
            start = end;
        }
    } catch (...) {
        start = end;
    }
    pending.length = static_cast<std::size_t>(end - start);
    std::memmove(pending.text, start, pending.length);
}

} // namespace

const bool LibXML2ParserInit::initialized = glb::GlobalObjectManager::packageRegister(
    3, &LibXML2ParserInit::initialize, glb::GlobalObjectManager::Initializer());

qv::ECode LibXML2ParserInit::initialize() {
    xmlInitParser();
    // For this thread and for every thread that uses the library later.
    xmlSetGenericErrorFunc(nullptr, &logGenericError);
    xmlThrDefSetGenericErrorFunc(nullptr, &logGenericError);
    return qv::ok;
}
