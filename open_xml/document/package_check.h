#ifndef DOVETEL_OPEN_XML_DOCUMENT_PACKAGE_CHECK_H
#define DOVETEL_OPEN_XML_DOCUMENT_PACKAGE_CHECK_H

// The check that an archive is a package of one format.

#include "core/error/qverror.h"

#include <string>

namespace zip {
class ZipArchiveReader;
} // namespace zip

namespace ooxml {

// qv::ok when the archive holds "/[Content_Types].xml", "/_rels/.rels" and the
// format's main part; qv::unrecognized when one is missing or the archive
// lists a name twice (the reader's reason kept in the report).
[[nodiscard]] qv::ECode checkPackageHolds(zip::ZipArchiveReader& reader, const std::string& mainPart);

} // namespace ooxml

#endif
