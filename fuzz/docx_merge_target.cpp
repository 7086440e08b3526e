// A three-way merge of word-processing packages, as the "docx-vessa-1.0"
// protocol runs it: the input holds the main documents of base, leg 1 and
// leg 2 separated by the byte 0x1e, each put into the same small package
// (chosen by the input's size). A merge with one leg unchanged gives the
// other leg's file; a package the merge writes reads again.

#include "fuzz/targets.h"

#include "fuzz/docx_package.h"

namespace fuzz {

int runDocxMerge(const std::uint8_t* data, std::size_t size) {
    return mergePackages(docxFormat(), data, size);
}

} // namespace fuzz
