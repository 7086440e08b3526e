// Word-processing documents merged block by block from the command line:
// a base and two legs made from one real document, each leg changing other
// paragraphs, a table cell and the header; the same paragraph changed by
// both legs; tracked changes in the result; the results opened by a real
// word processor; and a leg that word processor saved, which rewrites every
// block, against a leg that changed one table.

#include "apps/dovetel/tests/office_suite.h"
#include "apps/dovetel/tests/program_test.h"
#include "apps/dovetel/tests/word_package.h"
#include "core/primitive/tests/corpus_folder.h"
#include "open_xml/document/tests/test_package.h"
#include "zip/archive/tests/archive_fixture.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace docx_block_merge_test {

using dovetel_test::readFile;
using dovetel_test::RunResult;

typedef std::map<std::string, std::string> Entries;

const char theSource[] = "docx/oxpt__WC004-Large.docx";

std::string paragraph(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }
std::string table(const std::string& a, const std::string& b) {
    const auto cell = [](const std::string& text) {
        return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + paragraph(text) + "</w:tc>";
    };
    return "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
           "<w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" +
           cell(a) + cell(b) + "</w:tr></w:tbl>";
}

// The main document split into the text before its body's children, the
// children (by the markup the input has) and the text after them.
struct Body {
    std::string head, tail;
    std::vector<std::string> blocks;

    explicit Body(const std::string& document) {
        const std::size_t open = document.find("<w:body>") + 8;
        const std::size_t close = document.rfind("</w:body>");
        head = document.substr(0, open);
        tail = document.substr(close);
        // Top-level blocks by their nesting of p, tbl, sdt and sectPr tags.
        static const std::regex tag("<(/?)w:(p|tbl|sdt|sectPr)\\b[^>]*?(/?)>");
        const std::string inner = document.substr(open, close - open);
        int depth = 0;
        std::size_t start = 0;
        for (std::sregex_iterator it(inner.begin(), inner.end(), tag), end; it != end; ++it) {
            const std::smatch& m = *it;
            const std::size_t at = static_cast<std::size_t>(m.position(0));
            if (m[3].length()) {
                if (depth == 0)
                    blocks.push_back(m.str(0));
                continue;
            }
            if (!m[1].length()) {
                if (depth++ == 0)
                    start = at;
            } else if (--depth == 0) {
                blocks.push_back(inner.substr(start, at + m.length(0) - start));
            }
        }
    }
    std::string text() const {
        std::string out = head;
        for (const std::string& block : blocks)
            out += block;
        return out + tail;
    }
};

class DocxBlockMergeTest : public dovetel_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (ziptest::corpusDir().empty())
            GTEST_SKIP() << "no test corpus at " << dovetel_test::corpusFolder();
        for (const auto& entry : packagetest::readEntries(ziptest::corpusDir() + "/" + theSource))
            source[entry.first] = entry.second;
        Body body(source["/word/document.xml"]);
        ASSERT_LT(12u, body.blocks.size());
        // The base: the real document with a table after its third block.
        body.blocks.insert(body.blocks.begin() + 3, table("CellOne", "CellTwo"));
        base = body;
        write("base.docx", body, source["/word/header1.xml"]);
    }

    void write(const std::string& name, const Body& body, const std::string& header) {
        Entries entries = source;
        entries["/word/document.xml"] = body.text();
        entries["/word/header1.xml"] = header;
        ziptest::writeArchive((dir / name).string(), entries);
    }

    RunResult merge(const std::string& leg1, const std::string& leg2, const std::string& result,
                    const std::string& options = "") {
        return run("-m -b base.docx -1 " + leg1 + " -2 " + leg2 + " -r " + result +
                   " --docx.merge.wordByWord no --memory.profiling 1 " + options);
    }

    std::string entry(const std::string& package, const std::string& name) {
        for (const auto& e : packagetest::readEntries((dir / package).string()))
            if (e.first == "/" + name)
                return e.second;
        return std::string();
    }

    static std::size_t count(const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    Entries source;
    Body base{"<w:body></w:body>"};
};

