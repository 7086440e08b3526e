#include "core/xml/libxml2_parser_init.h"

#include "core/global/global_object_manager.h"
#include "core/logger/logger.h"
#include "core/thread_pool/thread_pool.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// The start of a line the library has not finished on this thread.
std::string& pendingLine() {
    thread_local std::string pending;
    return pending;
}

[[maybe_unused]] const bool gPendingLinePerTask = tpool::registerTaskLocalVariable<std::string, &pendingLine>();

// The library writes some messages in pieces; each finished line becomes
// one Warning record.
void logGenericError(void*, const char* format, ...) {
    std::string& pending = pendingLine();
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (length <= 0)
        return;
    pending.append(buffer, std::min<std::size_t>(static_cast<std::size_t>(length), sizeof buffer - 1));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        if (end > 0) {
            LGR_LOG(lgr::Warning) << pending.substr(0, end);
        }
        pending.erase(0, end + 1);
    }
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
