/*
 * Builds small presentation packages in memory around a given first slide and offers them through
 * a record of function pointers. A template list, made once on first use, holds the parts other
 * than slide 1 as entries of name, content type, XML body and relationships. To make a package,
 * the code puts slide 1 first, then walks the entries of the chosen template, writing each part
 * and its relationships part and gathering content types on the way. The content types and the
 * package relationships depend on that walk, so they come last.
 */
#include "fuzz/pptx_package.h"

#include "pptx/pptx_document.h"

#include <boost/make_shared.hpp>

namespace fuzz {

namespace {

#define FUZZ_P "http://schemas.openxmlformats.org/presentationml/2006/main"
#define FUZZ_A "http://schemas.openxmlformats.org/drawingml/2006/main"
#define FUZZ_R "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
#define FUZZ_PML "application/vnd.openxmlformats-officedocument.presentationml."
// Starts with a space so that it can follow an element name directly. Being literals, these macros
// join with their neighbours at compile time, before any std::string is involved.
#define FUZZ_NAMESPACES " xmlns:a=\"" FUZZ_A "\" xmlns:p=\"" FUZZ_P "\" xmlns:r=\"" FUZZ_R "\""

const char theHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Holds bare pointers, so the strings must outlive the template list; string literals do.
struct Relationship {
    const char* id;
    // For example, "slide" is written out as FUZZ_R "/slide", while a text starting with "http:"
    // is written unchanged.
    const char* type; // a full URI, or the name after the relationships namespace
    // Relative to the folder of the part that owns the relationship, hence the "../" in the parts
    // below ppt/slides and its sibling folders.
    const char* target;
};

// One part of a template. The name has no leading slash; pptxFiles adds it for the archive and for
// the content types.
struct Entry {
    const char* name;
    const char* contentType; // Override in the content types
    // Starts at the root element: pptxFiles puts the XML declaration in front.
    std::string bytes;
    // When empty, no relationships part is written for this entry.
    std::vector<Relationship> relationships;
};

// One shape with one run of text, the body that slides, notes, masters and layouts share here. The
// root "sld" gives "<p:sld ...>" to "</p:sld>". The text goes in unescaped, so it must hold no
// markup characters.
std::string slideXml(const char* root, const char* text) {
    return std::string("<p:") + root + FUZZ_NAMESPACES "><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:rPr "
           "lang=\"en-US\"/><a:t>" + text + "</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:" +
           root + ">";
}

// The parts a presentation needs besides its slides; slideIds lists the
// slides, extensions ends the presentation part.
std::vector<Entry> frame(const std::string& slideIds, const std::string& extensions,
                         std::vector<Relationship> relationships) {
    std::string master = slideXml("sldMaster", "master");
    // The layout list has to stand inside the root, after the slide content, so it goes in just
    // before the closing tag. Its rId1 is resolved by the master's own relationships below, not by
    // those of the presentation.
    master.insert(master.rfind("</p:sldMaster>"),
                  "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483701\" r:id=\"rId1\"/></p:sldLayoutIdLst>");
    // rId1 and rId2 are taken here, so callers number theirs from rId3 on; a repeated id would
    // make the references in the presentation part ambiguous.
    relationships.insert(relationships.begin(), {{"rId1", "slideMaster", "slideMasters/slideMaster1.xml"},
                                                 {"rId2", "theme", "theme/theme1.xml"}});
    // Every r:id within slideIds needs a relationship of the same id from the caller, as rId10 has
    // for slide 1.
    return {
        {"ppt/presentation.xml", FUZZ_PML "presentation.main+xml",
         "<p:presentation" FUZZ_NAMESPACES "><p:sldMasterIdLst><p:sldMasterId id=\"2147483700\" r:id=\"rId1\"/>"
         "</p:sldMasterIdLst><p:sldIdLst>" + slideIds + "</p:sldIdLst><p:sldSz cx=\"9144000\" cy=\"6858000\"/>"
         "<p:notesSz cx=\"6858000\" cy=\"9144000\"/>" + extensions + "</p:presentation>",
         relationships},
        {"ppt/theme/theme1.xml", "application/vnd.openxmlformats-officedocument.theme+xml",
         "<a:theme xmlns:a=\"" FUZZ_A "\" name=\"T\"/>", {}},
        {"ppt/slideMasters/slideMaster1.xml", FUZZ_PML "slideMaster+xml", master,
         {{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}, {"rId2", "theme", "../theme/theme1.xml"}}},
        {"ppt/slideLayouts/slideLayout1.xml", FUZZ_PML "slideLayout+xml", slideXml("sldLayout", "layout"),
         {{"rId1", "slideMaster", "../slideMasters/slideMaster1.xml"}}},
    };
}

// The parts of each template besides the first slide and the package
// entries.
const std::vector<std::vector<Entry>>& templates() {
    // Built on the first call and kept for the life of the process, so a template number gives the
    // same entries each time.
    static const std::vector<std::vector<Entry>> theTemplates = [] {
        // The least a presentation needs: one slide.
        std::vector<Entry> least = frame("<p:sldId id=\"256\" r:id=\"rId10\"/>", "",
                                         {{"rId10", "slide", "slides/slide1.xml"}});
        // A second slide with notes, comments, sections and the
        // presentation-level parts.
        std::vector<Entry> more = frame(
            "<p:sldId id=\"256\" r:id=\"rId10\"/><p:sldId id=\"257\" r:id=\"rId11\"/>",
            "<p:extLst><p:ext uri=\"{521415D9-36F7-43E2-AB2F-B90AF26B5E84}\"><p14:sectionLst xmlns:p14=\""
            "http://schemas.microsoft.com/office/powerpoint/2010/main\"><p14:section name=\"A\" id=\"{1}\">"
            "<p14:sldIdLst><p14:sldId id=\"256\"/></p14:sldIdLst></p14:section><p14:section name=\"B\" id=\"{2}\">"
            "<p14:sldIdLst><p14:sldId id=\"257\"/></p14:sldIdLst></p14:section></p14:sectionLst></p:ext></p:extLst>",
            {{"rId3", "presProps", "presProps.xml"},
             {"rId4", "tableStyles", "tableStyles.xml"},
             {"rId5", "viewProps", "viewProps.xml"},
             {"rId6", "commentAuthors", "commentAuthors.xml"},
             {"rId10", "slide", "slides/slide1.xml"},
             {"rId11", "slide", "slides/slide2.xml"}});
        // Slide 1 is named by the presentation's relationships but has no entry here, because
        // pptxFiles adds it with the caller's bytes.
        more.push_back({"ppt/slides/slide2.xml", FUZZ_PML "slide+xml", slideXml("sld", "two"),
                        {{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"},
                         {"rId2", "notesSlide", "../notesSlides/notesSlide1.xml"},
                         {"rId3", "comments", "../comments/comment1.xml"}}});
        // Points back to slide 2, which points here, so a reader following relationships meets a
        // cycle.
        more.push_back({"ppt/notesSlides/notesSlide1.xml", FUZZ_PML "notesSlide+xml", slideXml("notes", "notes"),
                        {{"rId1", "slide", "../slides/slide2.xml"}}});
        // Author 0 and index 1 match the id and lastIdx of the author in commentAuthors.xml;
        // change them together.
        more.push_back({"ppt/comments/comment1.xml", FUZZ_PML "comments+xml",
                        "<p:cmLst xmlns:p=\"" FUZZ_P "\"><p:cm authorId=\"0\" dt=\"2020-01-01T00:00:00.000\" "
                        "idx=\"1\"><p:pos x=\"10\" y=\"10\"/><p:text>look</p:text></p:cm></p:cmLst>",
                        {}});
        more.push_back({"ppt/commentAuthors.xml", FUZZ_PML "commentAuthors+xml",
                        "<p:cmAuthorLst xmlns:p=\"" FUZZ_P "\"><p:cmAuthor id=\"0\" name=\"Ann\" initials=\"A\" "
                        "lastIdx=\"1\" clrIdx=\"0\"/></p:cmAuthorLst>",
                        {}});
        more.push_back({"ppt/presProps.xml", FUZZ_PML "presProps+xml",
                        "<p:presentationPr" FUZZ_NAMESPACES "><p:showPr showNarration=\"1\"/></p:presentationPr>", {}});
        more.push_back({"ppt/tableStyles.xml", FUZZ_PML "tableStyles+xml",
                        "<a:tblStyleLst xmlns:a=\"" FUZZ_A "\" def=\"{5C22544A-7EE6-4342-B048-85BDC9FD1C3A}\"/>", {}});
        more.push_back({"ppt/viewProps.xml", FUZZ_PML "viewProps+xml",
                        "<p:viewPr" FUZZ_NAMESPACES "><p:gridSpacing cx=\"72008\" cy=\"72008\"/></p:viewPr>", {}});
        // Belongs to the package rather than to the presentation, so frame gets no relationship
        // for it; pptxFiles recognises the entry by its name.
        more.push_back({"docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml",
                        "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                        "core-properties\" xmlns:dcterms=\"http://purl.org/dc/terms/\" xmlns:xsi=\"http://www.w3.org/"
                        "2001/XMLSchema-instance\"><cp:lastModifiedBy>Ann</cp:lastModifiedBy><dcterms:modified "
                        "xsi:type=\"dcterms:W3CDTF\">2021-02-03T04:05:06Z</dcterms:modified></cp:coreProperties>",
                        {}});
        // The position is the template number: 0 is the least package, 1 the fuller one.
        return std::vector<std::vector<Entry>>{least, more};
    }();
    return theTemplates;
}

std::string relationshipsXml(const std::vector<Relationship>& relationships) {
    std::string xml = std::string(theHeader) +
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const Relationship& relationship : relationships) {
        const std::string type = relationship.type;
        // Compares at most the first five characters, so a shorter name is simply unequal and gets
        // the namespace prefix.
        xml += std::string("<Relationship Id=\"") + relationship.id + "\" Type=\"" +
               (type.compare(0, 5, "http:") == 0 ? type : FUZZ_R "/" + type) + "\" Target=\"" + relationship.target +
               "\"/>";
    }
    return xml + "</Relationships>";
}

// "ppt/slides/slide1.xml" gives "ppt/slides/_rels/slide1.xml.rels".
std::string relationshipsPath(const std::string& name) {
    // Without a slash, npos + 1 wraps to 0: the folder is empty and the whole name is kept, giving
    // "/_rels/name.rels".
    const std::size_t slash = name.rfind('/');
    return "/" + name.substr(0, slash + 1) + "_rels/" + name.substr(slash + 1) + ".rels";
}

ooxml::OoxmlDocumentSPtr openPptx(const std::string& path) {
    return boost::make_shared<pptx::PptxDocument>(primitive::LocalPathFactory::create(path));
}

// The slide goes in as given, without the XML declaration the other parts get, so the caller's
// bytes must be the complete part. An index past the last template throws std::out_of_range from
// at().
PackageFiles pptxFiles(std::size_t index, const std::string& slide) {
    // The override for slide 1 is written here because the loop below sees only template entries.
    // Relationships parts need no override; the "rels" default covers them.
    std::string types = std::string(theHeader) +
                        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package."
                        "relationships+xml\"/><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                        "<Override PartName=\"/ppt/slides/slide1.xml\" ContentType=\"" FUZZ_PML "slide+xml\"/>";
    std::vector<Relationship> packageRelationships = {{"rId1", "officeDocument", "ppt/presentation.xml"}};
    // The fuzzed part must stay first, as PackageFormat promises. Its one relationship is fixed,
    // to the layout that frame puts into every template.
    PackageFiles files = {
        {"/ppt/slides/slide1.xml", slide},
        {"/ppt/slides/_rels/slide1.xml.rels", relationshipsXml({{"rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"}})},
    };
    for (const Entry& entry : templates().at(index)) {
        const std::string name = entry.name;
        types += "<Override PartName=\"/" + name + "\" ContentType=\"" + entry.contentType + "\"/>";
        files.emplace_back("/" + name, theHeader + entry.bytes);
        if (!entry.relationships.empty())
            files.emplace_back(relationshipsPath(name), relationshipsXml(entry.relationships));
        // The fixed id rId2 is free because the list starts with rId1 alone and a template has at
        // most one such entry.
        if (name == "docProps/core.xml")
            packageRelationships.push_back({"rId2",
                                            "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                                            "core-properties",
                                            "docProps/core.xml"});
    }
    files.emplace_back("/[Content_Types].xml", types + "</Types>");
    files.emplace_back("/_rels/.rels", relationshipsXml(packageRelationships));
    return files;
}

} // namespace

const PackageFormat& pptxFormat() {
    // Taking the count from the list itself keeps every index below templateCount valid for
    // pptxFiles; it also builds the templates on the first call.
    static const PackageFormat theFormat = {"pptx", &openPptx, templates().size(), &pptxFiles};
    return theFormat;
}

} // namespace fuzz
