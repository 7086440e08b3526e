// Documents written by other tools, read in place from the shared corpus.

#include "compare/comparer.h"
#include "compare/formatter/plain_formatter.h"
#include "compare/formatter/vessa_formatter.h"
#include "core/error/qverror.h"
#include "core/primitive/tests/corpus_folder.h"
#include "docx-plain/convertor.h"
#include "docx-plain/sax_library.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_archive_writer.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <sstream>

namespace fs = boost::filesystem;

namespace corpus_test {

const fs::path theCorpus = fs::path(dovetel_test::corpusFolder());

// Directory iteration has no fixed order, so the paths are sorted to make runs and their failure
// messages repeatable. The extension includes its dot, subfolders are not entered, and a missing
// folder throws, which is why the tests check for it first.
std::vector<fs::path> filesIn(const fs::path& dir, const std::string& extension) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() == extension && fs::is_regular_file(entry.path()))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string render(const fs::path& file) {
    docx::Convertor convertor;
    std::string text;
    const qv::ECode code = convertor.convert(primitive::LocalPathFactory::create(file.string()), text);
    // The error is fetched only on failure, because its pointer is dereferenced. The check is not
    // fatal, so the caller still gets whatever text was produced.
    EXPECT_EQ(qv::ok, code) << (code == qv::ok ? "" : qv::describe(*qv::getError()));
    return text;
}

// The result is everything the formatter holds, so each call needs a new formatter for the report
// to cover this comparison alone.
std::string report(const std::string& first, const std::string& second, comp::IFormatterSPtr formatter) {
    std::istringstream a(first), b(second);
    comp::Comparer comparer(4, 50);
    EXPECT_EQ(qv::ok, comparer.compare(a, b, formatter));
    return formatter->str();
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    // The search resumes one byte after the last hit, so overlapping hits count too: "aa" is found
    // twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

bool showsChange(const std::string& html) {
    // The quotes keep document text from matching: the HTML writer turns a quote in the text into
    // &quot;, so only real markup contains these strings.
    return html.find("class=\"diff text change\"") != std::string::npos ||
           html.find("class=\"diff text insert\"") != std::string::npos ||
           html.find("class=\"diff text delete\"") != std::string::npos;
}

// Copies a package with one word put in front of the first text of the
// main document. False when the copy could not be made.
bool writeEditedCopy(const fs::path& from, const fs::path& to) {
    zip::ZipArchiveReader reader;
    if (qv::isError(reader.open(primitive::LocalPathFactory::create(from.string()))))
        return false;
    std::vector<zip::ZipArchiveReader::Files> files;
    if (qv::isError(reader.getZipFiles(files)))
        return false;
    zip::ZipArchiveWriter writer;
    if (qv::isError(writer.open(primitive::LocalPathFactory::create(to.string()))))
        return false;
    for (const auto& file : files) {
        std::string bytes;
        if (qv::isError(reader.uncompress(file.path, bytes)))
            return false;
        if (file.path->value() == "/word/document.xml") {
            // Searching for "<w:t" alone would also hit "<w:tbl>" or "<w:tab/>". As npos is the
            // largest value, min picks the earlier hit, or the only one: npos and 120 give 120.
            std::size_t at = std::min(bytes.find("<w:t>"), bytes.find("<w:t "));
            if (at != std::string::npos)
                bytes.insert(bytes.find('>', at) + 1, "Dovetel ");
        }
        if (qv::isError(writer.add(file.path, bytes)))
            return false;
    }
    return !qv::isError(writer.close());
}

class CorpusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(qv::ok, library().initialize()); }
    static docx::SaxLibrary& library() {
        // Built on the first call and kept until the program ends, so one initialization serves
        // every test of the suite.
        static docx::SaxLibrary instance;
        return instance;
    }

    // A skip here bypasses the test body but not TearDown, which then finds dir_ still empty. The
    // random part of the folder name keeps parallel runs apart.
    void SetUp() override {
        if (!fs::is_directory(theCorpus / "docx"))
            GTEST_SKIP() << "no corpus at " << theCorpus.string();
        dir_ = fs::temp_directory_path() / fs::unique_path("dovetel-corpus-%%%%-%%%%");
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!dir_.empty())
            fs::remove_all(dir_);
    }

    fs::path dir_;
};

