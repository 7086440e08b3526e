/*
 * Runs the converter on small packages built in memory, written to a temporary folder and read
 * back from disk, and compares the whole text rather than fragments, so a stray newline fails a
 * test. The fixture class owns the folder and offers two ways in: one returns the error code for
 * the failure tests, the other expects success and returns the text. The parser library has to be
 * up before any conversion, which a global test environment sees to.
 */
#include "docx-plain/convertor.h"
#include "docx-plain/plain_handler.h"
#include "docx-plain/tests/package_fixture.h"

#include "core/error/qverror.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>

namespace docx {
namespace convertor_test {

using namespace test;

// Registered during static initialisation, before the tests run. The test framework takes
// ownership of the environment, so it is not deleted here.
[[maybe_unused]] ::testing::Environment* const gConvertorSax = ::testing::AddGlobalTestEnvironment(new SaxEnvironment);

// Expected markers come from the handler's own function, so these tests check where a marker
// stands and what it says, not its layout. "header begin" has 12 bytes; with four spaces that
// makes 16, which leaves 32 '=' on each side of the 80-byte line.
std::string lineMarker(const std::string& text) { return PlainHandler::line(text); }

class ConvertorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each '%' becomes a random hexadecimal digit, so test programs running at the same time
        // do not share a folder.
        dir_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("dovetel-conv-%%%%-%%%%");
        boost::filesystem::create_directories(dir_);
    }
    // Runs after a failed assertion as well, so no folder stays behind.
    void TearDown() override { boost::filesystem::remove_all(dir_); }

    // Converts a package of the parts; the code, and the text when it succeeded.
    qv::ECode convert(const Parts& parts, std::string& text) {
        // The rows of a table test all use this one path, one after the other. The test of the
        // error message rebuilds the same name, so the two must change together.
        const std::string path = (dir_ / "in.docx").string();
        // ASSERT_TRUE would not compile here, since it returns without a value; after a failed
        // write the conversion still runs.
        EXPECT_TRUE(writePackage(path, parts));
        Convertor convertor;
        return convertor.convert(primitive::LocalPathFactory::create(path), text);
    }

    // For conversions that must succeed. A failure is recorded but does not stop the test, so the
    // comparison in the caller usually fails as well.
    std::string rendering(const Parts& parts) {
        std::string text;
        EXPECT_EQ(qv::ok, convert(parts, text));
        qv::ignoreError();
        return text;
    }

    boost::filesystem::path dir_;
};

// Built from character constants of the fixture header, so it does not depend on the
// initialisation order of other source files.
const std::string theBody = document(paragraph("Body"));

TEST_F(ConvertorTest, BodyAloneHasNoMarkers) {
    // Here the fixture supplies a relationships part without entries; the empty text in the second
    // package leaves that part out altogether.
    EXPECT_EQ("Body" + P + "\n", rendering({{"/word/document.xml", theBody}}));
    // A main document without relationships has no other parts.
    EXPECT_EQ("Body" + P + "\n",
              rendering({{"/word/document.xml", theBody}, {"/word/_rels/document.xml.rels", ""}}));
}

