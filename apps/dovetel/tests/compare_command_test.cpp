/*
 * Tests compare mode from the outside: packages are written to a fresh working folder, two of them
 * are compared, and the exit status, the messages, the report text and the folder's listing are
 * checked. Most tests start the built program as a child process through run(). Two call
 * CompareApp::compare in the test's own process instead, because they change state that a child
 * would not see: the diff's coordinate limit and the failing write. Those two initialize
 * docx::SaxLibrary first. The listing leaves out the logs folder, so a stray file shows up as an
 * extra name.
 */
#include "apps/dovetel/compare_app.h"
#include "core/error/qverror.h"
#include "core/primitive/tests/corpus_folder.h"
#include "core/xml/xml_doc.h"
#include "docx-plain/sax_library.h"
#include "apps/dovetel/tests/program_test.h"
#include "core/primitive/tests/failing_write.h"
#include "docx-plain/plain_handler.h"
#include "docx-plain/tests/package_fixture.h"
#include "orvek/algorithm/dtl_ex/dtl_ex.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

namespace fs = boost::filesystem;
using namespace docx::test;
using dovetel_test::RunLimits;
using dovetel_test::RunResult;
using dovetel_test::addressSpaceLimitsWork;
using dovetel_test::readFile;

namespace compare_command_test {

// These pieces build the expected report of docx-vessa-1.0: an opening from div(), then one row
// per paragraph, then theDivEnd, which closes the group with an empty line. The percent sign is
// the place for the group's class.
const std::string theHtmlDiv = "<div class=\"%\">\n  <table>\n    <tbody>\n";
const std::string theDivEnd = "    </tbody>\n  </table>\n</div>\n\n";
const std::string theRow = "      <tr class=\"inline\" style=\"display: table-row;\">\n        <td class=\"line\">";
const std::string theRowEnd = "</td>\n      </tr>\n";

// Works on a copy, since replace changes the string in place and the template is shared by the
// tests. The template must keep its percent sign: without it find would return npos and replace
// would throw.
std::string div(const std::string& divClass) {
    std::string text = theHtmlDiv;
    return text.replace(text.find('%'), 1, divClass);
}

}

// Runs the program in a fresh working folder holding the test's packages.
class CompareAppTest : public dovetel_test::ProgramTest {
protected:
    // A package whose body is the paragraphs, each a run of text.
    void writeDocument(const std::string& name, const std::vector<std::string>& paragraphs) {
        // The texts go into the XML as they are, so a caller writes markup characters already
        // escaped. IdenticalDocumentsAreAllSame passes an escaped ampersand and gets a plain one
        // back in the plain report.
        std::string body;
        for (const auto& text : paragraphs)
            body += paragraph(text);
        // ASSERT_TRUE leaves only this helper, which is why it returns void. The calling test goes
        // on with the failure recorded, so later errors about a missing package may be mere
        // consequences.
        ASSERT_TRUE(writePackage((dir / name).string(), {{"/word/document.xml", document(body)}}));
    }

    // The names are joined with spaces and without quotes, so they must hold no space. Plain file
    // names are found because the program runs in the working folder, and the report always goes
    // to result.txt there.
    RunResult compare(const std::string& protocol, const std::string& first, const std::string& second) {
        return run("-c -p " + protocol + " -1 " + first + " -2 " + second + " -r result.txt");
    }

    // No child process changes to the working folder here, so the callers pass full paths built
    // from dir. The outcome is an error code, not an exit status, and a failure's report is left
    // for the caller to handle.
    static qv::ECode compareInProcess(const std::string& protocol, const std::string& leg1, const std::string& leg2,
                                      const std::string& result) {
        return CompareApp::compare(protocol, leg1, leg2, result);
    }

};

