// Times three-way merges of word-processing documents and presentations
// from the command line against the floor of the same work done plainly:
// inflate every entry of the three inputs and parse each XML entry with
// libxml2, then serialise the parts of one and deflate them into a new
// archive. The floor runs as a process of its own (this program with
// --floor), so both sides pay a program start and both get a peak resident
// size, read as /usr/bin/time -v reads it (wait4). It runs on the heap the
// program runs on (the module core_heap) and, for comparison, on the C
// library's default heap (package_merge_bench_default_heap, the same
// source without that module); the ratios are to the first.
//
// The legs are made here by scripted edits:
//   .docx: in word/document.xml, leg 1 changes a word in the paragraphs at
//          10% and 40% of the plain paragraphs and inserts a paragraph after
//          the one at 55%; leg 2 changes a word at 70% and 90% and deletes
//          the paragraph at 25%; in a body of next to no text leg 1 adds
//          a paragraph at its start and leg 2 one at its end;
//   .pptx: leg 1 edits the text of slides 1 and 2, leg 2 that of slide 5
//          (of the last slide of a shorter presentation).
// Runs alternate between the sides; each line gives the medians of wall
// time, of user plus system time and of the peak resident size, and the
// ratios to the floor. With a reference dovetel-files (another build, say
// main's) it runs in the same alternation and the results of the two must
// hold the same entries, byte for byte, the time of the merge and the
// revision of the build left out.
//
//   package_merge_bench <dovetel-files> <docx | pptx | package> [runs, default 5] [reference dovetel-files]
//   package_merge_bench --floor <base> <leg 1> <leg 2> <result>
//   package_merge_bench --read <package>...  (inflates and parses them: the floor of reading)
//   package_merge_bench --legs <package> <folder>    (writes base, leg1 and leg2 there, to profile with)

#include "bench/bench_timing.h"
#include "core/global/global_object_manager.h"
#include "core/memory/heap/heap.h"
#include "core/primitive/system/local_path.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/filesystem.hpp>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = boost::filesystem;
using bench::Clock;
using bench::median;
using bench::millisecondsSince;

typedef std::vector<std::pair<zip::ZipPathSPtr, std::string>> Entries;

bool looksLikeXml(const std::string& name) {
    const std::string::size_type dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    return extension == ".xml" || extension == ".rels" || extension == ".vml";
}

qv::ECode readEntries(const std::string& file, Entries& entries) {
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

qv::ECode writeEntries(const std::string& file, const Entries& entries) {
    zip::ZipArchiveWriter writer;
    QV_TRY(writer.open(primitive::LocalPathFactory::create(file)));
    for (const auto& entry : entries)
        QV_TRY(writer.add(entry.first, entry.second));
    QV_TRY(writer.close());
    return qv::ok;
}

std::string* entryText(Entries& entries, const std::string& name) {
    for (auto& entry : entries) {
        if (entry.first->value() == name)
            return &entry.second;
    }
    return nullptr;
}

// The packages inflated and each XML entry parsed; the entries of the
// first serialised again into `first` when it is given.
qv::ECode readPackages(const std::vector<std::string>& inputs, Entries* first) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        Entries entries;
        QV_TRY(readEntries(inputs[i], entries));
        const bool keep = i == 0 && first;
        for (auto& entry : entries) {
            if (!looksLikeXml(entry.first->value()))
                continue;
            xmlDoc* doc = xmlReadMemory(entry.second.data(), static_cast<int>(entry.second.size()),
                                        entry.first->value().c_str(), nullptr,
                                        XML_PARSE_NONET | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
            if (!doc)
                return qv::invalidDataFormat;
            if (keep) {
                xmlChar* text = nullptr;
                int size = 0;
                xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
                entry.second.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
                xmlFree(text);
            }
            xmlFreeDoc(doc);
        }
        if (keep)
            first->swap(entries);
    }
    return qv::ok;
}

// Three inputs inflated and parsed, one serialised and deflated.
qv::ECode floorMerge(const std::vector<std::string>& inputs, const std::string& out) {
    Entries result;
    QV_TRY(readPackages(inputs, &result));
    QV_TRY(writeEntries(out, result));
    return qv::ok;
}

// --- Presentation legs ---

// Puts the marker before the text of the slide's first a:t; false without one.
bool editSlide(Entries& entries, int slide, const std::string& marker) {
    std::string* xml = entryText(entries, "/ppt/slides/slide" + std::to_string(slide) + ".xml");
    const std::size_t at = xml ? xml->find("<a:t>") : std::string::npos;
    if (at == std::string::npos)
        return false;
    xml->insert(at + 5, marker);
    return true;
}

