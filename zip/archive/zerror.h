#ifndef DOVETEL_ZIP_ARCHIVE_ZERROR_H
#define DOVETEL_ZIP_ARCHIVE_ZERROR_H

#include "core/error/object/error.h"

namespace qv {

// The code for a result of the zip library: -105 CRC error qv::deserializationFailed, -104
// internal error qv::unexpected, -103 bad zip file qv::invalidDataFormat, -102 parameter error qv::invalidArgument,
// -100 end of the list qv::endOf, -1 system error qv::unknown. Any other value gives qv::unknown
// after a Warning record "unhandled zcode " and the value.
ECode translate_zcode(int zcode);

} // namespace qv

#endif