namespace compare_command_test {

// A reworded paragraph is one changed line with its pieces.
TEST_F(CompareAppTest, RewordedParagraphInBothReports) {
    writeDocument("a.docx", {"The cat sat"});
    writeDocument("b.docx", {"The dog sat"});
    RunResult r = compare("docx-plain-1.0", "a.docx", "b.docx");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.out);
    // C marks a changed group, and inside the line an equals sign opens a common piece, a minus a
    // deleted one and a plus an inserted one. "The cat sat" against "The dog sat" gives "The "
    // kept, "cat" deleted, "dog" inserted and " sat" kept.
    EXPECT_EQ("C:=The -cat+dog= sat" + P + "\n", readFile(dir / "result.txt"));

    // The second run writes over the first report, so the check below also shows that an existing
    // result file is replaced.
    r = compare("docx-vessa-1.0", "a.docx", "b.docx");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(div("diff text change") + theRow +
                  "<span class=\"same\">The </span><span class=\"delete\">cat</span><span class=\"insert\">dog</span>"
                  "<span class=\"same\"> sat" + P + "</span>" + theRowEnd + theDivEnd,
              readFile(dir / "result.txt"));
    // The listing has the names in alphabetical order with a space after each, the last included.
    // An exact match therefore proves that neither run left a temporary file.
    EXPECT_EQ("a.docx b.docx result.txt ", listing());
}

// A change too large to show piece by piece: a deleted and an inserted paragraph.
TEST_F(CompareAppTest, LargeChangeIsWholeParagraphs) {
    // The texts have eleven letters each and share none, so there is no common piece to keep. The
    // plain report then has a deleted group, marked with a less-than sign, and an inserted group,
    // marked with a greater-than sign.
    writeDocument("a.docx", {"abcdefghijk"});
    writeDocument("b.docx", {"lmnopqrstuv"});
    RunResult r = compare("docx-plain-1.0", "a.docx", "b.docx");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("<:abcdefghijk" + P + "\n>:lmnopqrstuv" + P + "\n", readFile(dir / "result.txt"));
}

// Identical documents: only unchanged lines, one group.
TEST_F(CompareAppTest, IdenticalDocumentsAreAllSame) {
    writeDocument("a.docx", {"One", "Two &amp; three"});
    RunResult r = compare("docx-plain-1.0", "a.docx", "a.docx");
    EXPECT_EQ(0, r.status) << r.err;
    // The S stands once, before the first line of the group, and is not repeated for the second
    // paragraph.
    EXPECT_EQ("S:One" + P + "\nTwo & three" + P + "\n", readFile(dir / "result.txt"));
    r = compare("docx-vessa-1.0", "a.docx", "a.docx");
    EXPECT_EQ(0, r.status) << r.err;
    // Both rows stand in one div. The ampersand, plain in the other report, has to be escaped
    // again here because this report is HTML.
    EXPECT_EQ(div("diff text same") + theRow + "One" + P + theRowEnd + theRow + "Two &amp; three" + P + theRowEnd +
                  theDivEnd,
              readFile(dir / "result.txt"));
}

// The rendering as the report shows it: headers first, tables between
// marker lines, page numbers as {PAGE}, deleted text left out.
TEST_F(CompareAppTest, RenderingOfARichDocument) {
    // A page number field as a word processor stores it: begin, the instruction, separate, the
    // result from the last layout, end. The stored result is 2, and the report must show the
    // field's name in its place, since a page number would differ between layouts.
    const std::string page =
        "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
        "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r><w:r><w:fldChar "
        "w:fldCharType=\"separate\"/></w:r><w:r><w:t>2</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    const std::string body = paragraph("Intro") +
                             "<w:tbl><w:tr><w:tc>" + paragraph("a") + "</w:tc><w:tc>" + paragraph("b") +
                             "</w:tc></w:tr></w:tbl>"
                             "<w:p><w:r><w:t>kept</w:t></w:r><w:del><w:r><w:delText>gone</w:delText></w:r></w:del></w:p>";
    // The footer's relationship is listed before the header's on purpose. The report must still
    // put the header before the body and the footer after it, so the order cannot come from this
    // list.
    ASSERT_TRUE(writePackage(
        (dir / "a.docx").string(),
        {{"/word/document.xml", document(body)},
         {"/word/_rels/document.xml.rels",
          relationships({{"rId9", "footer", "footer1.xml"}, {"rId2", "header", "header1.xml"}})},
         {"/word/header1.xml", partXml("hdr", paragraph("Head"))},
         {"/word/footer1.xml", partXml("ftr", page)}}));
    RunResult r = compare("docx-plain-1.0", "a.docx", "a.docx");
    EXPECT_EQ(0, r.status) << r.err;
    // Builds a marker line of 80 characters: the text, two spaces on either side, and 76 minus its
    // length in equals signs. "table begin" has 11 characters, so d is 65, with 32 signs on the
    // left and the odd one making 33 on the right. A text longer than 76 would wrap the unsigned
    // subtraction.
    auto line = [](const std::string& text) {
        const std::size_t d = 76 - text.size();
        return std::string(d / 2, '=') + "  " + text + "  " + std::string(d - d / 2, '=') + "\n";
    };
    EXPECT_EQ("S:" + line("header begin") + "Head" + P + "\n" + line("header end") + "Intro" + P + "\n" +
                  line("table begin") + "a | b\n" + line("table end") + "kept" + P + "\n" + line("footer begin") +
                  "Page {PAGE}" + P + "\n" + line("footer end"),
              readFile(dir / "result.txt"));
}

