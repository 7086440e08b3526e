#include "apps/dovetel/compare_app.h"
#include "core/error/qverror.h"
#include "docx-plain/sax_library.h"
#include "apps/dovetel/tests/program_test.h"
#include "docx-plain/tests/package_fixture.h"
#include "orvek/algorithm/dtl_ex.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace fs = boost::filesystem;
using namespace docx::test;
using dovetel_test::RunResult;
using dovetel_test::readFile;

namespace {

const std::string theHtmlDiv = "<div class=\"%\">\n  <table>\n    <tbody>\n";
const std::string theDivEnd = "    </tbody>\n  </table>\n</div>\n\n";
const std::string theRow = "      <tr class=\"inline\" style=\"display: table-row;\">\n        <td class=\"line\">";
const std::string theRowEnd = "</td>\n      </tr>\n";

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
        std::string body;
        for (const auto& text : paragraphs)
            body += paragraph(text);
        ASSERT_TRUE(writePackage((dir / name).string(), {{"/word/document.xml", document(body)}}));
    }

    RunResult compare(const std::string& protocol, const std::string& first, const std::string& second) {
        return run("-c -p " + protocol + " -1 " + first + " -2 " + second + " -r result.txt");
    }

    static qv::ECode compareInProcess(const std::string& protocol, const std::string& leg1, const std::string& leg2,
                                      const std::string& result) {
        return CompareApp::compare(protocol, leg1, leg2, result);
    }

};

namespace {

// A reworded paragraph is one changed line with its pieces.
TEST_F(CompareAppTest, RewordedParagraphInBothReports) {
    writeDocument("a.docx", {"The cat sat"});
    writeDocument("b.docx", {"The dog sat"});
    RunResult r = compare("docx-plain-1.0", "a.docx", "b.docx");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ("C:=The -cat+dog= sat" + P + "\n", readFile(dir / "result.txt"));

    r = compare("docx-vessa-1.0", "a.docx", "b.docx");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(div("diff text change") + theRow +
                  "<span class=\"same\">The </span><span class=\"delete\">cat</span><span class=\"insert\">dog</span>"
                  "<span class=\"same\"> sat" + P + "</span>" + theRowEnd + theDivEnd,
              readFile(dir / "result.txt"));
    EXPECT_EQ("a.docx b.docx result.txt ", listing());
}

// A change too large to show piece by piece: a deleted and an inserted paragraph.
TEST_F(CompareAppTest, LargeChangeIsWholeParagraphs) {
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
    EXPECT_EQ("S:One" + P + "\nTwo & three" + P + "\n", readFile(dir / "result.txt"));
    r = compare("docx-vessa-1.0", "a.docx", "a.docx");
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(div("diff text same") + theRow + "One" + P + theRowEnd + theRow + "Two &amp; three" + P + theRowEnd +
                  theDivEnd,
              readFile(dir / "result.txt"));
}

// The rendering as the report shows it: headers first, tables between
// marker lines, page numbers as {PAGE}, deleted text left out.
TEST_F(CompareAppTest, RenderingOfARichDocument) {
    const std::string page =
        "<w:p><w:r><w:t xml:space=\"preserve\">Page </w:t></w:r><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>"
        "<w:r><w:instrText xml:space=\"preserve\"> PAGE </w:instrText></w:r><w:r><w:fldChar "
        "w:fldCharType=\"separate\"/></w:r><w:r><w:t>2</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    const std::string body = paragraph("Intro") +
                             "<w:tbl><w:tr><w:tc>" + paragraph("a") + "</w:tc><w:tc>" + paragraph("b") +
                             "</w:tc></w:tr></w:tbl>"
                             "<w:p><w:r><w:t>kept</w:t></w:r><w:del><w:r><w:delText>gone</w:delText></w:r></w:del></w:p>";
    ASSERT_TRUE(writePackage(
        (dir / "a.docx").string(),
        {{"/word/document.xml", document(body)},
         {"/word/_rels/document.xml.rels",
          relationships({{"rId9", "footer", "footer1.xml"}, {"rId2", "header", "header1.xml"}})},
         {"/word/header1.xml", partXml("hdr", paragraph("Head"))},
         {"/word/footer1.xml", partXml("ftr", page)}}));
    RunResult r = compare("docx-plain-1.0", "a.docx", "a.docx");
    EXPECT_EQ(0, r.status) << r.err;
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
    writeDocument("a.docx", {"x"});
    RunResult r = run("-c -1 a.docx -r result.txt");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("missing required parameter: leg2_file")) << r.err;
    EXPECT_EQ("a.docx ", listing());
    r = run("-c -1 a.docx -2 a.docx");
    EXPECT_EQ(1, r.status);
    EXPECT_NE(std::string::npos, r.err.find("missing required parameter: result_file")) << r.err;
}

// An unknown protocol fails before anything is read, with no result file.
TEST_F(CompareAppTest, UnknownProtocolFails) {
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
    std::ofstream((dir / "result.txt").string()) << "earlier";
    std::ofstream((dir / "broken.docx").string()) << "not a package";
    struct Row {
        const char* name;
        std::string args;
        const char* expected;
    };
    const Row rows[] = {
        {"leg 2 missing", "-c -1 a.docx -2 missing.docx -r result.txt", "inaccessible(108)"},
        {"leg 1 no package", "-c -1 broken.docx -2 a.docx -r result.txt", "inaccessible(108)"},
        {"result in a missing folder", "-c -1 a.docx -2 a.docx -r no/such/result.txt", "systemError(114)"},
        {"result is a folder", "-c -1 a.docx -2 a.docx -r logs", "systemError(114)"},
    };
    fs::create_directories(dir / "logs");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RunResult r = run(row.args);
        EXPECT_EQ(1, r.status);
        EXPECT_NE(std::string::npos, r.err.find(row.expected)) << r.err;
        EXPECT_EQ("earlier", readFile(dir / "result.txt"));
        EXPECT_EQ("a.docx broken.docx result.txt ", listing());
    }
}

// Presentations, workbooks and archives without a main part are no
// word-processing documents: status 1, a message naming the file, no report.
TEST_F(CompareAppTest, PackagesThatAreNoWordprocessingDocumentsFail) {
    const fs::path corpus(DOVETEL_CORPUS_DIR);
    if (!fs::is_directory(corpus / "pptx") || !fs::is_directory(corpus / "bad"))
        GTEST_SKIP() << "no corpus at " << corpus.string();
    writeDocument("a.docx", {"x"});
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
    std::vector<std::string> first, second;
    for (int i = 0; i < 60; ++i) {
        first.push_back("a" + std::to_string(i));
        second.push_back("b" + std::to_string(i));
    }
    writeDocument("a.docx", first);
    writeDocument("b.docx", second);
    docx::SaxLibrary library;
    ASSERT_EQ(qv::ok, library.initialize());
    const std::uint64_t saved = orvek::diffCoordinateLimit();
    orvek::setDiffCoordinateLimit(500);
    const std::string result = (dir / "result.txt").string();
    const qv::ECode code = compareInProcess("docx-plain-1.0", (dir / "a.docx").string(), (dir / "b.docx").string(),
                                            result);
    orvek::setDiffCoordinateLimit(saved);
    EXPECT_EQ(qv::unable, code);
    qv::ignoreError();
    EXPECT_EQ("a.docx b.docx ", listing());
    EXPECT_EQ(qv::ok, compareInProcess("docx-plain-1.0", (dir / "a.docx").string(), (dir / "b.docx").string(), result));
    EXPECT_EQ("a.docx b.docx result.txt ", listing());
}

} // namespace
