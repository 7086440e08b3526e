/*
 * Turns a zip library result into the project's error code through one switch. Callers test for
 * success first, since 0 has no case and would be logged and returned as unknown.
 */
#include "zip/archive/zerror.h"

#include "core/logger/logger.h"

namespace qv {

ECode translate_zcode(int zcode) {
    switch (zcode) {
    case -105: // UNZ_CRCERROR
        return deserializationFailed;
    case -104: // UNZ_INTERNALERROR
        return unexpected;
    case -103: // UNZ_BADZIPFILE
        return invalidDataFormat;
    case -102: // UNZ_PARAMERROR
        return invalidArgument;
    case -100: // UNZ_END_OF_LIST_OF_FILE
        return endOf;
    case -1: // UNZ_ERRNO
        return unknown;
    default:
        LGR_LOG(lgr::Warning) << "unhandled zcode " << zcode;
        return unknown;
    }
}

} // namespace qv