// A missing option: the message and status 1, nothing written.
TEST_F(CompareAppTest, MissingOptionIsReported) {
    // Two runs, the first without -2 and the second without -r. The message names the parameter,
    // leg2_file or result_file, and not the option letter.
    writeDocument("a.docx", {"x"});
    RunResult r = run("-c -1 a.docx -r result.txt");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("missing required parameter: leg2_file")) << r.err;
    EXPECT_EQ("a.docx ", listing());
    r = run("-c -1 a.docx -2 a.docx");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("missing required parameter: result_file")) << r.err;
}

// A program without its renderer module beside it fails the comparison
// cleanly, naming the module, and writes no result.
TEST_F(CompareAppTest, MissingRendererModuleFailsCleanly) {
    writeDocument("a.docx", {"x"});
    // The program gets a second path in a folder of its own, where no renderer module lies beside
    // it. A hard link does this without copying; where it cannot be made, as across file systems,
    // a copy serves as well.
    const fs::path program = dir / "alone" / "dovetel-files";
    fs::create_directories(program.parent_path());
    boost::system::error_code error;
    fs::create_hard_link(DOVETEL_EXE, program, error);
    if (error)
        fs::copy_file(DOVETEL_EXE, program);
    // The command is put together by hand because this test has to start the program at its new
    // path. The output files and the logs are relative to the working folder, which the command
    // enters first.
    const std::string command = "cd '" + dir.string() + "' && '" + program.string() +
                                "' -c -p docx-plain-1.0 -1 a.docx -2 a.docx -r result.txt --log.directory logs"
                                " > out.txt 2> err.txt";
    // std::system returns a wait status and not an exit code, so WEXITSTATUS has a meaning only
    // once WIFEXITED holds.
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(1, WEXITSTATUS(raw));
    const std::string err = readFile(dir / "err.txt");
    EXPECT_NE(std::string::npos, err.find("the plain-text renderer cannot be loaded")) << err;
    EXPECT_NE(std::string::npos, err.find("libdovetel-plain-text.so")) << err;
    EXPECT_FALSE(fs::exists(dir / "result.txt"));
}

// An unknown protocol fails before anything is read, with no result file.
TEST_F(CompareAppTest, UnknownProtocolFails) {
    // The input exists and is a sound package, so only the protocol can cause the failure. The
    // error output also carries the revision text.
    writeDocument("a.docx", {"x"});
    RunResult r = compare("pptx-vessa-1.0", "a.docx", "a.docx");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("unknown(119)")) << r.err;
    EXPECT_NE(std::string::npos, r.err.find("Rev. dovetel-files/")) << r.err;
    EXPECT_EQ("a.docx ", listing());
}

