#ifndef DOVETEL_FUZZ_DOCX_PACKAGE_H
#define DOVETEL_FUZZ_DOCX_PACKAGE_H

// Word-processing packages for the docx targets: small packages around a
// given main document ("word/document.xml").

#include "fuzz/ooxml_package.h"

namespace fuzz {

const PackageFormat& docxFormat();

} // namespace fuzz

#endif
