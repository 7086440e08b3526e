/*
 * Decides whether an archive can be taken as a package of one format. The first check needs only
 * the names in the listing; the second needs the package relationships, so it can run only once
 * those have been read.
 */
#include "open_xml/document/package_check.h"

#include "zip/archive/zip_archive_reader.h"

#include <vector>

namespace ooxml {

qv::ECode checkPackageHolds(zip::ZipArchiveReader& reader, const std::string& mainPart,
                            std::vector<zip::ZipArchiveReader::Files>& files) {
    const qv::ECode listed = reader.getZipFiles(files);
    if (listed == qv::invalidDataFormat) {
        // The reader refuses a list that stores a name twice: no package of
        // this kind either. Its reason stays in the report.
        const qv::ErrorSPtr reason = qv::handleError();
        const qv::ECode code = QV_FAIL(qv::unrecognized, nullptr);
        qv::appendError(reason);
        return code;
    }
    QV_TRY(listed);
    // Counting is enough because a name listed twice was refused above: three hits are three
    // different names, provided mainPart is neither of the two fixed ones.
    std::size_t count = 0;
    for (const zip::ZipArchiveReader::Files& file : files) {
        const std::string& name = file.path->value();
        if (name == "/[Content_Types].xml" || name == "/_rels/.rels" || name == mainPart)
            ++count;
    }
    if (count != 3)
        return QV_FAIL(qv::unrecognized, nullptr);
    return qv::ok;
}

qv::ECode refuseStrictForm(const std::vector<RelationshipSPtr>& packageRelationships, const std::string& fileName) {
    static const char strictMain[] = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument";
    for (const RelationshipSPtr& relationship : packageRelationships) {
        // Relationships without a type are passed over, and an empty list is accepted.
        if (relationship && relationship->type() && relationship->type()->value() == strictMain)
            return QV_FAIL(qv::reject,
                           qv::withDetails("Merging of documents in the strict form of Office Open XML (namespaces "
                                           "under http://purl.oclc.org/ooxml/) is not supported.",
                                           {{"filename", fileName}})
                               .c_str());
    }
    return qv::ok;
}

} // namespace ooxml
