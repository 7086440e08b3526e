// Hostile content in well-formed packages, from the command line: an element
// with more attributes than the parser may take ends the merge with status 2
// and a message naming the limit, in any role; a paragraph too long for a
// word-level merge is merged as a whole instead; a chart whose axis ids
// cannot be read ends the merge with a message naming what is wrong.

#include "pptx/tests/presentation_package.h"
#include "apps/dovetel/tests/program_test.h"
#include "apps/dovetel/tests/word_package.h"
#include "core/xml/xml_doc.h"
#include "orvek/algorithm/text_merge.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>
#include <vector>

namespace fs = boost::filesystem;

namespace hostile_content_test {

using dovetel_test::RunResult;
using wordtest::p;

const char theWord[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A word-processing package whose body holds the paragraphs.
packagetest::Package wordDocument(const std::vector<std::string>& paragraphs, const std::string& application) {
    std::string body;
    for (const std::string& paragraph : paragraphs)
        body += paragraph;
    return dovetel_test::wordPackage("<w:document xmlns:w=\"" + std::string(theWord) + "\"><w:body>" + body +
                                         "</w:body></w:document>",
                                     application);
}

std::string attributes(std::size_t count, const std::string& prefix) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += " " + prefix + "a" + std::to_string(i) + "=\"1\"";
    return text;
}

class HostileContentTest : public dovetel_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        useOwnTemporaryFolder();
    }

    // The three inputs named in role order (base, leg 1, leg 2).
    // A minute of CPU and, where limits work, 1.25 GiB of address space.
    RunResult merge(const std::string& protocol, const std::vector<std::string>& inputs, const std::string& result) {
        fs::remove_all(dir / "logs");
        dovetel_test::RunLimits limits;
        limits.cpuSeconds = 60;
        if (dovetel_test::addressSpaceLimitsWork())
            limits.addressSpace = rlim_t(1280) << 20;
        return run("-m -p " + protocol + " -b " + inputs[0] + " -1 " + inputs[1] + " -2 " + inputs[2] + " -r " +
                       result + " --memory.profiling 1",
                   true, limits);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }
};

// The hostile input as base, leg 1 and leg 2, with the two small inputs in
// the other roles.
std::vector<std::vector<std::string>> roles(const std::string& hostile, const std::string& small,
                                            const std::string& edit) {
    return {{hostile, small, edit}, {small, hostile, edit}, {small, edit, hostile}};
}

TEST_F(HostileContentTest, ElementsWithTooManyAttributesEndTheMergeNamingTheLimit) {
    const std::size_t over = xml::XmlDoc::theAttributeLimit + 1;
    wordDocument({p("one"), p("two")}, "Editor").write(path("small.docx"));
    wordDocument({p("one"), p("changed")}, "Editor").write(path("edit.docx"));
    wordDocument({p("one"), "<w:p" + attributes(over, "w:") + "><w:r><w:t>two</w:t></w:r></w:p>"}, "Editor")
        .write(path("hostile.docx"));
    slidetest::Presentation presentation;
    presentation.package().write(path("small.pptx"));
    presentation.slides[1].text = "changed";
    presentation.package().write(path("edit.pptx"));
    presentation.slides[1].text = "two";
    packagetest::Package hostile = presentation.package();
    std::string& slide = hostile.parts["/ppt/slides/slide2.xml"].bytes;
    slide.insert(slide.find("<p:sp>") + 5, attributes(over, ""));
    hostile.write(path("hostile.pptx"));

    const std::string message = "an element has more attributes than the attribute limit: limit = " +
                                std::to_string(xml::XmlDoc::theAttributeLimit);
    for (const char* format : {"docx", "pptx"}) {
        const std::string extension = std::string(".") + format;
        for (const auto& inputs : roles("hostile" + extension, "small" + extension, "edit" + extension)) {
            SCOPED_TRACE(format + (" " + inputs[0] + " " + inputs[1] + " " + inputs[2]));
            const RunResult r = merge(std::string(format) + "-vessa-1.0", inputs, "result" + extension);
            EXPECT_EQ(2, r.status) << r.log;
            EXPECT_NE(std::string::npos, r.log.find(message)) << r.log;
            EXPECT_FALSE(fs::exists(dir / ("result" + extension)));
            EXPECT_EQ(0u, temporaryFiles());
        }
    }
}