// Headers first, then body, comments, footnotes, endnotes and footers,
// whatever the order of the relationships.
TEST_F(ConvertorTest, BlocksComeInTheirFixedOrder) {
    // The ids run against the expected order: the footer is first and the header fourth.
    // styles.xml is named but not in the archive, so the test also shows that a relationship of a
    // type that is not rendered is never followed.
    const std::string text = rendering({
        {"/word/document.xml", theBody},
        {"/word/_rels/document.xml.rels",
         relationships({{"rId1", "footer", "footer1.xml"},
                        {"rId2", "endnotes", "endnotes.xml"},
                        {"rId3", "footnotes", "footnotes.xml"},
                        {"rId4", "header", "header1.xml"},
                        {"rId5", "comments", "comments.xml"},
                        {"rId6", "styles", "styles.xml"}})},
        {"/word/footer1.xml", partXml("ftr", paragraph("Foot"))},
        {"/word/header1.xml", partXml("hdr", paragraph("Head"))},
        {"/word/footnotes.xml", partXml("footnotes", "<w:footnote w:id=\"1\">" + paragraph("FN") + "</w:footnote>")},
        {"/word/endnotes.xml", partXml("endnotes", "<w:endnote w:id=\"1\">" + paragraph("EN") + "</w:endnote>")},
        {"/word/comments.xml", partXml("comments", "<w:comment w:id=\"0\">" + paragraph("CM") + "</w:comment>")},
    });
    // The literals are split after \xA1 and \xA0 because F and E are hexadecimal digits: "\xA1FN"
    // would be read as the escape \xA1F followed by N. A space follows the mark of a comment but
    // not that of a note. The footer's end marker has an empty line before it, the header's has
    // none.
    EXPECT_EQ(lineMarker("header begin") + "\nHead" + P + "\n" + lineMarker("header end") + "\n\n" + "Body" + P + "\n" +
                  "\n\n" + lineMarker("comments begin") + "\n\n\xE2\x92\x9E CM" + P + "\n\n" + lineMarker("comments end") +
                  "\n\n" + lineMarker("footnotes begin") + "\n\n\xE2\x92\xA1" "FN" + P + "\n\n" +
                  lineMarker("footnotes end") + "\n\n" + lineMarker("endnotes begin") + "\n\n\xE2\x92\xA0" "EN" + P +
                  "\n\n" + lineMarker("endnotes end") + "\n\n" + lineMarker("footer begin") + "\nFoot" + P + "\n\n" +
                  lineMarker("footer end") + "\n",
              text);
}