// Failures leave an earlier result file as it was and no file of their own.
TEST_F(CompareAppTest, FailuresLeaveNoResultBehind) {
    writeDocument("a.docx", {"x"});
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the program starts.
    std::ofstream((dir / "result.txt").string()) << "earlier";
    std::ofstream((dir / "broken.docx").string()) << "not a package";
    struct Row {
        const char* name;
        std::string args;
        const char* expected;
    };
    // The first two rows fail on an input and the last two on the output. They name no protocol,
    // so the default applies, which the help shows as docx-vessa-1.0.
    const Row rows[] = {
        {"leg 2 missing", "-c -1 a.docx -2 missing.docx -r result.txt", "inaccessible(108)"},
        {"leg 1 no package", "-c -1 broken.docx -2 a.docx -r result.txt", "inaccessible(108)"},
        {"result in a missing folder", "-c -1 a.docx -2 a.docx -r no/such/result.txt", "systemError(114)"},
        {"result is a folder", "-c -1 a.docx -2 a.docx -r logs", "systemError(114)"},
    };
    // The last row needs an existing folder as its result path. The logs folder is used because
    // the listing leaves it out, so one expected listing fits every row.
    fs::create_directories(dir / "logs");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RunResult r = run(row.args);
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find(row.expected)) << r.err;
        // The earlier result is written once before the loop and not renewed, so damage done by
        // one row would also show in the rows after it.
        EXPECT_EQ("earlier", readFile(dir / "result.txt"));
        EXPECT_EQ("a.docx broken.docx result.txt ", listing());
    }
}

// Presentations, workbooks and archives without a main part are no
// word-processing documents: status 1, a message naming the file, no report.
TEST_F(CompareAppTest, PackagesThatAreNoWordprocessingDocumentsFail) {
    const fs::path corpus(dovetel_test::corpusFolder());
    if (!fs::is_directory(corpus / "pptx") || !fs::is_directory(corpus / "bad"))
        GTEST_SKIP() << "no corpus at " << corpus.string();
    writeDocument("a.docx", {"x"});
    // The archive has the usual package entries, even the relationships of a main document, but
    // not the document itself.
    ASSERT_TRUE(writePackage((dir / "plain.zip").string(), {{"/[Content_Types].xml", ""},
                                                            {"/_rels/.rels", ""},
                                                            {"/word/_rels/document.xml.rels", ""},
                                                            {"/notes.txt", "no main part"}}));
    struct Row {
        const char* protocol;
        std::string first;
        std::string second;
        std::string culprit;
    };
    // In the first row both files are presentations and leg 1 is the one named. In the other two
    // leg 1 is a good document, so the message has to come from leg 2. The name is expected just
    // as it was given on the command line.
    const std::string fiveSlides = (corpus / "pptx" / "oxpt__FiveSlides.pptx").string();
    const std::string workbook = (corpus / "bad" / "poi__poc-xmlbomb.xlsx").string();
    const Row rows[] = {
        {"docx-plain-1.0", fiveSlides, (corpus / "pptx" / "oxpt__TenSlides.pptx").string(), fiveSlides},
        {"docx-vessa-1.0", "a.docx", workbook, workbook},
        {"docx-plain-1.0", "a.docx", "plain.zip", "plain.zip"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.culprit);
        RunResult r = compare(row.protocol, row.first, row.second);
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find("invalidDataFormat(403)")) << r.err;
        EXPECT_NE(std::string::npos,
                  r.err.find("The file is not a word-processing document: filename = " + row.culprit))
            << r.err;
        EXPECT_EQ("a.docx plain.zip ", listing());
    }
}

