#ifndef DOVETEL_CORE_XML_LIBXML2_PARSER_INIT_H
#define DOVETEL_CORE_XML_LIBXML2_PARSER_INIT_H

// Start-up of libxml2, registered at start-up level 3: initialises the
// library once, before any worker thread parses, and routes the library's
// generic error output into the log so that standard error stays clean.

#include "core/error/object/error.h"

class LibXML2ParserInit {
public:
    [[nodiscard]] static qv::ECode initialize();
    static const bool initialized;
};

#endif