bool makePresentationLegs(Entries& one, Entries& two) {
    const bool first = editSlide(one, 1, "EDIT ONE ");
    editSlide(one, 2, "EDIT ONE ");
    bool second = false;
    for (int slide = 5; slide > 0 && !second; --slide)
        second = editSlide(two, slide, "EDIT TWO ");
    return first && second;
}

// --- Word-processing legs ---

struct Span {
    std::size_t begin, end; // [begin, end) of <w:p ...>...</w:p>
};

bool startsParagraph(const std::string& xml, std::size_t at) {
    return xml.compare(at, 4, "<w:p") == 0 && (xml[at + 4] == '>' || xml[at + 4] == ' ');
}

// Paragraphs whose text a plain edit may touch: no paragraph inside, some
// w:t text, and no field, section break, revision, text box or content
// control that an edit or a deletion could break.
std::vector<Span> plainParagraphs(const std::string& xml) {
    static const char* const avoided[] = {"fldChar", "fldSimple", "sectPr", "<w:ins ", "<w:del ", "txbx", "<w:sdt",
                                          "<w:object", "<w:drawing", "<w:pict", "w:commentRangeStart"};
    std::vector<Span> found;
    for (std::size_t at = xml.find("<w:p"); at != std::string::npos; at = xml.find("<w:p", at + 1)) {
        if (!startsParagraph(xml, at))
            continue;
        const std::size_t end = xml.find("</w:p>", at);
        if (end == std::string::npos)
            break;
        const std::string body = xml.substr(at, end - at);
        bool plain = body.find("<w:t>") != std::string::npos || body.find("<w:t ") != std::string::npos;
        for (std::size_t p = body.find("<w:p", 1); plain && p != std::string::npos; p = body.find("<w:p", p + 1))
            plain = !startsParagraph(body, p);
        for (const char* word : avoided)
            plain = plain && body.find(word) == std::string::npos;
        if (plain)
            found.push_back({at, end + 6});
    }
    return found;
}

// The position just after the opening tag of the paragraph's first w:t.
std::size_t firstTextAt(const std::string& xml, const Span& paragraph) {
    for (std::size_t at = xml.find("<w:t", paragraph.begin); at < paragraph.end; at = xml.find("<w:t", at + 1)) {
        if (xml[at + 4] == '>' || xml[at + 4] == ' ')
            return xml.find('>', at) + 1;
    }
    return std::string::npos;
}

bool makeWordLegs(Entries& one, Entries& two) {
    std::string* first = entryText(one, "/word/document.xml");
    std::string* second = entryText(two, "/word/document.xml");
    if (!first || !second)
        return false;
    const std::vector<Span> paragraphs = plainParagraphs(*first);
    if (paragraphs.size() < 10) {
        // Next to no text: leg 1 adds a paragraph at the start of the body,
        // leg 2 one at its end, before the body's section properties.
        const std::size_t body = first->find("<w:body>");
        const std::size_t close = second->rfind("</w:body>");
        if (body == std::string::npos || close == std::string::npos)
            return false;
        first->insert(body + 8, "<w:p><w:r><w:t>A paragraph added by leg one.</w:t></w:r></w:p>");
        std::size_t end = second->rfind("<w:sectPr", close);
        if (end == std::string::npos || end < second->rfind("</w:p>", close))
            end = close;
        second->insert(end, "<w:p><w:r><w:t>A paragraph added by leg two.</w:t></w:r></w:p>");
        return true;
    }
    const auto at = [&paragraphs](int percent) { return paragraphs[paragraphs.size() * percent / 100]; };
    // Edits from the end backwards, so that the earlier positions hold.
    const Span inserted = at(55);
    first->insert(inserted.end, "<w:p><w:r><w:t>A paragraph inserted by leg one.</w:t></w:r></w:p>");
    first->insert(firstTextAt(*first, at(40)), "EDITONE ");
    first->insert(firstTextAt(*first, at(10)), "EDITONE ");

    second->insert(firstTextAt(*second, at(90)), "EDITTWO ");
    second->insert(firstTextAt(*second, at(70)), "EDITTWO ");
    // Deleted only where a paragraph comes before it, so that no cell or
    // body is left without one.
    Span deleted = at(25);
    for (std::size_t k = paragraphs.size() * 25 / 100; k < paragraphs.size() * 35 / 100; ++k) {
        if (second->compare(paragraphs[k].begin - 6, 6, "</w:p>") == 0) {
            deleted = paragraphs[k];
            break;
        }
    }
    second->erase(deleted.begin, deleted.end - deleted.begin);
    return true;
}

