/*
 * Makes the parts of small packages around a main document handed in, and opens a package from
 * disk. docxFormat() gives out both functions together with the number of templates, and the
 * caller picks an index below that number. The content types and the relationships are derived
 * from the chosen template's entries, so a new entry under word/ is declared and linked by the
 * same loop. The main document is the first file of the list, which lets templateFiles() swap it
 * by position.
 */
#include "fuzz/docx_package.h"

#include "docx/docx_document.h"

#include <boost/make_shared.hpp>


namespace fuzz {

namespace {

// Macros rather than constants, so that they join the string literals next to them at compile
// time.
#define FUZZ_W "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
#define FUZZ_REL "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
#define FUZZ_WML "application/vnd.openxmlformats-officedocument.wordprocessingml."

struct Entry {
    const char* name;
    const char* contentType; // Override in the content types; null for none
    // Without the XML declaration: docxFiles() puts theHeader in front.
    const char* bytes;
};

const char theHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// The parts of each template besides the main document and the content
// types; the main document's relationships come from the entries.
const std::vector<std::vector<Entry>>& templates() {
    // The order of the entries fixes both the order of the files and the numbering of the
    // relationship ids.
    static const std::vector<std::vector<Entry>> theTemplates = {
        // The least a package needs.
        {},
        // Styles, numbering, settings, notes, a header and core properties.
        {
            {"word/styles.xml", FUZZ_WML "styles+xml",
             "<w:styles xmlns:w=\"" FUZZ_W "\"><w:style w:type=\"paragraph\" w:styleId=\"Normal\">"
             "<w:name w:val=\"Normal\"/></w:style><w:style w:type=\"character\" w:styleId=\"Strong\">"
             "<w:name w:val=\"Strong\"/><w:rPr><w:b/></w:rPr></w:style></w:styles>"},
            {"word/numbering.xml", FUZZ_WML "numbering+xml",
             "<w:numbering xmlns:w=\"" FUZZ_W "\"><w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\">"
             "<w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText w:val=\"%1.\"/></w:lvl>"
             "</w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>"},
            {"word/settings.xml", FUZZ_WML "settings+xml",
             "<w:settings xmlns:w=\"" FUZZ_W "\"><w:footnotePr><w:footnote w:id=\"-1\"/><w:footnote w:id=\"0\"/>"
             "</w:footnotePr><w:themeFontLang w:val=\"en-US\"/></w:settings>"},
            {"word/footnotes.xml", FUZZ_WML "footnotes+xml",
             "<w:footnotes xmlns:w=\"" FUZZ_W "\"><w:footnote w:type=\"separator\" w:id=\"-1\"><w:p><w:r>"
             "<w:separator/></w:r></w:p></w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:t>note</w:t></w:r>"
             "</w:p></w:footnote></w:footnotes>"},
            {"word/endnotes.xml", FUZZ_WML "endnotes+xml",
             "<w:endnotes xmlns:w=\"" FUZZ_W "\"><w:endnote w:id=\"1\"><w:p><w:r><w:t>end</w:t></w:r></w:p>"
             "</w:endnote></w:endnotes>"},
            {"word/header1.xml", FUZZ_WML "header+xml",
             "<w:hdr xmlns:w=\"" FUZZ_W "\"><w:p><w:r><w:t>head</w:t></w:r></w:p></w:hdr>"},
            {"docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml",
             "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
             "core-properties\" xmlns:dcterms=\"http://purl.org/dc/terms/\" xmlns:xsi=\"http://www.w3.org/"
             "2001/XMLSchema-instance\"><cp:lastModifiedBy>Ann</cp:lastModifiedBy><dcterms:modified "
             "xsi:type=\"dcterms:W3CDTF\">2021-02-03T04:05:06Z</dcterms:modified></cp:coreProperties>"},
        },
    };
    return theTemplates;
}

// The relationship type of a template entry of "word/", by its file name.
std::string relationshipType(const std::string& name) {
    // For "word/styles.xml" this gives "styles.xml". A name without a slash is kept whole, since
    // npos + 1 wraps to 0.
    const std::string file = name.substr(name.rfind('/') + 1);
    const std::string stem = file.substr(0, file.find('.'));
    // The other stems under word/ equal the last word of their relationship type; "header1"
    // carries a number that the type lacks. A "header2" would need its own case here.
    return stem == "header1" ? "header" : stem;
}

ooxml::OoxmlDocumentSPtr openDocx(const std::string& path) {
    return boost::make_shared<docx::DocxDocument>(primitive::LocalPathFactory::create(path));
}

PackageFiles docxFiles(std::size_t index, const std::string& document) {
    // An index past the table throws here, before anything is built.
    const std::vector<Entry>& entries = templates().at(index);
    // The Types element stays open, as do the two Relationships elements below: the loop adds to
    // them and the end tags come last.
    std::string types = std::string(theHeader) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                        "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/word/document.xml\" ContentType=\"" FUZZ_WML "document.main+xml\"/>";
    // rId1 is taken by the main document, so the loop gives the core properties rId2.
    std::string packageRels = std::string(theHeader) +
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\"" FUZZ_REL "officeDocument\" Target=\"word/document.xml\"/>";
    std::string documentRels = std::string(theHeader) +
                               "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    // The main document goes in as given, without theHeader, so fuzzed bytes arrive unchanged.
    PackageFiles files = {{"/word/document.xml", document}};
    // Counts only the main document's relationships. Ids have to be unique within one
    // relationships file, so rId1 may stand in the package's file too. The full template runs from
    // rId1 for the styles to rId6 for the header.
    int id = 1;
    for (const Entry& entry : entries) {
        const std::string name = entry.name;
        types += "<Override PartName=\"/" + name + "\" ContentType=\"" + entry.contentType + "\"/>";
        // Parts under word/ hang on the main document, and their targets are relative to its
        // folder: "word/styles.xml" becomes "styles.xml". Other entries hang on the package with
        // their full name. Those get a fixed type and a fixed id, so a template has room for one
        // of them, the core properties.
        if (name.compare(0, 5, "word/") == 0)
            documentRels += "<Relationship Id=\"rId" + std::to_string(id++) + "\" Type=\"" FUZZ_REL +
                            relationshipType(name) + "\" Target=\"" + name.substr(5) + "\"/>";
        else
            packageRels += "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/"
                           "relationships/metadata/core-properties\" Target=\"" + name + "\"/>";
        files.emplace_back("/" + name, theHeader + std::string(entry.bytes));
    }
    files.emplace_back("/[Content_Types].xml", types + "</Types>");
    files.emplace_back("/_rels/.rels", packageRels + "</Relationships>");
    // The bare template has nothing to link from its main document, so it goes without this file.
    if (!entries.empty())
        files.emplace_back("/word/_rels/document.xml.rels", documentRels + "</Relationships>");
    return files;
}

} // namespace

const PackageFormat& docxFormat() {
    // One object for the whole process: templateFiles() uses its address as part of the key of its
    // cache.
    static const PackageFormat theFormat = {"docx", &openDocx, templates().size(), &docxFiles};
    return theFormat;
}

} // namespace fuzz
