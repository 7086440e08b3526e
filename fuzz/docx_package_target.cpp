// One word-processing package read as the merge reads an input: the whole
// file into the document group, then every part through its handler.

#include "fuzz/targets.h"

#include "fuzz/docx_package.h"

namespace fuzz {

int runDocxPackage(const std::uint8_t* data, std::size_t size) {
    return readPackage(docxFormat(), data, size);
}

} // namespace fuzz