// Writes the package again as the base and the two edited legs; adds the
// inflated size of the three to `inflated`.
bool writeInputs(const std::string& file, const std::string& base, const std::string& leg1, const std::string& leg2,
                 double& inflated) {
    const std::string name = fs::path(file).filename().string();
    Entries entries;
    if (qv::isError(readEntries(file, entries)) || qv::isError(writeEntries(base, entries))) {
        std::cerr << name << ": cannot be read\n";
        return false;
    }
    Entries one = entries, two = entries;
    const bool word = fs::path(file).extension() == ".docx";
    if (!(word ? makeWordLegs(one, two) : makePresentationLegs(one, two)) ||
        qv::isError(writeEntries(leg1, one)) || qv::isError(writeEntries(leg2, two))) {
        std::cerr << name << ": no place for the edits\n";
        return false;
    }
    for (const Entries* input : {&entries, &one, &two}) {
        for (const auto& entry : *input)
            inflated += static_cast<double>(entry.second.size());
    }
    return true;
}

// --- Running ---

struct Figures {
    std::vector<double> wallMs, cpuS, peakMiB;
    int status = 0;
};

// Runs the program with the arguments, its output thrown away; adds its
// figures and answers its exit status (-1 when it did not exit).
int runMeasured(const std::vector<std::string>& arguments, Figures& figures) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (::wait4(child, &status, 0, &usage) != child)
        return -1;
    figures.wallMs.push_back(millisecondsSince(start));
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    figures.cpuS.push_back(seconds(usage.ru_utime) + seconds(usage.ru_stime));
    figures.peakMiB.push_back(usage.ru_maxrss / 1024.0);
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return figures.status;
}

// The entries with the time of the merge, written into the core
// properties, and the revision of the build that made them left out.
bool sameResults(const std::string& a, const std::string& b) {
    static const std::regex made("<dcterms:modified[^<]*</dcterms:modified>|Rev\\. dovetel-files/[^ ]*");
    Entries first, second;
    if (qv::isError(readEntries(a, first)) || qv::isError(readEntries(b, second)) || first.size() != second.size())
        return false;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (first[i].first->value() != second[i].first->value() ||
            std::regex_replace(first[i].second, made, "") != std::regex_replace(second[i].second, made, ""))
            return false;
    }
    return true;
}

// The lines of a failed run's log from its first error on, up to its
// call stack: the reason for a refusal.
void printRefusal(const std::string& log) {
    std::FILE* file = std::fopen(log.c_str(), "r");
    if (!file)
        return;
    char line[4096];
    bool printing = false;
    while (std::fgets(line, sizeof line, file)) {
        if (std::strstr(line, "CALL STACK"))
            break;
        printing = printing || std::strstr(line, "|Error|");
        if (printing)
            std::cerr << "    " << line;
    }
    std::fclose(file);
}

