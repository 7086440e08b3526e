#ifndef DOVETEL_CORE_XML_CRC64_H
#define DOVETEL_CORE_XML_CRC64_H

// CRC-64 of ECMA-182: polynomial 0x42F0E1EBA9EA3693, initial value 0, input
// and output not reflected, no final exclusive-or. Boost builds its lookup
// table once, in a function-local static, so threads never race to build it.

#include <boost/crc.hpp>

namespace math {

typedef boost::crc_optimal<64, 0x42F0E1EBA9EA3693ull, 0, 0, false, false> Crc64;

} // namespace math

#endif
