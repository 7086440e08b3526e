#ifndef DOVETEL_FUZZ_PPTX_PACKAGE_H
#define DOVETEL_FUZZ_PPTX_PACKAGE_H

// Presentation packages for the pptx targets: small packages around a
// given first slide ("ppt/slides/slide1.xml").

#include "fuzz/ooxml_package.h"

namespace fuzz {

const PackageFormat& pptxFormat();

} // namespace fuzz

#endif
