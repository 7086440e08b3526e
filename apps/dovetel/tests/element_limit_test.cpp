// The element limits from the command line: set low, they refuse small
// documents that merge with the defaults, naming the option that raises
// them beside the limit; a value that is no positive whole number stops the
// run before it starts; a refusal the packages alone decide, many header
// parts or many notes slides together past the run limit, still comes with
// the parse's words and status.

#include "apps/dovetel/tests/program_test.h"
#include "apps/dovetel/tests/word_package.h"
#include "pptx/tests/presentation_package.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace element_limit_test {

using dovetel_test::RunResult;
using wordtest::p;

const std::string thePartRefusal = "the text has more elements than the element limit: limit = ";
const std::string theRunRefusal = "the inputs hold more elements together than the element limit of a run: limit = ";
const std::string thePartOption = "--ooxml.merge.partElementLimit";
const std::string theRunOption = "--ooxml.merge.runElementLimit";
const std::string theSectionsRefusal =
    "Merging of docx files with multiple sections that have different headers or footers is not supported.";
// Logged at level 2 when the merge opens an input.
const std::string theOpened = "Opened Archive File : ";

// A body of the paragraphs and a header and a footer part for each, all
// related from the main part. With `ownSections` each paragraph ends a
// section that refers to its own pair; else only the last section refers
// to a pair.
packagetest::Package sectionedDocument(const std::vector<std::string>& texts, bool ownSections) {
    using wordtest::theR;
    using wordtest::theW;
    const std::string namespaces = std::string(" xmlns:w=\"") + theW + "\" xmlns:r=\"" + theR + "\"";
    packagetest::Package package;
    std::string body;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        const std::string section = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdH" + n +
                                    "\"/><w:footerReference w:type=\"default\" r:id=\"rIdF" + n + "\"/></w:sectPr>";
        if (i + 1 == texts.size())
            body += p(texts[i]) + section;
        else if (ownSections)
            body += "<w:p><w:pPr>" + section + "</w:pPr>" + wordtest::textRun(texts[i]) + "</w:p>";
        else
            body += p(texts[i]);
        package.xml("/word/header" + n + ".xml", "<w:hdr" + namespaces + ">" + p("header " + n) + "</w:hdr>",
                    wordtest::theWordTypes + "header+xml");
        package.xml("/word/footer" + n + ".xml", "<w:ftr" + namespaces + ">" + p("footer " + n) + "</w:ftr>",
                    wordtest::theWordTypes + "footer+xml");
        package.rel("/word/document.xml", {"rIdH" + n, "header", "header" + n + ".xml"});
        package.rel("/word/document.xml", {"rIdF" + n, "footer", "footer" + n + ".xml"});
    }
    package.xml("/word/document.xml", "<w:document" + namespaces + "><w:body>" + body + "</w:body></w:document>",
                wordtest::theWordTypes + "document.main+xml");
    package.rel("/", {"rId1", "officeDocument", "word/document.xml"});
    return package;
}

