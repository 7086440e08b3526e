#ifndef DOVETEL_OPEN_XML_DOCUMENT_PART_NAME_CHECK_H
#define DOVETEL_OPEN_XML_DOCUMENT_PART_NAME_CHECK_H

// The part names of a package as the packaging conventions allow them.

#include "core/error/object/error.h"
#include "zip/archive/zip_archive_reader.h"

#include <vector>

namespace ooxml {

// qv::invalidDataFormat "invalid part name", naming the entry, for a name
// with an empty segment, a segment ending in ".", a percent-encoded "/" or
// "\", or a name equal to another one when letters are compared without case.
[[nodiscard]] qv::ECode checkPartNames(const std::vector<zip::ZipArchiveReader::Files>& files);

} // namespace ooxml

#endif