// Every document renders, compares against itself with nothing changed and
// against a copy with one more word, whose report shows the change exactly
// when the renderings differ. Both reports close every div and row.
TEST_F(CorpusTest, EveryDocumentRendersAndCompares) {
    const std::vector<fs::path> files = filesIn(theCorpus / "docx", ".docx");
    // Without this check an empty folder would let the loop below pass without testing anything.
    ASSERT_FALSE(files.empty());
    std::size_t edited = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string text = render(file);

        const std::string same = report(text, text, boost::make_shared<comp::VessaFormatter>());
        EXPECT_FALSE(showsChange(same));
        const std::string samePlain = report(text, text, boost::make_shared<comp::PlainFormatter>());
        EXPECT_TRUE(samePlain.empty() || samePlain.compare(0, 2, "S:") == 0);
        // The line feed ties the prefix to the start of a line, since the same two characters may
        // occur inside the text. The check above covers the first line.
        EXPECT_EQ(std::string::npos, samePlain.find("\n<:"));
        EXPECT_EQ(std::string::npos, samePlain.find("\n>:"));

        const fs::path copy = dir_ / file.filename();
        ASSERT_TRUE(writeEditedCopy(file, copy));
        const std::string editedText = render(copy);
        const std::string html = report(text, editedText, boost::make_shared<comp::VessaFormatter>());
        // Comparing two booleans tests both directions: a difference that is not reported fails,
        // and so does a reported change between equal renderings.
        EXPECT_EQ(text != editedText, showsChange(html));
        EXPECT_EQ(count(html, "<div "), count(html, "</div>"));
        EXPECT_EQ(count(html, "<tr "), count(html, "</tr>"));
        const std::string plain = report(text, editedText, boost::make_shared<comp::PlainFormatter>());
        // The added word may show up as a changed paragraph or as an inserted one, so either
        // prefix will do.
        EXPECT_EQ(text != editedText, plain.find("C:") != std::string::npos ||
                                          plain.find(">:") != std::string::npos);
        if (text != editedText) {
            ++edited;
            EXPECT_NE(std::string::npos, editedText.find("Dovetel"));
        }
    }
    // Multiplying first matters in integer arithmetic, as 9 / 10 alone is 0. With 50 files the
    // limit is 45, so at least 46 must differ; with 5 files it is 4, so all must.
    EXPECT_GT(edited, files.size() * 9 / 10) << "the edit reaches the rendering of most documents";
}

// Hostile and damaged packages: an external entity renders as nothing,
// the others fail with a report.
TEST_F(CorpusTest, BadPackages) {
    // SetUp looks only for the "docx" folder, so this one needs its own check.
    if (!fs::is_directory(theCorpus / "bad"))
        GTEST_SKIP() << "no corpus at " << (theCorpus / "bad").string();
    for (const fs::path& file : filesIn(theCorpus / "bad", ".docx")) {
        SCOPED_TRACE(file.filename().string());
        docx::Convertor convertor;
        std::string text;
        // Clears what an earlier file left, so that the report read below belongs to this
        // conversion.
        qv::resetError();
        const qv::ECode code = convertor.convert(primitive::LocalPathFactory::create(file.string()), text);
        EXPECT_NE(qv::ok, code);
        const qv::ErrorSPtr report = qv::handleError();
        EXPECT_TRUE(report) << "a failure leaves its report";
        EXPECT_EQ("", text);
        // A part that declares an entity is refused before it is read.
        if (report && file.filename() == "poi__ExternalEntityInText.docx") {
            EXPECT_EQ(qv::invalidDataFormat, code);
            EXPECT_EQ("A document type declaration is not allowed in a package part", report->messageStack());
        }
    }
}

} // namespace corpus_test
