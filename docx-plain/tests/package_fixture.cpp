/*
 * Builds the XML of test parts by joining strings and writes a set of parts as a zip package.
 * Defaults go into a map first, the caller's parts then replace or blank them, and what is not
 * empty is written.
 */
#include "docx-plain/tests/package_fixture.h"

#include "core/error/qverror.h"
#include "zip/archive/zip_archive_writer.h"

#include <map>

namespace docx {
namespace test {

std::string relationships(const std::vector<std::vector<std::string> >& triples) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& triple : triples) {
        const bool external = !triple[2].empty() && triple[2][0] == '!';
        // Values go in unescaped, so a caller must pass text that is already valid inside an XML
        // attribute.
        xml += "<Relationship Id=\"" + triple[0] + "\" Type=\"" + theRelationshipNamespace + "/" + triple[1] +
               "\" Target=\"" + (external ? triple[2].substr(1) : triple[2]) + "\"" +
               (external ? " TargetMode=\"External\"" : "") + "/>";
    }
    return xml + "</Relationships>";
}

std::string partXml(const std::string& root, const std::string& content) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:" + root + " xmlns:w=\"" +
           theWordNamespace + "\" xmlns:r=\"" + theRelationshipNamespace + "\">" + content + "</w:" + root + ">";
}

bool writePackage(const std::string& path, const Parts& parts) {
    std::map<std::string, std::string> entries = {
        {"/[Content_Types].xml",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
         "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
         "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
         "ContentType=\"application/xml\"/></Types>"},
        {"/_rels/.rels", relationships({{"rId1", "officeDocument", "word/document.xml"}})},
        {"/word/_rels/document.xml.rels", relationships({})},
    };
    // Assignment replaces a default of the same name, and the later of two equal names wins.
    for (const auto& part : parts)
        entries[part.first] = part.second;
    zip::ZipArchiveWriter writer;
    if (qv::isError(writer.open(primitive::LocalPathFactory::create(path))))
        return false;
    for (const auto& entry : entries) {
        // This is how a caller removes a default part.
        if (entry.second.empty())
            continue;
        if (qv::isError(writer.add(zip::ZipPathFactory::create(entry.first), entry.second)))
            return false;
    }
    // A zip archive's directory is written at the end, so a failed close means an unusable
    // package.
    return !qv::isError(writer.close());
}

} // namespace test
} // namespace docx