// A comparison that cannot finish fails and writes nothing.
TEST_F(CompareAppTest, DiffStoppedAtItsLimitFailsTheComparison) {
    // No paragraph of one document occurs in the other, so the diff has to find 60 deletions and
    // 60 insertions. That takes more work than the limit of 500 set below allows.
    std::vector<std::string> first, second;
    for (int i = 0; i < 60; ++i) {
        first.push_back("a" + std::to_string(i));
        second.push_back("b" + std::to_string(i));
    }
    writeDocument("a.docx", first);
    writeDocument("b.docx", second);
    docx::SaxLibrary library;
    ASSERT_EQ(qv::ok, library.initialize());
    // The limit holds for the whole process, so it is put back before the first check on the
    // outcome. Otherwise the successful comparison below, and later tests in this process, would
    // run under the small limit.
    const std::uint64_t saved = orvek::diffCoordinateLimit();
    orvek::setDiffCoordinateLimit(500);
    const std::string result = (dir / "result.txt").string();
    const qv::ECode code = compareInProcess("docx-plain-1.0", (dir / "a.docx").string(), (dir / "b.docx").string(),
                                            result);
    orvek::setDiffCoordinateLimit(saved);
    EXPECT_EQ(qv::unable, code);
    qv::ignoreError();
    EXPECT_EQ("a.docx b.docx ", listing());
    // The same files now compare without error, which shows that the limit alone caused the
    // failure and that the stopped diff left nothing behind that disturbs the next one.
    EXPECT_EQ(qv::ok, compareInProcess("docx-plain-1.0", (dir / "a.docx").string(), (dir / "b.docx").string(), result));
    EXPECT_EQ("a.docx b.docx result.txt ", listing());
}