// The bytes of an ASCII text in UTF-16, little-endian, after a byte order mark.
std::string utf16(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char c : text)
        bytes += std::string{c, '\0'};
    return bytes;
}

// The limits hold whatever the encoding of a part: too many attributes in
// UTF-16 and a part in another encoding end the merge with status 2 and a
// message, as does a part with more elements than the limit, while a part
// in UTF-16 within the limits merges.
TEST_F(HostileContentTest, PartsInEveryEncodingAreHeldToTheLimits) {
    const auto document = [](const std::string& declaration, const std::string& body) {
        return declaration + "<w:document xmlns:w=\"" + std::string(theWord) + "\"><w:body>" + body +
               "</w:body></w:document>";
    };
    const std::string utf16Declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    wordDocument({p("one"), p("two")}, "Editor").write(path("small.docx"));
    wordDocument({p("one"), p("changed")}, "Editor").write(path("edit.docx"));
    packagetest::Package package = wordDocument({}, "Editor");
    std::string& part = package.parts["/word/document.xml"].bytes;

    part = utf16(document(utf16Declaration, p("one") + p("two") + p("three")));
    package.write(path("utf16.docx"));
    part = utf16(document(utf16Declaration, p("one") + "<w:p" +
                                                attributes(xml::XmlDoc::theAttributeLimit + 1, "w:") +
                                                "><w:r><w:t>two</w:t></w:r></w:p>"));
    package.write(path("attributes.docx"));
    part = document("<?xml version=\"1.0\" encoding=\"IBM037\"?>", p("one") + p("two"));
    package.write(path("ebcdic.docx"));
    std::string many;
    for (std::size_t i = 0; i < xml::XmlDoc::theElementLimit; ++i)
        many += "<w:p/>";
    part = document("", many);
    package.write(path("elements.docx"));

    struct Row {
        const char* base;
        int status;
        std::string message;
    } rows[] = {
        {"attributes.docx", 2, "an element has more attributes than the attribute limit: limit = " +
                                   std::to_string(xml::XmlDoc::theAttributeLimit)},
        {"ebcdic.docx", 2, "the text declares an encoding other than UTF-8 and UTF-16: encoding = IBM037"},
        {"elements.docx", 2, "the text has more elements than the element limit: limit = " +
                                 std::to_string(xml::XmlDoc::theElementLimit)},
        {"utf16.docx", 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.base);
        const RunResult r = merge("docx-vessa-1.0", {row.base, "small.docx", "edit.docx"}, "result.docx");
        EXPECT_EQ(row.status, r.status) << r.log;
        EXPECT_NE(std::string::npos, r.log.find(row.message)) << r.log;
        EXPECT_EQ(row.status == 0, fs::exists(dir / "result.docx"));
        EXPECT_EQ(0u, temporaryFiles());
    }
    // The base's third paragraph, which neither leg has, is gone; leg 2's
    // change is in.
    std::string merged;
    for (const auto& entry : packagetest::readEntries(path("result.docx")))
        if (entry.first == "/word/document.xml")
            merged = entry.second;
    EXPECT_NE(std::string::npos, merged.find("changed"));
    EXPECT_EQ(std::string::npos, merged.find("three"));
}

// A base paragraph four times longer than the word-level merge takes, which
// both legs replace: the merge falls back to whole paragraphs, within the
// run's limits, and reports the conflict.
TEST_F(HostileContentTest, ParagraphTooLongForAWordMergeIsMergedWhole) {
    std::string words;
    while (words.size() < 4 * orvek::TextMerge::theTextLimit)
        words += "word ";
    wordDocument({p("one"), p(words), p("three")}, "Editor").write(path("base.docx"));
    wordDocument({p("one"), p("first edit"), p("three")}, "Editor").write(path("leg1.docx"));
    wordDocument({p("one"), p("second edit"), p("three")}, "Editor").write(path("leg2.docx"));

    const RunResult r = merge("docx-vessa-1.0", {"base.docx", "leg1.docx", "leg2.docx"}, "result.docx");
    EXPECT_EQ(1, r.status) << r.log;
    ASSERT_TRUE(fs::exists(dir / "result.docx"));
    std::string document;
    for (const auto& entry : packagetest::readEntries(path("result.docx")))
        if (entry.first == "/word/document.xml")
            document = entry.second;
    EXPECT_NE(std::string::npos, document.find("one"));
    EXPECT_NE(std::string::npos, document.find("three"));
    EXPECT_EQ(0u, temporaryFiles());
}

