#ifndef DOVETEL_DOCX_PART_TESTS_MERGE_OPTIONS_H
#define DOVETEL_DOCX_PART_TESTS_MERGE_OPTIONS_H

// The word-processing options as the command line "--<option>" would set them.

#include "docx/part/tests/docx_part_test_support.h"

#include <string>

namespace docxtest {

inline docx::MergeOptions mergeOptions(const std::string& option) { return docxOptions({"--" + option}); }

} // namespace docxtest

#endif