class ElementLimitTest : public dovetel_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        useOwnTemporaryFolder();
    }

    // base, leg1 and leg2 of the format merged into result, with the options.
    RunResult merge(const std::string& format, const std::string& options) {
        fs::remove_all(dir / "logs");
        fs::remove(dir / ("result." + format));
        dovetel_test::RunLimits limits;
        limits.cpuSeconds = 60;
        return run("-m -p " + format + "-vessa-1.0 -b base." + format + " -1 leg1." + format + " -2 leg2." + format +
                       " -r result." + format + " --memory.profiling 1 " + options,
                   true, limits);
    }

    void writeWordDocuments() {
        dovetel_test::wordPackage("<w:document xmlns:w=\"" + std::string(wordtest::theW) + "\"><w:body>" + p("one") +
                                      p("two") + p("three") + "</w:body></w:document>",
                                  "Editor")
            .write(path("base.docx"));
        dovetel_test::wordPackage("<w:document xmlns:w=\"" + std::string(wordtest::theW) + "\"><w:body>" + p("one") +
                                      p("two changed") + p("three") + "</w:body></w:document>",
                                  "Editor")
            .write(path("leg1.docx"));
        dovetel_test::wordPackage("<w:document xmlns:w=\"" + std::string(wordtest::theW) + "\"><w:body>" + p("one") +
                                      p("two") + p("three") + p("four") + "</w:body></w:document>",
                                  "Editor")
            .write(path("leg2.docx"));
    }

    // base, leg1 and leg2: twelve sections, each leg changing one.
    void writeSectionedDocuments(bool ownSections) const {
        std::vector<std::string> texts;
        for (int i = 1; i <= 12; ++i)
            texts.push_back("section " + std::to_string(i));
        sectionedDocument(texts, ownSections).write(path("base.docx"));
        texts[2] = "section 3 changed";
        sectionedDocument(texts, ownSections).write(path("leg1.docx"));
        texts[2] = "section 3";
        texts[9] = "section 10 changed";
        sectionedDocument(texts, ownSections).write(path("leg2.docx"));
    }

    // base, leg1 and leg2: decks of `count` slides, each with its notes slide;
    // leg 1 changes slide 3, leg 2 the notes of slide count - 2.
    void writeNotesDecks(int count) const {
        slidetest::Presentation presentation;
        presentation.slides.clear();
        for (int i = 1; i <= count; ++i)
            presentation.slides.push_back(
                {"slide" + std::to_string(i) + ".xml", "slide " + std::to_string(i), "lang=\"en-US\"", true});
        presentation.package().write(path("base.pptx"));
        presentation.slides[2].text = "changed";
        presentation.package().write(path("leg1.pptx"));
        presentation.slides[2].text = "slide 3";
        presentation.slides[count - 3].notesText = "changed notes";
        presentation.package().write(path("leg2.pptx"));
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
};