// A chart whose axis ids cannot be read ends the merge with status 2 and a
// log naming what is wrong.
TEST_F(HostileContentTest, ChartWithUnreadableAxisIdEndsTheMergeNamingIt) {
    struct Row {
        const char* name;
        const char* axis;
        const char* message;
    };
    const Row rows[] = {
        {"axis id without val", "<c:axId/>", "an axis id has no val"},
        {"axis id that is no number", "<c:axId val=\"x\"/>", "axis id is not a whole number"},
    };
    wordDocument({p("one"), p("two")}, "Editor").write(path("small.docx"));
    wordDocument({p("one"), p("changed")}, "Editor").write(path("edit.docx"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wordDocument({p("one"), p("two")}, "Editor")
            .xml("/word/charts/chart1.xml",
                 "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart>"
                 "<c:plotArea><c:valAx>" +
                     std::string(row.axis) + "</c:valAx></c:plotArea></c:chart></c:chartSpace>",
                 packagetest::theChartType)
            .rel("/word/document.xml", {"rId9", "chart", "charts/chart1.xml"})
            .write(path("hostile.docx"));
        const RunResult r = merge("docx-vessa-1.0", {"hostile.docx", "small.docx", "edit.docx"}, "result.docx");
        EXPECT_EQ(2, r.status) << r.log;
        EXPECT_NE(std::string::npos, r.log.find(row.message)) << r.log;
        EXPECT_FALSE(fs::exists(dir / "result.docx"));
        EXPECT_EQ(0u, temporaryFiles());
    }
}

// Memory that runs out ends the merge as any failure does: status 2, the
// failure report in the log, no result and no temporary file left; never a
// signal. The large inputs need several times the address space the runs
// may take, which is about twice what a merge of small inputs needs.
TEST_F(HostileContentTest, MemoryRunningOutEndsTheMergeWithItsFailureStatus) {
    if (!dovetel_test::addressSpaceLimitsWork())
        GTEST_SKIP() << "no address-space limit under the address sanitizer";
    wordDocument({p("one"), p("two")}, "Editor").write(path("small.docx"));
    wordDocument({p("one"), p("changed")}, "Editor").write(path("edit.docx"));
    // Within the element limits: the run is stopped by its memory alone.
    const std::size_t count = 400000;
    std::vector<std::string> paragraphs;
    paragraphs.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        paragraphs.push_back(p("paragraph " + std::to_string(i) + " of a long body"));
    wordDocument(paragraphs, "Editor").write(path("large.docx"));
    paragraphs[1] = p("changed by leg 1");
    wordDocument(paragraphs, "Editor").write(path("large1.docx"));
    paragraphs[1] = p("paragraph 1 of a long body");
    paragraphs[count - 2] = p("changed by leg 2");
    wordDocument(paragraphs, "Editor").write(path("large2.docx"));
    paragraphs.clear();

    dovetel_test::RunLimits limits;
    limits.cpuSeconds = 120;
    limits.addressSpace = rlim_t(768) << 20;
    struct Row {
        const char* name;
        std::vector<std::string> inputs;
        int status;
    };
    const Row rows[] = {
        {"small inputs", {"small.docx", "edit.docx", "small.docx"}, 0},
        {"large inputs", {"large.docx", "large1.docx", "large2.docx"}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(dir / "logs");
        fs::remove(dir / "result.docx");
        const RunResult r = run("-m -p docx-vessa-1.0 -b " + row.inputs[0] + " -1 " + row.inputs[1] + " -2 " +
                                    row.inputs[2] + " -r result.docx",
                                true, limits);
        ASSERT_EQ(row.status, r.status) << r.err;
        EXPECT_EQ(row.status == 0, fs::exists(dir / "result.docx"));
        EXPECT_EQ(0u, temporaryFiles());
        if (row.status != 0) {
            EXPECT_NE(std::string::npos, r.log.find("|Info|: Rev. ")) << r.log;
            EXPECT_NE(std::string::npos, r.log.find("|Error|: ")) << r.log;
        }
    }
}

} // namespace hostile_content_test
