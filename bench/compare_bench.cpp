// Times compare mode on two 300-page documents that differ in 1% of their
// paragraphs: the phases in this process, then the whole dovetel-files run.
//
//   compare_bench [dovetel-files] [runs]

#include "bench/bench_timing.h"
#include "compare/comparer.h"
#include "compare/formatter/vessa_formatter.h"
#include "core/error/qverror.h"
#include "docx-plain/convertor.h"
#include "docx-plain/sax_library.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <vector>

namespace fs = boost::filesystem;

namespace {

using bench::median;

// Builds two large Word packages from generated text and takes two sets of timings over them.
// makeTexts fills two parallel lists of paragraph texts, writeDocx turns each list into a package
// in a temporary folder, and main converts both packages to strings in this process and compares
// those. When a program path is given, main then times that program as a child process on the same
// two files. The conversion library is initialised before the first conversion, and the folder has
// to stay until the last run is over.
const int thePages = 300;
const int theParagraphsPerPage = 12;
const int theWordsPerParagraph = 70;

// The words are joined by single spaces and put into XML unescaped, so a new entry must hold
// neither blanks nor markup characters.
const char* const theWords[] = {"the",    "merge",  "document", "changes", "review", "paragraph", "table",
                                "office", "version", "tracked", "result", "compare", "section",  "header",
                                "draft",  "legal",  "clause",   "party",   "agree",  "within",    "notice"};

// The text must have a space at or after its middle, because substr throws when find returns npos.
// It is inserted as it stands, so it must not need XML escaping.
std::string paragraphXml(const std::string& text) {
    // Two runs, as word processors tend to split them.
    const std::size_t half = text.find(' ', text.size() / 2);
    // The second run begins with the space that was found, which is why both texts ask for
    // preserved space. "cell one of table 119" has 21 characters, so the search starts at 10,
    // finds the space at 11 and gives "cell one of" and " table 119".
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text.substr(0, half) + "</w:t></w:r><w:r><w:rPr><w:b/></w:rPr>"
           "<w:t xml:space=\"preserve\">" + text.substr(half) + "</w:t></w:r></w:p>";
}

// The paragraphs of the base document; every hundredth one gets a changed word in the other.
void makeTexts(std::vector<std::string>& first, std::vector<std::string>& second) {
    // The fixed seed gives the same documents on every run with the same standard library, so
    // timings from different days can be compared.
    std::mt19937 random(2024);
    // Both bounds of the distribution are inclusive, hence the last index rather than the number
    // of words.
    std::uniform_int_distribution<std::size_t> word(0, sizeof(theWords) / sizeof(theWords[0]) - 1);
    const int count = thePages * theParagraphsPerPage;
    for (int i = 0; i < count; ++i) {
        // The number in front makes every paragraph distinct, even if the random words should
        // repeat.
        std::string text = "P" + std::to_string(i);
        for (int w = 0; w < theWordsPerParagraph; ++w)
            text += std::string(" ") + theWords[word(random)];
        // The unchanged text is stored before the edit below, so both lists keep equal length and
        // the same index means the same paragraph.
        first.push_back(text);
        // With 3600 paragraphs this picks 50, 150 and so on up to 3550, which makes 36 changes,
        // none of them in the first or last paragraph.
        if (i % 100 == 50) {
            // The insertion goes in front of an existing space and brings its own, so "a b"
            // becomes "a amended b" and the neighbouring words stay whole.
            const std::size_t at = text.find(' ', text.size() / 3);
            text.insert(at, " amended");
        }
        second.push_back(text);
    }
}

// Returns false as soon as opening, adding or closing fails. The message for the user is left to
// the caller.
bool writeDocx(const fs::path& path, const std::vector<std::string>& paragraphs) {
    const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const std::string rels = "http://schemas.openxmlformats.org/package/2006/relationships";
    const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    std::string body;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        body += paragraphXml(paragraphs[i]);
        // A table follows paragraphs 119, 239 and so on, giving 30 tables for 3600 paragraphs.
        // Their cell texts depend on the index alone, so they are equal in both documents and add
        // no differences.
        if (i % 120 == 119) {
            body += "<w:tbl><w:tr><w:tc>" + paragraphXml("cell one of table " + std::to_string(i)) +
                    "</w:tc><w:tc>" + paragraphXml("cell two of table " + std::to_string(i)) + "</w:tc></w:tr></w:tbl>";
        }
    }
    const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"" + w +
                                 "\"><w:body>" + body + "</w:body></w:document>";
    // A PAGE field with a stored result of 1: the instruction lies between begin and separate, the
    // shown text between separate and end.
    const std::string footer =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:ftr xmlns:w=\"" + w +
        "\"><w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>1</w:t></w:r><w:r><w:fldChar "
        "w:fldCharType=\"end\"/></w:r></w:p></w:ftr>";
    // The relationship targets are relative to the folder of their source: word/document.xml from
    // the package root, footer1.xml from /word. Renaming an entry means changing its target too.
    const std::pair<const char*, std::string> entries[] = {
        {"/[Content_Types].xml",
         "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
        {"/_rels/.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"" + rels + "\"><Relationship Id=\"rId1\" Type=\"" +
                             type + "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
        {"/word/_rels/document.xml.rels", "<?xml version=\"1.0\"?><Relationships xmlns=\"" + rels +
                                              "\"><Relationship Id=\"rId1\" Type=\"" + type +
                                              "footer\" Target=\"footer1.xml\"/></Relationships>"},
        {"/word/document.xml", document},
        {"/word/footer1.xml", footer},
    };
    zip::ZipArchiveWriter writer;
    if (qv::isError(writer.open(primitive::LocalPathFactory::create(path.string()))))
        return false;
    for (const auto& entry : entries) {
        if (qv::isError(writer.add(zip::ZipPathFactory::create(entry.first), entry.second)))
            return false;
    }
    // The result of closing counts as well, so a package that could not be finished is not
    // measured.
    return !qv::isError(writer.close());
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv) {
    const std::string exe = argc > 1 ? argv[1] : "";
    // Text that is not a number gives 0 from atoi, and max raises it to 1, so median never gets an
    // empty list. The default is odd, which makes the median a time that was really measured.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;

    const fs::path dir = fs::temp_directory_path() / fs::unique_path("dovetel-bench-%%%%-%%%%");
    fs::create_directories(dir);
    std::vector<std::string> first, second;
    makeTexts(first, second);
    if (!writeDocx(dir / "a.docx", first) || !writeDocx(dir / "b.docx", second)) {
        std::cerr << "cannot write the documents in " << dir.string() << std::endl;
        return 1;
    }
    // Rounding up matches the choice in makeTexts: (3600 + 99) / 100 is 36. The paragraphs inside
    // tables are not in this count.
    std::cout << first.size() << " paragraphs (" << thePages << " pages), "
              << (first.size() + 99) / 100 << " of them changed; " << fs::file_size(dir / "a.docx") / 1024
              << " KiB per package" << std::endl;

    docx::SaxLibrary library;
    if (qv::isError(library.initialize()))
        return 1;
    std::vector<double> convertTimes, compareTimes;
    std::size_t reportSize = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        std::string a, b;
        // New convertors in each run keep state from an earlier conversion out of the timing.
        docx::Convertor convertA, convertB;
        if (qv::isError(convertA.convert(primitive::LocalPathFactory::create((dir / "a.docx").string()), a)) ||
            qv::isError(convertB.convert(primitive::LocalPathFactory::create((dir / "b.docx").string()), b))) {
            std::cerr << qv::describe(*qv::getError()) << std::endl;
            return 1;
        }
        convertTimes.push_back(seconds(start));
        // The clock restarts here, so the comparison time includes setting up the streams, the
        // formatter and the comparer, but not the conversion.
        start = std::chrono::steady_clock::now();
        std::istringstream as(a), bs(b);
        comp::IFormatterSPtr formatter = boost::make_shared<comp::VessaFormatter>();
        comp::Comparer comparer(4, 50);
        if (qv::isError(comparer.compare(as, bs, formatter)))
            return 1;
        compareTimes.push_back(seconds(start));
        // Taken after the time is stored, so fetching the report text is not measured. The value
        // of the last run is the one printed.
        reportSize = formatter->str().size();
    }
    std::cout << "render both: median " << median(convertTimes) * 1000 << " ms; compare and report: median "
              << median(compareTimes) * 1000 << " ms (" << reportSize / 1024 << " KiB of HTML) over " << runs
              << " runs" << std::endl;

    if (!exe.empty()) {
        std::vector<double> totals;
        for (int run = 0; run < runs; ++run) {
            // The command changes into the folder first so that the short file names work. A
            // relative program path containing a slash would therefore be looked up from that
            // folder; give an absolute one, or a name on the PATH.
            const std::string command = "cd '" + dir.string() + "' && '" + exe +
                                        "' -c -1 a.docx -2 b.docx -r report.html --log.directory logs > /dev/null";
            // This time includes starting the shell and the process, which the figures above do
            // not, so the two are not directly comparable.
            const auto start = std::chrono::steady_clock::now();
            if (std::system(command.c_str()) != 0) {
                std::cerr << "dovetel-files failed" << std::endl;
                return 1;
            }
            totals.push_back(seconds(start));
        }
        std::cout << "dovetel-files -c: median " << median(totals) * 1000 << " ms over " << runs << " runs\n";
    }
    fs::remove_all(dir);
    return 0;
}