// Hostile documents end in time and within bounded memory, with a report
// or a clear failure that leaves no result behind: too deep nesting, a
// document type declaration (parameter entities included) and a value too
// long to hold are refused, a change too large to compare character by
// character is shown as whole paragraphs, a document with too
// many paragraphs fails naming the memory limit, and a part named by many
// relationships is rendered once.
TEST_F(CompareAppTest, HostileDocumentsAreBoundedInTimeAndMemory) {
    // The 200000 runs are never closed, so the part is not well-formed either. The expected
    // message is the one about depth, so the limit must stop the parser long before it reaches the
    // missing end tags.
    std::string deep = "<w:p>";
    for (int i = 0; i < 200000; ++i)
        deep += "<w:r>";
    // Expanded, 2000 references to an entity of 100000 characters would make 200 million
    // characters out of a small part.
    const std::string entity = "<!DOCTYPE w:document [<!ENTITY big \"" + std::string(100000, 'x') + "\">]>";
    std::string entities;
    for (int i = 0; i < 2000; ++i)
        entities += "&big;";
    // The words run from word0 to word96 and start over, which makes one paragraph of about 5.5
    // million characters.
    std::string large;
    for (int i = 0; i < 800000; ++i)
        large += "word" + std::to_string(i % 97) + " ";
    std::string many;
    for (int i = 0; i < 1100000; ++i)
        many += "<w:p/>";
    // 40000 relationships with different ids share one target. Rendering the header once for each
    // of them would multiply the work and the report.
    std::vector<std::vector<std::string> > headers;
    for (int i = 1; i <= 40000; ++i)
        headers.push_back({"rId" + std::to_string(i), "header", "header1.xml"});
    std::string withEntity = document(paragraph(entities));
    // A document type declaration has to stand before the root element, so it is inserted at the
    // root's opening tag.
    withEntity.insert(withEntity.find("<w:document"), entity);
    // Each entity refers ten times to the one before it, so p1 stands for 10 comments, p2 for 100
    // and p9 for a thousand million. The percent sign is written as a character reference because
    // a direct parameter reference is not allowed inside a declaration in the internal subset; the
    // reference to p9 at the end would start the expansion.
    std::string parameters = "<!DOCTYPE w:document [<!ENTITY % p0 \"<!-- x -->\">";
    for (int i = 1; i <= 9; ++i) {
        parameters += "<!ENTITY % p" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            parameters += "&#37;p" + std::to_string(i - 1) + ";";
        parameters += "\">";
    }
    std::string withParameters = document(paragraph("x"));
    withParameters.insert(withParameters.find("<w:document"), parameters + "%p9;]>");
    // One character more than the limit, the shortest value that has to be refused.
    const std::string longValue = document("<w:p w:rsidR=\"" + std::string(xml::XmlDoc::theValueLimit + 1, '0') +
                                           "\"><w:r><w:t>x</w:t></w:r></w:p>");

    ASSERT_TRUE(writePackage((dir / "small.docx").string(), {{"/word/document.xml", document(paragraph("x"))}}));
    ASSERT_TRUE(writePackage((dir / "deep.docx").string(), {{"/word/document.xml", document(deep)}}));
    ASSERT_TRUE(writePackage((dir / "entity.docx").string(), {{"/word/document.xml", withEntity}}));
    ASSERT_TRUE(writePackage((dir / "parameters.docx").string(), {{"/word/document.xml", withParameters}}));
    ASSERT_TRUE(writePackage((dir / "value.docx").string(), {{"/word/document.xml", longValue}}));
    ASSERT_TRUE(writePackage((dir / "large1.docx").string(), {{"/word/document.xml", document(paragraph(large))}}));
    // The paragraphs differ only in the eight characters put in front, yet the row below expects
    // the old paragraph as a whole deletion.
    ASSERT_TRUE(writePackage((dir / "large2.docx").string(),
                             {{"/word/document.xml", document(paragraph("changed " + large))}}));
    ASSERT_TRUE(writePackage((dir / "many.docx").string(), {{"/word/document.xml", document(many)}}));
    // The header's own relationship names an image that the package does not hold. The comparison
    // is still expected to succeed.
    ASSERT_TRUE(writePackage((dir / "headers.docx").string(),
                             {{"/word/document.xml", document(paragraph("x"))},
                              {"/word/_rels/document.xml.rels", relationships(headers)},
                              {"/word/header1.xml", partXml("hdr", paragraph("head"))},
                              {"/word/_rels/header1.xml.rels", relationships({{"rId1", "image", "media/a.png"}})}}));
    const std::string inputs = "deep.docx entity.docx headers.docx large1.docx large2.docx many.docx parameters.docx "
                               "small.docx value.docx ";

    // The limits turn a runaway run into a failed one: 60 seconds of processor time and 1280 MiB
    // of address space. The second cannot be set under the address sanitizer, which reserves far
    // more address space than that for itself.
    RunLimits limits;
    limits.cpuSeconds = 60;
    if (addressSpaceLimitsWork())
        limits.addressSpace = rlim_t(1280) << 20;
    else
        std::cout << "[ NOTE     ] no address-space limit under the address sanitizer\n";
    struct Row {
        const char* leg1;
        const char* leg2;
        int status;
        std::string expected; // in the log on failure, in the report on success
    };
    // The hostile file is leg 1 in some rows and leg 2 in others, so the reading of both sides is
    // covered.
    const Row rows[] = {
        {"deep.docx", "small.docx", 1, "The elements of a package part nest too deeply: limit = 256"},
        {"small.docx", "entity.docx", 1, "A document type declaration is not allowed in a package part"},
        {"parameters.docx", "small.docx", 1, "A document type declaration is not allowed in a package part"},
        {"small.docx", "value.docx", 1, "A package part is refused: an attribute value is longer than the value "
                                        "limit: limit = " + std::to_string(xml::XmlDoc::theValueLimit)},
        {"large1.docx", "large2.docx", 0, "<:word0 word1 "},
        {"many.docx", "many.docx", 1, "The documents have too many paragraphs to compare within the memory limit: "
                                      "limit = 512 MiB"},
        {"headers.docx", "small.docx", 0, "head" + P + "\n\n" + docx::PlainHandler::line("next header")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.leg1) + " " + row.leg2);
        // The log must hold the records of this run only. Two rows in succession expect the same
        // message about the document type declaration, so an old log could make the second pass by
        // mistake.
        fs::remove_all(dir / "logs");
        const RunResult r = run("-c -p docx-plain-1.0 -1 " + std::string(row.leg1) + " -2 " + row.leg2 +
                                    " -r result.txt",
                                true, limits);
        EXPECT_EQ(row.status, r.status) << r.err;
        if (row.status == 0)
            EXPECT_NE(std::string::npos, readFile(dir / "result.txt").find(row.expected));
        else
            EXPECT_NE(std::string::npos, log().find(row.expected)) << log();
        // fs::remove returns true only if the file existed. One call thus checks that there is a
        // report exactly when the run succeeded, and clears it so that the listing matches the
        // inputs and the next row starts without one.
        EXPECT_EQ(row.status == 0, fs::remove(dir / "result.txt"));
        EXPECT_EQ(inputs, listing());
    }
}

