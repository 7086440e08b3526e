#ifndef DOVETEL_FUZZ_DOCX_PACKAGE_H
#define DOVETEL_FUZZ_DOCX_PACKAGE_H

// Word-processing packages for the docx targets: reading one through the
// word-processing document, and small packages around a given main document.

#include "core/error/qverror.h"

#include <cstddef>
#include <string>

namespace fuzz {

// Reads the package at path as the merge reads an input: the whole file
// into the document group and, with explainParts, every part of the part
// dictionary through its handler.
[[nodiscard]] qv::ECode loadDocx(const std::string& path, bool explainParts);

// How many package templates writeDocx knows.
std::size_t docxTemplateCount();
// Writes template number index (below docxTemplateCount()) with the bytes
// as "word/document.xml" to path.
[[nodiscard]] qv::ECode writeDocx(std::size_t index, const std::string& document, const std::string& path);

} // namespace fuzz

#endif
