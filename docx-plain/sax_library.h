#ifndef DOVETEL_DOCX_PLAIN_SAX_LIBRARY_H
#define DOVETEL_DOCX_PLAIN_SAX_LIBRARY_H

// Keeps the SAX parser library initialised while it lives. The library is
// started without its network access, so no part can make it fetch a URL.

#include "core/error/object/error.h"

namespace docx {

class SaxLibrary {
public:
    SaxLibrary() = default;
    SaxLibrary(const SaxLibrary&) = delete;
    SaxLibrary& operator=(const SaxLibrary&) = delete;
    // Terminates the library when initialize succeeded.
    ~SaxLibrary();

    // Initialises the library with the locale "en_US"; qv::unexpected when it refuses
    // to start, qv::allocationFailed when memory runs out.
    [[nodiscard]] qv::ECode initialize();

private:
    bool initialized_ = false;
};

} // namespace docx

#endif
