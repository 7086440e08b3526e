/*
 * Ties one start of the parser library to one stop, with a flag that is set only after a complete
 * start.
 */
#include "docx-plain/sax_library.h"

#include "core/error/qverror.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLNetAccessor.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <new>

namespace docx {

SaxLibrary::~SaxLibrary() {
    if (initialized_)
        xercesc::XMLPlatformUtils::Terminate();
}

qv::ECode SaxLibrary::initialize() {
    // The library counts its starts, so a second one would outlast the single Terminate of the
    // destructor.
    if (initialized_)
        return qv::ok;
    try {
        xercesc::XMLPlatformUtils::Initialize(xercesc::XMLUni::fgXercescDefaultLocale);
    } catch (const xercesc::OutOfMemoryException&) {
        return QV_FAIL(qv::allocationFailed, nullptr);
    } catch (const std::bad_alloc&) {
        return QV_FAIL(qv::allocationFailed, nullptr);
    } catch (const xercesc::XMLException&) {
        return QV_FAIL(qv::unexpected, "the XML parser library cannot start");
    }
    // Without its network accessor the library cannot open a URL, whatever
    // a document points to.
    delete xercesc::XMLPlatformUtils::fgNetAccessor;
    // Terminate deletes this pointer too; left set, it would be freed twice.
    xercesc::XMLPlatformUtils::fgNetAccessor = nullptr;
    // Set last, so that a failed start is never terminated.
    initialized_ = true;
    return qv::ok;
}

} // namespace docx