// A result path that exists and is no regular file is refused with status
// 1 and left as it is; a link is followed and stays a link.
TEST_F(CompareAppTest, ResultPathsThatAreNoRegularFile) {
    writeDocument("a.docx", {"x"});
    fs::create_directories(dir / "folder");
    // Opening a FIFO for writing blocks until a reader comes, and there is none here. The program
    // has to look at the kind of file before it opens it, or this test would hang.
    ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
    // The numbers of the null device, made here: no real device is touched.
    const bool device = ::mknod((dir / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (!device)
        std::cout << "[ NOTE     ] no device node: mknod is not permitted here\n";
    struct Row {
        const char* name;
        const char* kind;
        mode_t type;
    } rows[] = {{"folder", "folder", S_IFDIR}, {"fifo", "FIFO", S_IFIFO}, {"device", "character device", S_IFCHR}};
    for (const Row& row : rows) {
        if (row.type == S_IFCHR && !device)
            continue;
        SCOPED_TRACE(row.name);
        fs::remove_all(dir / "logs");
        const RunResult r = run("-c -p docx-plain-1.0 -1 a.docx -2 a.docx -r " + std::string(row.name));
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos,
                  log().find("The result file is not a regular file: filename = " + std::string(row.name) +
                             ", : kind = " + row.kind))
            << log();
        // The type is read again after the run, because a result moved into place over the path
        // would have turned the FIFO or the device into a regular file.
        struct stat status;
        ASSERT_EQ(0, ::stat((dir / row.name).c_str(), &status));
        EXPECT_EQ(row.type, status.st_mode & S_IFMT);
    }
    EXPECT_EQ(std::string("a.docx ") + (device ? "device " : "") + "fifo folder ", listing());

    // The target does not exist yet and is relative to the link's own folder. The run has to
    // create folder/report.txt through the link; symlink_status then looks at the link itself and
    // not at the file behind it.
    fs::create_symlink("folder/report.txt", dir / "link");
    const RunResult r = run("-c -p docx-plain-1.0 -1 a.docx -2 a.docx -r link");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link")));
    EXPECT_EQ("S:x" + P + "\n", readFile(dir / "folder" / "report.txt"));
}

// A write that fails at any call leaves an earlier result as it was, no
// file of its own and one clean report.
TEST_F(CompareAppTest, AWriteFailingAtTheNthCallLeavesNoPartialResult) {
    // 500 paragraphs of 25 characters make a report of more than 12500 bytes, long enough for the
    // writing to reach a third call.
    writeDocument("a.docx", std::vector<std::string>(500, "a paragraph of the report"));
    docx::SaxLibrary library;
    ASSERT_EQ(qv::ok, library.initialize());
    const std::string leg = (dir / "a.docx").string(), result = (dir / "result.txt").string();
    std::ofstream(result) << "earlier";
    for (int failAt = 1; failAt <= 3; ++failAt) {
        SCOPED_TRACE(failAt);
        // The object lives for one pass of the loop, so its effect has ended before the comparison
        // after the loop.
        primitive::test::FailingWrite failing(failAt, 4096);
        EXPECT_EQ(qv::systemError, compareInProcess("docx-plain-1.0", leg, leg, result));
        // The report is fetched in each pass, so that the next one starts without it. Its message
        // must begin at position 0 with the text about the result file, with nothing in front of
        // it.
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(0u, report->messageStack().find("Unable to write the result file: filename = " + result));
        EXPECT_EQ("earlier", readFile(result));
        EXPECT_EQ("a.docx result.txt ", listing());
    }
    // After three failed attempts the same call succeeds and replaces the earlier text, so no
    // failure left anything that blocks a later write.
    ASSERT_EQ(qv::ok, compareInProcess("docx-plain-1.0", leg, leg, result));
    EXPECT_EQ(0u, readFile(result).find("S:a paragraph of the report" + P + "\n"));
}

} // namespace
