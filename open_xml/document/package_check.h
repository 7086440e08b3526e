#ifndef DOVETEL_OPEN_XML_DOCUMENT_PACKAGE_CHECK_H
#define DOVETEL_OPEN_XML_DOCUMENT_PACKAGE_CHECK_H

// The check that an archive is a package of one format.

#include "core/error/qverror.h"
#include "open_xml/object/relationship.h"

#include <string>
#include <vector>

namespace zip {
class ZipArchiveReader;
} // namespace zip

namespace ooxml {

// qv::ok when the archive holds "/[Content_Types].xml", "/_rels/.rels" and the
// format's main part; qv::unrecognized when one is missing or the archive
// lists a name twice (the reader's reason kept in the report).
[[nodiscard]] qv::ECode checkPackageHolds(zip::ZipArchiveReader& reader, const std::string& mainPart);

// qv::reject, with a message that says why, when the package relationships
// name the main part in the strict form (relationship types and namespaces
// under http://purl.oclc.org/ooxml/), which the merge does not read.
[[nodiscard]] qv::ECode refuseStrictForm(const std::vector<RelationshipSPtr>& packageRelationships,
                                         const std::string& fileName);

} // namespace ooxml

#endif
