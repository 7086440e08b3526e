#ifndef DOVETEL_ZIP_ARCHIVE_ZERROR_H
#define DOVETEL_ZIP_ARCHIVE_ZERROR_H

#include "core/error/object/error.h"

namespace qv {

// The code for a result of the zip library: -105 CRC error 303, -104
// internal error 118, -103 bad zip file 403, -102 parameter error 402,
// -100 end of the list 104, -1 system error 119. Any other value gives 119
// after a Warning record "unhandled zcode " and the value.
ECode translate_zcode(int zcode);

} // namespace qv

#endif