TEST_F(DocxBlockMergeTest, ChangesOfBothLegsMergeAndOpenInAWordProcessor) {
    const std::string header = source["/word/header1.xml"];
    ASSERT_NE(std::string::npos, header.find("Project Communication Plan"));
    // Leg 1 changes paragraph 1 and adds one; leg 2 changes a table cell,
    // deletes paragraph 8 and changes the header.
    Body leg1 = base;
    leg1.blocks[1] = paragraph("LEG1CHANGED paragraph");
    leg1.blocks.insert(leg1.blocks.begin() + 6, paragraph("LEG1ADDED paragraph"));
    write("leg1.docx", leg1, header);
    Body leg2 = base;
    leg2.blocks[3] = table("CellOne", "LEG2CELL");
    std::smatch firstText;
    ASSERT_TRUE(std::regex_search(leg2.blocks[8], firstText, std::regex("<w:t(?: [^>]*)?>([^<]+)</w:t>")));
    const std::string deleted = firstText[1].str();
    leg2.blocks.erase(leg2.blocks.begin() + 8);
    write("leg2.docx", leg2, std::regex_replace(header, std::regex("Project Communication Plan"), "LEG2HEADER Plan"));
    // Both legs change paragraph 1, each its own way.
    Body conflict1 = base, conflict2 = base;
    conflict1.blocks[1] = paragraph("CONFLICT ONE");
    conflict2.blocks[1] = paragraph("CONFLICT TWO");
    write("conflict1.docx", conflict1, header);
    write("conflict2.docx", conflict2, header);

    const RunResult merged = merge("leg1.docx", "leg2.docx", "merged.docx");
    ASSERT_EQ(0, merged.status) << merged.log;
    const std::string document = entry("merged.docx", "word/document.xml");
    for (const char* edit : {"LEG1CHANGED paragraph", "LEG1ADDED paragraph", "LEG2CELL", "CellOne"})
        EXPECT_EQ(1u, count(document, edit)) << edit;
    EXPECT_EQ(count(base.text(), deleted) - 1, count(document, deleted)) << "the paragraph leg 2 deleted";
    EXPECT_NE(std::string::npos, entry("merged.docx", "word/header1.xml").find("LEG2HEADER Plan"));
    // The section properties stay last and in schema order.
    const std::size_t sectPr = document.rfind("<w:sectPr");
    ASSERT_NE(std::string::npos, sectPr);
    EXPECT_LT(document.find("<w:headerReference", sectPr), document.find("<w:pgSz", sectPr));
    EXPECT_LT(document.find("<w:pgMar", sectPr), document.find("<w:cols", sectPr));

    const RunResult conflicting = merge("conflict1.docx", "conflict2.docx", "conflict.docx");
    EXPECT_EQ(1, conflicting.status) << conflicting.log << conflicting.err;
    const std::string both = entry("conflict.docx", "word/document.xml");
    EXPECT_NE(std::string::npos, both.find("CONFLICT ONE"));
    EXPECT_NE(std::string::npos, both.find("CONFLICT TWO"));

    const RunResult tracked = merge("leg1.docx", "leg2.docx", "tracked.docx", "--docx.merge.trackChanges 1");
    ASSERT_EQ(0, tracked.status) << tracked.log;
    const std::string marked = entry("tracked.docx", "word/document.xml");
    // The added paragraph: its mark, then its run in a mark of its own.
    const std::size_t added = marked.find("LEG1ADDED paragraph");
    const std::size_t paragraphStart = marked.rfind("<w:p>", added);
    const std::string addedParagraph = marked.substr(paragraphStart, added - paragraphStart);
    EXPECT_EQ(2u, count(addedParagraph, "<w:ins w:id=")) << addedParagraph;
    EXPECT_NE(std::string::npos, marked.find("<w:delText")) << "the removed paragraph stays, deleted";
    // Mark ids rise in document order.
    static const std::regex id("<w:(?:ins|del) w:id=\"(\\d+)\"");
    long previous = 0;
    for (std::sregex_iterator it(marked.begin(), marked.end(), id), end; it != end; ++it) {
        const long value = std::stol((*it)[1].str());
        EXPECT_LT(previous, value);
        previous = value;
    }

    // One start of the word processor converts every result to text.
    if (const std::string why = dovetel_test::officeSkipReason(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(0, dovetel_test::convertInOffice(dir, {"merged.docx", "conflict.docx", "tracked.docx"}, "txt:Text"))
        << readFile(dir / "office.log");
    const std::string mergedText = readFile(dir / "opened" / "merged.txt");
    for (const char* edit : {"LEG1CHANGED paragraph", "LEG1ADDED paragraph", "LEG2CELL"})
        EXPECT_NE(std::string::npos, mergedText.find(edit)) << edit;
    const std::string conflictText = readFile(dir / "opened" / "conflict.txt");
    EXPECT_NE(std::string::npos, conflictText.find("CONFLICT ONE"));
    EXPECT_NE(std::string::npos, conflictText.find("CONFLICT TWO"));
    EXPECT_NE(std::string::npos, readFile(dir / "opened" / "tracked.txt").find("LEG2CELL"));
}

// The texts of the runs of a main document, in document order.
std::vector<std::string> runTexts(const std::string& document) {
    static const std::regex text("<w:t(?: [^>]*)?>([^<]*)</w:t>");
    std::vector<std::string> texts;
    for (std::sregex_iterator it(document.begin(), document.end(), text), end; it != end; ++it)
        texts.push_back((*it)[1].str());
    return texts;
}

class DocxSavedLegMergeTest : public dovetel_test::ProgramTest {};

// Leg 1 is the base saved by the word processor, which rewrites every block
// one for one; leg 2 changes a table cell. The table is in conflict, and
// both versions stand at its place, leg 1's first, in either merge mode.
TEST_F(DocxSavedLegMergeTest, BothVersionsOfABlockStandAtItsPlaceWhenALegWasSavedElsewhere) {
    if (const std::string why = dovetel_test::officeSkipReason(); !why.empty())
        GTEST_SKIP() << why;
    std::vector<std::string> blocks = {paragraph("Plan heading"), paragraph("First item"),
                                       paragraph("Second item"),  paragraph("Third item"),
                                       table("CellOne", "CellTwo"), paragraph("Closing words")};
    wordtest::wordPackage(wordtest::Story{blocks, {paragraph("Header text")}}, "2020-01-01T10:00:00Z", "Base Author")
        .write((dir / "base.docx").string());
    fs::create_directories(dir / "saved");
    fs::copy_file(dir / "base.docx", dir / "saved" / "leg1.docx");
    ASSERT_EQ(0, dovetel_test::convertInOffice(dir / "saved", {"leg1.docx"}, "docx"))
        << readFile(dir / "saved" / "office.log");
    blocks[4] = table("CellOne", "LEG2CELL");
    wordtest::wordPackage(wordtest::Story{blocks, {paragraph("Header text")}}, "2022-01-01T10:00:00Z", "Leg Two")
        .write((dir / "leg2.docx").string());
    const std::vector<std::string> expected = {"Plan heading", "First item", "Second item", "Third item", "CellOne",
                                               "CellTwo",      "CellOne",    "LEG2CELL",    "Closing words"};
    for (const std::string mode : {"smart", "no"}) {
        SCOPED_TRACE(mode);
        const RunResult r = run("-m -b base.docx -1 saved/opened/leg1.docx -2 leg2.docx -r merged-" + mode +
                                ".docx --docx.merge.wordByWord " + mode + " --memory.profiling 1");
        ASSERT_EQ(1, r.status) << r.log;
        std::string document;
        for (const auto& e : packagetest::readEntries((dir / ("merged-" + mode + ".docx")).string()))
            if (e.first == "/word/document.xml")
                document = e.second;
        EXPECT_EQ(expected, runTexts(document));
    }
}

} // namespace docx_block_merge_test
