// Times a three-way merge of a presentation from the command line against
// the floor of the same work done plainly: inflate every entry of the three
// inputs and parse each XML entry with libxml2, then serialise the parts of
// one and deflate them into a new archive. The legs are made here: leg 1
// edits the text of slides 1 and 2, leg 2 that of slide 5 (of the last
// slide of a shorter presentation, in a one-slide presentation the same
// slide: a conflict, which the merge writes too).
//
//   pptx_merge_bench <dovetel-files> [presentation, default: each of the corpus's "large"] [runs, default 5]

#include "bench/bench_timing.h"
#include "core/global/global_object_manager.h"
#include "core/primitive/system/local_path.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/filesystem.hpp>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

namespace fs = boost::filesystem;
using bench::Clock;
using bench::median;
using bench::millisecondsSince;

// The extension runs from the last dot, so "slide1.xml.rels" gives ".rels" and counts as XML. A
// name without a dot gives an empty extension and false. The comparison is case-sensitive.
bool looksLikeXml(const std::string& name) {
    const std::string::size_type dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    return extension == ".xml" || extension == ".rels" || extension == ".vml";
}

// Appends to `entries` without clearing it, in the order the archive lists its files, so callers
// pass an empty vector. Entries read before a failure stay in it.
qv::ECode readEntries(const std::string& file, std::vector<std::pair<zip::ZipPathSPtr, std::string>>& entries) {
    zip::ZipArchiveReader reader;
    QV_TRY(reader.open(primitive::LocalPathFactory::create(file)));
    std::vector<zip::ZipArchiveReader::Files> files;
    QV_TRY(reader.getZipFiles(files));
    for (const zip::ZipArchiveReader::Files& entry : files) {
        std::string bytes;
        QV_TRY(reader.uncompress(entry.path, bytes));
        entries.emplace_back(entry.path, bytes);
    }
    QV_TRY(reader.close());
    return qv::ok;
}

// Writes the entries in the vector's order, so an archive read by readEntries and written here
// keeps its entry order.
qv::ECode writeEntries(const std::string& file, const std::vector<std::pair<zip::ZipPathSPtr, std::string>>& entries) {
    zip::ZipArchiveWriter writer;
    QV_TRY(writer.open(primitive::LocalPathFactory::create(file)));
    for (const auto& entry : entries)
        QV_TRY(writer.add(entry.first, entry.second));
    QV_TRY(writer.close());
    return qv::ok;
}

// Puts the marker before the text of the slide's first a:t; false without one.
bool edit(std::vector<std::pair<zip::ZipPathSPtr, std::string>>& entries, int slide, const std::string& marker) {
    const std::string name = "/ppt/slides/slide" + std::to_string(slide) + ".xml";
    for (auto& entry : entries) {
        // An entry of another name and a slide without the exact tag "<a:t>" both give npos, so
        // the loop runs on and ends in false.
        const std::size_t at = entry.first->value() == name ? entry.second.find("<a:t>") : std::string::npos;
        if (at != std::string::npos) {
            // The 5 is the length of "<a:t>": "<a:t>Title" becomes "<a:t>EDIT ONE Title", with the
            // tags intact.
            entry.second.insert(at + 5, marker);
            return true;
        }
    }
    return false;
}

// Three inputs inflated and parsed, one serialised and deflated.
qv::ECode floorMerge(const std::vector<std::string>& inputs, const std::string& out) {
    std::vector<std::pair<zip::ZipPathSPtr, std::string>> result;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        std::vector<std::pair<zip::ZipPathSPtr, std::string>> entries;
        QV_TRY(readEntries(inputs[i], entries));
        for (auto& entry : entries) {
            if (!looksLikeXml(entry.first->value()))
                continue;
            xmlDoc* doc = xmlReadMemory(entry.second.data(), static_cast<int>(entry.second.size()),
                                        entry.first->value().c_str(), nullptr,
                                        XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
            // One entry that libxml2 cannot parse fails the whole floor. Nothing needs freeing
            // here, as there is no tree.
            if (!doc)
                return qv::invalidDataFormat;
            // All inputs are parsed, but only the first, the base, is turned back into text. Its
            // other entries, such as images, keep their inflated bytes and are deflated again with
            // the rest.
            if (i == 0) {
                xmlChar* text = nullptr;
                int size = 0;
                xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
                entry.second.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
                // The text was allocated by libxml2 and must go back through xmlFree; `assign` has
                // already copied it into the entry.
                xmlFree(text);
            }
            // Freed before the next entry is parsed, so only one tree is in memory at a time.
            xmlFreeDoc(doc);
        }
        if (i == 0)
            result = entries;
    }
    QV_TRY(writeEntries(out, result));
    return qv::ok;
}

