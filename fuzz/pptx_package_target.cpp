// One presentation package read as the merge reads an input: the whole
// file into the document group, then every part through its handler.

#include "fuzz/targets.h"

#include "fuzz/pptx_package.h"

namespace fuzz {

int runPptxPackage(const std::uint8_t* data, std::size_t size) {
    return readPackage(pptxFormat(), data, size);
}

} // namespace fuzz
