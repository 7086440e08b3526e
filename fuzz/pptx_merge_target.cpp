// A three-way merge of presentation packages, as the "pptx-vessa-1.0"
// protocol runs it: the input holds the first slide of base, leg 1 and
// leg 2 separated by the byte 0x1e, each put into the same small package
// (chosen by the input's size). A merge with one leg unchanged gives the
// other leg's file; a package the merge writes reads again.

#include "fuzz/targets.h"

#include "fuzz/pptx_package.h"

namespace fuzz {

int runPptxMerge(const std::uint8_t* data, std::size_t size) {
    return mergePackages(pptxFormat(), data, size);
}

} // namespace fuzz