std::vector<std::string> largePresentations() {
    const fs::path folder = fs::path(DOVETEL_CORPUS_DIR) / "large";
    std::vector<std::string> found;
    if (fs::is_directory(folder)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (fs::is_regular_file(entry.path()) && entry.path().extension() == ".pptx")
                found.push_back(entry.path().string());
        }
    }
    // Directory iteration has no set order; sorting keeps the report's lines in the same order
    // from run to run.
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace

int main(int argc, const char** argv) {
    if (argc < 2) {
        std::cerr << "usage: pptx_merge_bench <dovetel-files> [presentation] [runs]\n";
        return 2;
    }
    const std::string exe = argv[1];
    // An empty second argument also selects the corpus, which allows a run count to be given
    // without naming a presentation.
    const std::vector<std::string> files =
        argc > 2 && argv[2][0] ? std::vector<std::string>{argv[2]} : largePresentations();
    // atoi gives 0 for text that is no number, and max raises that or a negative count to 1, so
    // there is a run to take a median of.
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    if (files.empty()) {
        std::cerr << "no presentation given and none at " << DOVETEL_CORPUS_DIR << "/large\n";
        return 2;
    }
    static const char* startArgv[] = {"pptx_merge_bench", nullptr};
    glb::GlobalObjectManager manager(1, startArgv);
    if (qv::isError(manager.startupResult())) {
        std::cerr << "start-up failed\n";
        return 2;
    }
    // Each % becomes a random hexadecimal digit, so benches running at once get separate folders.
    const fs::path work = fs::temp_directory_path() / fs::unique_path("pptx-bench-%%%%-%%%%");
    fs::create_directories(work);
    const std::string base = (work / "base.pptx").string();
    const std::string leg1 = (work / "leg1.pptx").string();
    const std::string leg2 = (work / "leg2.pptx").string();
    const std::string result = (work / "result.pptx").string();
    // A file that fails sets this to 2 and the loop goes on to the next, so one bad package still
    // shows in the exit status.
    int status = 0;
    for (const std::string& file : files) {
        std::vector<std::pair<zip::ZipPathSPtr, std::string>> entries;
        // The base is written again by the same writer as the legs, so the packing of the original
        // file does not set it apart from them.
        if (qv::isError(readEntries(file, entries)) || qv::isError(writeEntries(base, entries))) {
            std::cerr << file << ": cannot be read\n";
            status = 2;
            continue;
        }
        auto one = entries;
        auto two = entries;
        const bool first = edit(one, 1, "EDIT ONE ");
        // The result is ignored because a one-slide presentation has no slide 2; only the edit of
        // slide 1 is required.
        edit(one, 2, "EDIT ONE ");
        bool second = false;
        // Tries slides 5 down to 1 and stops at the first that takes the marker. With three
        // slides, 5 and 4 are not found and slide 3 is edited.
        for (int slide = 5; slide > 0 && !second; --slide)
            second = edit(two, slide, "EDIT TWO ");
        if (!first || !second || qv::isError(writeEntries(leg1, one)) || qv::isError(writeEntries(leg2, two))) {
            std::cerr << file << ": no slide with text\n";
            status = 2;
            continue;
        }
        // The quotes keep paths with spaces whole for the shell. The logs go to the work folder
        // and are removed with it at the end.
        const std::string command = "'" + exe + "' -m -p pptx-vessa-1.0 -b '" + base + "' -1 '" + leg1 + "' -2 '" +
                                    leg2 + "' -r '" + result + "' --log.directory '" + work.string() +
                                    "' > /dev/null 2>&1";
        std::vector<double> oursMs, floorMs;
        int exitStatus = 0;
        for (int run = 0; run < runs; ++run) {
            Clock::time_point start = Clock::now();
            // This time includes starting a shell and the program, while the floor below runs
            // inside this process; keep that in mind when reading the ratio.
            const int code = std::system(command.c_str());
            oursMs.push_back(millisecondsSince(start));
            // Status 1 (conflicts) writes a result as well.
            exitStatus = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
            if (exitStatus != 0 && exitStatus != 1) {
                std::cerr << fs::path(file).filename().string() << ": the merge failed (" << code << ")\n";
                status = 2;
                break;
            }
            start = Clock::now();
            if (qv::isError(floorMerge({base, leg1, leg2}, (work / "floor.pptx").string()))) {
                std::cerr << "floor failed\n";
                status = 2;
                break;
            }
            floorMs.push_back(millisecondsSince(start));
        }
        // The merge's time is stored before its status is checked, so a failure of either side
        // leaves one more merge time than floor times, say 3 against 2, and the file gets no
        // result line.
        if (oursMs.size() != floorMs.size() || floorMs.empty())
            continue;
        const double a = median(oursMs);
        const double b = median(floorMs);
        // A merge of 300 ms over a floor of 200 ms prints ratio 1.5. The status shown is that of
        // the last run.
        std::cout << fs::path(file).filename().string() << ": merge " << a << " ms, floor " << b << " ms, ratio "
                  << a / b << " (median of " << runs << ", merge status " << exitStatus << ")\n";
    }
    fs::remove_all(work);
    return status;
}
