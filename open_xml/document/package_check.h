#ifndef DOVETEL_OPEN_XML_DOCUMENT_PACKAGE_CHECK_H
#define DOVETEL_OPEN_XML_DOCUMENT_PACKAGE_CHECK_H

// The check that an archive is a package of one format.

#include "core/error/qverror.h"
#include "open_xml/object/relationship.h"
#include "zip/archive/zip_archive_reader.h"

#include <string>
#include <vector>

namespace ooxml {

// qv::ok when the archive holds "/[Content_Types].xml", "/_rels/.rels" and the
// format's main part; qv::unrecognized when one is missing or the archive
// lists a name twice (the reader's reason kept in the report). The archive's
// listing is left in files.
[[nodiscard]] qv::ECode checkPackageHolds(zip::ZipArchiveReader& reader, const std::string& mainPart,
                                          std::vector<zip::ZipArchiveReader::Files>& files);

// qv::reject, with a message that says why, when the package relationships
// name the main part in the strict form (relationship types and namespaces
// under http://purl.oclc.org/ooxml/), which the merge does not read.
[[nodiscard]] qv::ECode refuseStrictForm(const std::vector<RelationshipSPtr>& packageRelationships,
                                         const std::string& fileName);

} // namespace ooxml

#endif