TEST_F(ConvertorTest, HeadersAndFootersInRelationshipOrder) {
    struct Row {
        const char* name;
        std::vector<std::vector<std::string> > relations;
        // The header block up to its end marker; the two newlines before the body are added in the
        // comparison.
        std::string expectedHeaders;
    };
    // The paragraph before it has already ended its line, so the leading newline gives an empty
    // line above the marker.
    const std::string next = "\n" + lineMarker("next header") + "\n";
    // In the first row a plain string comparison would put "rId12" before "rId3", yet rId3 comes
    // first, so the number counts. The third row lists R5f3a first but expects R0b1c first, so the
    // listing order does not decide. The path "../word/./sub/../header2.xml", taken from /word/,
    // goes up to the root, back into word, in and out of sub, and ends at /word/header2.xml.
    // Markers say "header" for a single rendered header and "headers" for more; a part named three
    // times counts three times.
    const Row rows[] = {
        {"rId12 after rId3",
         {{"rId12", "header", "header2.xml"}, {"rId3", "header", "header1.xml"}},
         lineMarker("headers begin") + "\nH1" + P + "\n" + next + "H2" + P + "\n" + lineMarker("headers end")},
        {"an empty header is not counted",
         {{"rId1", "header", "header1.xml"}, {"rId2", "header", "empty.xml"}},
         lineMarker("header begin") + "\nH1" + P + "\n" + lineMarker("header end")},
        {"ids of any form, none lost",
         {{"R5f3a", "header", "header2.xml"}, {"R0b1c", "header", "header1.xml"}},
         lineMarker("headers begin") + "\nH1" + P + "\n" + next + "H2" + P + "\n" + lineMarker("headers end")},
        {"absolute and relative targets",
         {{"rId1", "header", "/word/header1.xml"}, {"rId2", "header", "../word/./sub/../header2.xml"}},
         lineMarker("headers begin") + "\nH1" + P + "\n" + next + "H2" + P + "\n" + lineMarker("headers end")},
        {"external targets are skipped",
         {{"rId1", "header", "header1.xml"}, {"rId2", "header", "!http://example.com/h.xml"}},
         lineMarker("header begin") + "\nH1" + P + "\n" + lineMarker("header end")},
        {"one part named by several relationships",
         {{"rId1", "header", "header1.xml"}, {"rId2", "header", "/word/header1.xml"}, {"rId3", "header", "header1.xml"}},
         lineMarker("headers begin") + "\nH1" + P + "\n" + next + "H1" + P + "\n" + next + "H1" + P + "\n" +
             lineMarker("headers end")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row gets all the header parts, so one that no relationship names must stay out of
        // the text, as header2.xml does in the external row.
        const std::string text = rendering({
            {"/word/document.xml", theBody},
            {"/word/_rels/document.xml.rels", relationships(row.relations)},
            {"/word/header1.xml", partXml("hdr", paragraph("H1"))},
            {"/word/header2.xml", partXml("hdr", paragraph("H2"))},
            {"/word/empty.xml", partXml("hdr", "<w:p/>")},
        });
        EXPECT_EQ(row.expectedHeaders + "\n\nBody" + P + "\n", text);
    }
}

// The ids -1 and 0 both lie below 1, so neither note is written, and with no note left the begin
// and end markers and their empty lines go too.
TEST_F(ConvertorTest, FootnotesOfSeparatorsOnlyWriteNoBlock) {
    EXPECT_EQ("Body" + P + "\n",
              rendering({{"/word/document.xml", theBody},
                         {"/word/_rels/document.xml.rels", relationships({{"rId1", "footnotes", "footnotes.xml"}})},
                         {"/word/footnotes.xml",
                          partXml("footnotes", "<w:footnote w:type=\"separator\" w:id=\"-1\">" + paragraph("s") +
                                                   "</w:footnote><w:footnote w:id=\"0\">" + paragraph("c") +
                                                   "</w:footnote>")}}));
}

// A part named both as a header and as notes renders as each: as a header
// it has no header content and is dropped, as notes it gives its notes.
TEST_F(ConvertorTest, APartNamedAsHeaderAndAsNotesRendersAsEach) {
    // The block brings its own two newlines, which follow the newline that ends the body.
    const std::string notes = "\n\n" + lineMarker("footnotes begin") + "\n\n\xE2\x92\xA1N" + P + "\n\n" +
                              lineMarker("footnotes end");
    // Both orders are tried because a single result kept per part name would serve whichever use
    // came first and spoil the other.
    const std::vector<std::vector<std::string> > orders[] = {
        {{"rId1", "header", "notes.xml"}, {"rId2", "footnotes", "notes.xml"}},
        {{"rId1", "footnotes", "notes.xml"}, {"rId2", "header", "notes.xml"}},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order[0][1] + " first");
        EXPECT_EQ("Body" + P + "\n" + notes,
                  rendering({{"/word/document.xml", theBody},
                             {"/word/_rels/document.xml.rels", relationships(order)},
                             {"/word/notes.xml",
                              partXml("footnotes", "<w:footnote w:id=\"1\">" + paragraph("N") + "</w:footnote>")}}));
    }
}

// Each part's hyperlinks are looked up in its own relationships.
TEST_F(ConvertorTest, HyperlinksUseTheirPartsRelationships) {
    // The same markup, with the same id rId2, goes into the body and the header. Only the
    // relationships differ, so one table shared by both parts would show the same address twice.
    const std::string link = "<w:p><w:hyperlink r:id=\"rId2\"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>";
    const std::string text = rendering({
        {"/word/document.xml", document(link)},
        {"/word/_rels/document.xml.rels",
         relationships({{"rId1", "header", "header1.xml"}, {"rId2", "hyperlink", "!http://body/"}})},
        {"/word/header1.xml", partXml("hdr", link)},
        {"/word/_rels/header1.xml.rels", relationships({{"rId2", "hyperlink", "!http://header/"}})},
    });
    EXPECT_EQ(lineMarker("header begin") + "\n<http://header/> x" + P + "\n" + lineMarker("header end") + "\n\n<http://body/> x" + P +
                  "\n",
              text);
}