// The limits work both ways on a document of some dozen elements a part:
// set low on the command line or in config.ini they refuse it, naming the
// option beside the limit; the defaults and limits raised above them merge it.
TEST_F(ElementLimitTest, LimitsSetLowRefuseADocumentTheDefaultsMerge) {
    writeWordDocuments();
    struct Row {
        const char* name;
        std::string config; // config.ini; empty: none
        std::string options;
        int status;
        std::string message; // in the log; empty: none asked for
    };
    const Row rows[] = {
        {"defaults", "", "", 0, ""},
        {"raised", "", thePartOption + " 5000000 " + theRunOption + " 15000000", 0, ""},
        {"part limit low", "", thePartOption + " 5", 2, thePartRefusal + "5 (to raise it: " + thePartOption + ")"},
        {"part limit low, with =", "", thePartOption + "=5", 2, thePartRefusal + "5 (to raise it: " + thePartOption + ")"},
        {"run limit low", "", theRunOption + " 20", 2, theRunRefusal + "20 (to raise it: " + theRunOption + ")"},
        {"part limit low in config.ini", "ooxml.merge.partElementLimit = 5\n", "", 2,
         thePartRefusal + "5 (to raise it: " + thePartOption + ")"},
        {"run limit low in config.ini", "ooxml.merge.runElementLimit = 20\n", "", 2,
         theRunRefusal + "20 (to raise it: " + theRunOption + ")"},
        {"the command line over config.ini", "ooxml.merge.partElementLimit = 5\n", thePartOption + " 1000", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(dir / "config.ini");
        if (!row.config.empty())
            writeFile("config.ini", row.config);
        const RunResult r = merge("docx", row.options);
        EXPECT_EQ(row.status, r.status) << r.log;
        EXPECT_EQ(row.status == 0, fs::exists(dir / "result.docx"));
        if (!row.message.empty()) {
            EXPECT_NE(std::string::npos, r.log.find(row.message)) << r.log;
        }
        EXPECT_EQ(0u, temporaryFiles());
    }
}

// A limit that is no positive whole number, on the command line or in
// config.ini, stops the run before the mode starts: status 2 for a merge,
// 1 for a comparison, a message naming the option, no result.
TEST_F(ElementLimitTest, ABadLimitStopsTheRunBeforeItStarts) {
    writeWordDocuments();
    const std::string part = "ooxml.merge.partElementLimit";
    const std::string runLimit = "ooxml.merge.runElementLimit";
    struct Row {
        std::string config;
        std::string options;
        std::string key;
    };
    const Row rows[] = {
        {"", thePartOption + " 0", part},
        {"", thePartOption + "=-5", part},
        {"", theRunOption + " 1.5", runLimit},
        {"", theRunOption + " many", runLimit},
        {"", thePartOption + " 99999999999999999999", part},
        {runLimit + " = 0\n", "", runLimit},
        {part + " = x\n", "", part},
    };
    for (const Row& row : rows) {
        fs::remove(dir / "config.ini");
        if (!row.config.empty())
            writeFile("config.ini", row.config);
        for (const bool merging : {true, false}) {
            SCOPED_TRACE(row.config + row.options + (merging ? " merge" : " compare"));
            fs::remove(dir / "result.docx");
            const RunResult r =
                merging ? merge("docx", row.options)
                        : run("-c -p docx-vessa-1.0 -1 leg1.docx -2 leg2.docx -r result.docx " + row.options);
            EXPECT_EQ(merging ? 2 : 1, r.status) << r.out << r.err;
            EXPECT_NE(std::string::npos, (r.out + r.err).find(row.key)) << r.out << r.err;
            EXPECT_EQ(std::string::npos, r.log.find("Rev. ")) << "no mode may start";
            EXPECT_FALSE(fs::exists(dir / "result.docx"));
        }
    }
}

// The counts after the label that a log at level 2 holds, in order.
std::vector<std::size_t> counts(const std::string& log, const std::string& label) {
    std::vector<std::size_t> found;
    for (std::size_t at = log.find(label); at != std::string::npos; at = log.find(label, at + 1))
        found.push_back(std::stoul(log.substr(at + label.size())));
    return found;
}

// Parts the packages hold many of, each small, add up past the run limit:
// header and footer parts, notes slides. The merge counts each part once,
// so never more than the count before it: a run limit of that count
// merges, and one below it is refused with the parse's words and status
// before any input is opened for the merge.
TEST_F(ElementLimitTest, ManySmallPartsPastTheRunLimitAreRefusedBeforeTheMerge) {
    writeSectionedDocuments(false);
    writeNotesDecks(12);

    for (const char* format : {"docx", "pptx"}) {
        SCOPED_TRACE(format);
        const RunResult counted = merge(format, "--log.level 2");
        ASSERT_EQ(0, counted.status) << counted.log;
        EXPECT_NE(std::string::npos, counted.log.find(theOpened));
        // The count before the merge, each part once, and the merge's own,
        // which leaves out the parts it takes whole.
        const std::vector<std::size_t> before = counts(counted.log, "XML elements of the inputs: ");
        const std::vector<std::size_t> read = counts(counted.log, "XML elements read: ");
        ASSERT_EQ(1u, before.size()) << counted.log;
        ASSERT_EQ(1u, read.size()) << counted.log;
        EXPECT_LE(read[0], before[0]);
        const std::string under = std::to_string(before[0] - 1);

        EXPECT_EQ(0, merge(format, theRunOption + " " + std::to_string(before[0])).status);
        const RunResult r = merge(format, "--log.level 2 " + theRunOption + " " + under);
        EXPECT_EQ(2, r.status) << r.log;
        EXPECT_NE(std::string::npos, r.log.find(theRunRefusal + under + " (to raise it: " + theRunOption + ")"))
            << r.log;
        EXPECT_EQ(std::string::npos, r.log.find(theOpened)) << r.log;
        EXPECT_FALSE(fs::exists(dir / (std::string("result.") + format)));
        EXPECT_EQ(0u, temporaryFiles());
    }
}

// A deck whose slide list is long: the presentation part and its
// relationships, read to list the slides and read again when the merge
// explains them, count once. At the limit of what the packages hold the
// deck merges; one element under, it is refused before the merge opens an
// input. Either way no limit between refuses it in the merge.
TEST_F(ElementLimitTest, ALongDeckAtTheRunLimitMergesAndUnderItIsRefusedBeforeTheMerge) {
    writeNotesDecks(60);
    const RunResult counted = merge("pptx", "--log.level 2");
    ASSERT_EQ(0, counted.status) << counted.log;
    const std::vector<std::size_t> before = counts(counted.log, "XML elements of the inputs: ");
    ASSERT_EQ(1u, before.size()) << counted.log;
    struct Row {
        std::size_t limit;
        int status;
    };
    const Row rows[] = {{before[0] + 1, 0}, {before[0], 0}, {before[0] - 1, 2}, {before[0] - 200, 2}};
    for (const Row& row : rows) {
        const std::string limit = std::to_string(row.limit);
        SCOPED_TRACE(limit);
        const RunResult r = merge("pptx", "--log.level 2 " + theRunOption + " " + limit);
        EXPECT_EQ(row.status, r.status) << r.log;
        EXPECT_EQ(row.status == 0, fs::exists(dir / "result.pptx"));
        if (row.status == 2) {
            EXPECT_NE(std::string::npos, r.log.find(theRunRefusal + limit)) << r.log;
            EXPECT_EQ(std::string::npos, r.log.find(theOpened)) << r.log;
        }
        EXPECT_EQ(0u, temporaryFiles());
    }
}

// A document whose sections other than the last have headers and footers
// of their own is refused, as base or as leg 2 alone, before an input is
// opened for the merge.
TEST_F(ElementLimitTest, SectionsWithHeadersOfTheirOwnAreRefusedBeforeTheMerge) {
    writeSectionedDocuments(true);
    const RunResult r = merge("docx", "--log.level 2");
    EXPECT_EQ(2, r.status) << r.log;
    EXPECT_NE(std::string::npos, r.log.find(theSectionsRefusal)) << r.log;
    EXPECT_EQ(std::string::npos, r.log.find(theOpened)) << r.log;
    EXPECT_FALSE(fs::exists(dir / "result.docx"));

    // The same document as leg 2 only.
    fs::rename(dir / "leg2.docx", dir / "own.docx");
    writeSectionedDocuments(false);
    fs::rename(dir / "own.docx", dir / "leg2.docx");
    const RunResult leg2 = merge("docx", "--log.level 2");
    EXPECT_EQ(2, leg2.status) << leg2.log;
    EXPECT_NE(std::string::npos, leg2.log.find(theSectionsRefusal)) << leg2.log;
    EXPECT_EQ(std::string::npos, leg2.log.find(theOpened)) << leg2.log;
}

// When an input is the same file as another, the merge takes one version
// whole without reading a part: the checks before the merge don't refuse
// what the merge would not.
TEST_F(ElementLimitTest, AnInputEqualToAnotherIsTakenWholeWithoutTheChecks) {
    struct Row {
        const char* name;
        bool sections; // the documents with sections of their own, else the small ones
        std::string options;
    };
    const Row rows[] = {
        {"part limit low", false, thePartOption + " 5"},
        {"run limit low", false, theRunOption + " 20"},
        {"sections with headers of their own", true, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.sections)
            writeSectionedDocuments(true);
        else
            writeWordDocuments();
        fs::remove(dir / "leg1.docx");
        fs::copy_file(dir / "base.docx", dir / "leg1.docx");
        const RunResult r = merge("docx", row.options);
        EXPECT_EQ(0, r.status) << r.log;
        EXPECT_EQ(dovetel_test::readFile(dir / "leg2.docx"), dovetel_test::readFile(dir / "result.docx"));
    }
}

} // namespace element_limit_test