std::vector<std::string> largePackages(const std::string& extension) {
    const fs::path folder = fs::path(DOVETEL_CORPUS_DIR) / "large";
    std::vector<std::string> found;
    if (fs::is_directory(folder)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (fs::is_regular_file(entry.path()) && entry.path().extension() == "." + extension)
                found.push_back(entry.path().string());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

const char* floorHeap() {
#ifdef DOVETEL_BENCH_DEFAULT_HEAP
    return "system";
#else
    return mem::heapName();
#endif
}

void printLine(const std::string& label, const Figures& figures, const Figures& floor) {
    const double wall = median(figures.wallMs), cpu = median(figures.cpuS), peak = median(figures.peakMiB);
    std::printf("  %-19s %9.0f ms  cpu %7.2f s  peak %7.1f MiB  status %d", label.c_str(), wall, cpu, peak,
                figures.status);
    if (&figures != &floor)
        std::printf("  ratio %5.2f (cpu %5.2f)", wall / median(floor.wallMs), cpu / median(floor.cpuS));
    std::printf("\n");
}

} // namespace

int main(int argc, const char** argv) {
#ifndef DOVETEL_BENCH_DEFAULT_HEAP
    mem::configureHeap();
#endif
    static const char* startArgv[] = {"package_merge_bench", nullptr};
    glb::GlobalObjectManager manager(1, startArgv);
    if (qv::isError(manager.startupResult())) {
        std::cerr << "start-up failed\n";
        return 2;
    }
    if (argc == 6 && std::strcmp(argv[1], "--floor") == 0)
        return qv::isError(floorMerge({argv[2], argv[3], argv[4]}, argv[5])) ? 2 : 0;
    if (argc > 2 && std::strcmp(argv[1], "--read") == 0)
        return qv::isError(readPackages(std::vector<std::string>(argv + 2, argv + argc), nullptr)) ? 2 : 0;
    if (argc == 4 && std::strcmp(argv[1], "--legs") == 0) {
        const fs::path folder = argv[3];
        double inflated = 0;
        return writeInputs(argv[2], (folder / "base").string(), (folder / "leg1").string(),
                           (folder / "leg2").string(), inflated)
                   ? 0
                   : 2;
    }
    if (argc < 3) {
        std::cerr << "usage: package_merge_bench <dovetel-files> <docx | pptx | package> [runs] [reference]\n"
                     "       package_merge_bench --floor <base> <leg 1> <leg 2> <result>\n"
                     "       package_merge_bench --read <package>...\n";
        return 2;
    }
    const std::string exe = fs::absolute(argv[1]).string();
    const std::string what = argv[2];
    const std::vector<std::string> files = fs::is_regular_file(what) ? std::vector<std::string>{what} : largePackages(what);
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string reference = argc > 4 ? fs::absolute(argv[4]).string() : std::string();
    if (files.empty()) {
        std::cerr << "no " << what << " package at " << DOVETEL_CORPUS_DIR << "/large\n";
        return 2;
    }
    const std::string self = fs::canonical("/proc/self/exe").string();
    const fs::path work = fs::temp_directory_path() / fs::unique_path("package-bench-%%%%-%%%%");
    fs::create_directories(work);
    const std::string base = (work / "base").string(), leg1 = (work / "leg1").string(), leg2 = (work / "leg2").string();
    int status = 0;
    for (const std::string& file : files) {
        const std::string name = fs::path(file).filename().string();
        const bool word = fs::path(file).extension() == ".docx";
        double inflated = 0;
        if (!writeInputs(file, base, leg1, leg2, inflated)) {
            status = 2;
            continue;
        }
        // A log folder of its own, so that a refusal is found in it.
        const fs::path logs = work / ("logs-" + name);
        const auto mergeLine = [&](const std::string& program, const std::string& result) {
            return std::vector<std::string>{program, "-m", "-p", word ? "docx-vessa-1.0" : "pptx-vessa-1.0", "-b", base,
                                            "-1", leg1, "-2", leg2, "-r", result, "--log.directory", logs.string()};
        };
        const std::string ours = (work / "ours").string(), theirs = (work / "reference").string();
        std::vector<std::pair<std::vector<std::string>, Figures>> sides;
        sides.push_back({{self, "--floor", base, leg1, leg2, (work / "floor").string()}, Figures()});
        sides.push_back({{self + "_default_heap", "--floor", base, leg1, leg2, (work / "floor").string()}, Figures()});
        sides.push_back({mergeLine(exe, ours), Figures()});
        if (!reference.empty())
            sides.push_back({mergeLine(reference, theirs), Figures()});
        bool failed = false;
        for (int run = 0; run < runs && !failed; ++run) {
            for (std::size_t k = 0; k < sides.size() && !failed; ++k) {
                auto& side = sides[run % 2 ? sides.size() - 1 - k : k];
                // Status 1 (conflicts) writes a result as well.
                const int code = runMeasured(side.first, side.second);
                if (code != 0 && code != 1) {
                    std::cerr << name << ": " << side.first[0] << " failed with status " << code << "\n";
                    printRefusal((logs / "dovetel_00.log").string());
                    failed = true;
                }
            }
        }
        if (failed) {
            status = 2;
            continue;
        }
        std::printf("%s: inflated inputs %.1f MiB, %d runs, floor on the program's heap (%s)\n", name.c_str(),
                    inflated / (1 << 20), runs, floorHeap());
        printLine("floor", sides[0].second, sides[0].second);
        printLine("floor, default heap", sides[1].second, sides[0].second);
        printLine("dovetel-files", sides[2].second, sides[0].second);
        std::printf("  %-19s to the default heap's floor: ratio %5.2f (cpu %5.2f)\n", "",
                    median(sides[2].second.wallMs) / median(sides[1].second.wallMs),
                    median(sides[2].second.cpuS) / median(sides[1].second.cpuS));
        std::printf("  %-19s peak / inflated inputs %.2f\n", "", median(sides[2].second.peakMiB) * (1 << 20) / inflated);
        if (!reference.empty()) {
            printLine("reference", sides[3].second, sides[0].second);
            const bool same = sameResults(ours, theirs);
            std::printf("  results %s\n", same ? "identical to the reference's" : "DIFFER from the reference's");
            if (!same)
                status = 2;
        }
        std::fflush(stdout);
    }
    fs::remove_all(work);
    return status;
}