const std::string theWordMain = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// A content types part giving the part its type.
std::string contentTypes(const std::string& part, const std::string& type) {
    // Given under the content types name, this replaces the fixture's default part. Only the named
    // part gets a type of its own; other .xml parts fall back to application/xml.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"xml\" "
           "ContentType=\"application/xml\"/><Override PartName=\"" +
           part + "\" ContentType=\"" + type + "\"/></Types>";
}

// The main document is the one the package relationships name.
TEST_F(ConvertorTest, MainDocumentFromThePackageRelationships) {
    // The empty last entry drops the relationships the fixture would add for /word/document.xml, a
    // part this package does not have.
    EXPECT_EQ("Main" + P + "\n",
              rendering({{"/[Content_Types].xml", contentTypes("/doc/main.xml", theWordMain)},
                         {"/_rels/.rels", relationships({{"rId1", "officeDocument", "/doc/main.xml"}})},
                         {"/doc/main.xml", document(paragraph("Main"))},
                         {"/word/_rels/document.xml.rels", ""}}));
    // Without package relationships, the usual place.
    EXPECT_EQ("Body" + P + "\n", rendering({{"/_rels/.rels", ""}, {"/word/document.xml", theBody}}));
}

// A main part whose content type is a word-processing main document is
// rendered, whatever its name; the usual name needs no type.
TEST_F(ConvertorTest, WordprocessingMainPartsByContentType) {
    struct Row {
        const char* name;
        Parts parts;
    };
    // These rows hold the content types alone; the loop adds the body. Part names in a package are
    // compared without regard to case, so an override for /WORD/Document.xml applies to
    // /word/document.xml. The empty text in the last row leaves the content types out, and the
    // usual name is then enough.
    const Row rows[] = {
        {"macro-enabled document, type in other case",
         {{"/[Content_Types].xml",
           contentTypes("/word/document.xml", "application/vnd.ms-word.document.macroEnabled.main+xml")}}},
        {"template", {{"/[Content_Types].xml", contentTypes("/word/document.xml",
                                                             "application/vnd.openxmlformats-officedocument."
                                                             "wordprocessingml.template.main+xml")}}},
        {"part name in other case", {{"/[Content_Types].xml", contentTypes("/WORD/Document.xml", theWordMain)}}},
        {"no content types part", {{"/[Content_Types].xml", ""}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Parts parts = row.parts;
        parts.push_back({"/word/document.xml", theBody});
        EXPECT_EQ("Body" + P + "\n", rendering(parts));
    }
}

// A presentation, a workbook or an archive without a main part is no
// word-processing document: qv::invalidDataFormat with a message naming the file, whatever
// its other parts hold.
TEST_F(ConvertorTest, OtherPackagesAreNoWordprocessingDocuments) {
    const std::string presentation =
        "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
    struct Row {
        const char* name;
        Parts parts;
        // The name expected in the message, in absolute form: the target "ppt/presentation.xml" is
        // reported as "/ppt/presentation.xml".
        const char* mainPart;
    };
    // The first row also holds a good /word/document.xml, which must not be used in place of the
    // part the package names. In the fourth row doc/main.xml has only the fixture's default
    // application/xml, which is not enough for an unusual name. The last row names no main part at
    // all, so the message gives the usual place that was tried.
    const Row rows[] = {
        {"presentation",
         {{"/[Content_Types].xml", contentTypes("/ppt/presentation.xml", presentation)},
          {"/_rels/.rels", relationships({{"rId1", "officeDocument", "ppt/presentation.xml"}})},
          {"/ppt/presentation.xml", "<p:presentation xmlns:p=\"urn:p\"/>"},
          {"/word/document.xml", theBody}},
         "/ppt/presentation.xml"},
        {"workbook",
         {{"/[Content_Types].xml",
           contentTypes("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml")},
          {"/_rels/.rels", relationships({{"rId1", "officeDocument", "xl/workbook.xml"}})},
          {"/xl/workbook.xml", "<workbook/>"}},
         "/xl/workbook.xml"},
        {"the usual name with another type",
         {{"/[Content_Types].xml", contentTypes("/word/document.xml", presentation)}, {"/word/document.xml", theBody}},
         "/word/document.xml"},
        {"another name without a type",
         {{"/_rels/.rels", relationships({{"rId1", "officeDocument", "doc/main.xml"}})},
          {"/doc/main.xml", theBody}},
         "/doc/main.xml"},
        {"no main part", {{"/_rels/.rels", ""}, {"/word/_rels/document.xml.rels", ""}}, "/word/document.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A marker value: a failed conversion must leave the caller's text as it was.
        std::string text = "unchanged";
        qv::resetError();
        EXPECT_EQ(qv::invalidDataFormat, convert(row.parts, text));
        EXPECT_EQ("unchanged", text);
        const qv::ErrorSPtr report = qv::handleError();
        // The report is dereferenced below, so a null one has to end the test here.
        ASSERT_TRUE(report);
        EXPECT_EQ(qv::invalidDataFormat, report->code());
        EXPECT_EQ(qv::withDetails("The file is not a word-processing document",
                                  {{"filename", (dir_ / "in.docx").string()}, {"main part", row.mainPart}}),
                  report->messageStack());
    }
}

TEST_F(ConvertorTest, Failures) {
    struct Row {
        const char* name;
        Parts parts;
        qv::ECode code;
    };
    // A part that is named but absent gives invalidDataFormat, while broken XML gives unexpected,
    // whichever part it is in. The cut at 150 bytes falls inside the root's start tag, two
    // characters into the second namespace address, so the parser never sees a complete element.
    const Row rows[] = {
        {"a header that is not in the archive",
         {{"/word/document.xml", theBody},
          {"/word/_rels/document.xml.rels", relationships({{"rId1", "header", "header9.xml"}})}},
         qv::invalidDataFormat},
        {"relationships that are not well formed",
         {{"/word/document.xml", theBody}, {"/word/_rels/document.xml.rels", "<Relationships><Relationship"}},
         qv::unexpected},
        {"a main document that is not well formed", {{"/word/document.xml", theBody.substr(0, 150)}},
         qv::unexpected},
        {"a footnotes part that is not well formed",
         {{"/word/document.xml", theBody},
          {"/word/_rels/document.xml.rels", relationships({{"rId1", "footnotes", "footnotes.xml"}})},
          {"/word/footnotes.xml", "<w:footnotes>"}},
         qv::unexpected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = "unchanged";
        qv::resetError();
        EXPECT_EQ(row.code, convert(row.parts, text));
        EXPECT_EQ("unchanged", text);
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(row.code, report->code());
        // The code alone does not show where the error came from; the recorded locations must
        // include a convert function.
        EXPECT_NE(std::string::npos, report->locationStack().find("convert("));
    }
}

TEST_F(ConvertorTest, FilesThatAreNoPackage) {
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is opened for conversion.
    std::ofstream((dir_ / "text.docx").string()) << "not a zip archive";
    // A missing file, a file that is no archive and a folder all give inaccessible;
    // invalidDataFormat is for archives that open but hold no word-processing document.
    const std::string paths[] = {(dir_ / "missing.docx").string(), (dir_ / "text.docx").string(), dir_.string()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Convertor convertor;
        std::string text;
        // Calls the converter directly, because the fixture's convert would first write a valid
        // package.
        EXPECT_EQ(qv::inaccessible, convertor.convert(primitive::LocalPathFactory::create(path), text));
        qv::ignoreError();
    }
}

} // namespace
} // namespace docx
