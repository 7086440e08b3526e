// Times loading a package into the package document's group and packing it
// back unchanged, against the floor of the same round trip done plainly:
// inflate each entry, parse each XML entry with libxml2 and serialise it,
// and deflate everything into a new archive at the same level.
//
//   package_document_bench [package, default (or ""): each of the two largest word-processing packages of the corpus's "large"] [runs, default 7]
//
// Presentations need their slide directories: without them their slides,
// layouts and masters relate in a cycle, which the package document refuses.

#include "bench/bench_timing.h"
#include "core/global/global_object_manager.h"
#include "core/primitive/system/local_path.h"
#include "open_xml/configuration/ooxml_document_context.h"
#include "open_xml/document/ooxml_document.h"
#include "open_xml/object/ooxml_metadata.h"
#include "open_xml/part/unique_part_manager.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/system/global_memory_manager.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;
using bench::Clock;
using bench::median;
using bench::millisecondsSince;

// Measures loading a package into a group and packing it again, and sets that against a plain
// round trip that inflates, parses, serialises and deflates the entries one by one. ours drives
// the document class through its roundTrip, floorRoundTrip does the plain work with the same zip
// reader and writer, and main alternates the two for each file and prints the ratio of their
// medians. The metadata class here is what the builder fills during loading; its conversion to a
// group reports success and leaves the argument untouched.
class BenchMetadata : public ooxml::OoxmlMetadata {
public:
    class Builder : public ooxml::OoxmlMetadataPartial::Builder {
    public:
        Builder() : ooxml::OoxmlMetadataPartial::Builder(new BenchMetadata) {}
    };
    qv::ECode convertToGroup(orvek::GroupSPtr&) override { return qv::ok; }
};

// A package format without directories or hooks of its own.
class BenchPackageDocument : public ooxml::OoxmlDocument {
public:
    explicit BenchPackageDocument(const std::string& path)
        : ooxml::OoxmlDocument(primitive::LocalPathFactory::create(path)) {}

    // Each step feeds the next: the whole object is explained into a group, and the group is
    // packed into a new object that is dropped on return. Both steps use the context that
    // packageContext also returns, so they work with the same settings.
    qv::ECode roundTrip() {
        // Created on the first call and shared by later ones, so its cost falls on the first run
        // alone.
        static const orvek::DescriptorSPtr descriptor = orvek::DescriptorFactory::create("bench package");
        orvek::ObjectSPtr whole, group, packed;
        BenchMetadata::Builder metadata;
        QV_TRY(getObject(whole));
        QV_TRY(explainDocument(whole, descriptor, metadata, context_, group));
        QV_TRY(packDocument(group, boost::make_shared<ooxml::UniquePartManager>(), "docx", context_, packed));
        return qv::ok;
    }

protected:
    ooxml::OoxmlDocumentContextSPtr packageContext() const override { return context_; }
    // Lists the entries and refuses none by its kind; an error can come just from the reader.
    qv::ECode checkMyFileType(std::vector<zip::ZipArchiveReader::Files>& files) override {
        return reader_->getZipFiles(files);
    }
    bool partIsCanonical(const ooxml::PartPathSPtr&, const ooxml::ContentTypeSPtr&) override { return true; }
    qv::ECode registerAgencies(const ooxml::ContentTypeSPtr&, ooxml::PartPartial::Builder&) override { return qv::ok; }
    qv::ECode processPartsDuringDocExplain(const PartsByName&, const orvek::DependencyManagerSPtr&) override {
        return qv::ok;
    }
    bool shouldIgnoreRelationship(const ooxml::PartSPtr&, const ooxml::RelationshipSPtr&) override { return false; }

private:
    const ooxml::OoxmlDocumentContextSPtr context_ = boost::make_shared<ooxml::OoxmlDocumentContext>();
};

// A document and its descriptor manager are made anew for each call, so no run can profit from
// what an earlier one loaded. The manager is set before the round trip starts.
qv::ECode ours(const std::string& file) {
    const auto document = boost::make_shared<BenchPackageDocument>(file);
    document->set_descriptorManager(boost::make_shared<orvek::DescriptorManager>());
    QV_TRY(document->roundTrip());
    return qv::ok;
}

// Goes by the text from the last dot, in lower case only: "/_rels/.rels" gives ".rels" and counts
// as XML, while a name without a dot gives an empty extension and does not.
bool looksLikeXml(const std::string& name) {
    const std::string::size_type dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    return extension == ".xml" || extension == ".rels" || extension == ".vml";
}

// The plain round trip over the same zip layer and libxml2.
qv::ECode floorRoundTrip(const std::string& file, const std::string& out) {
    // Entries are written in the order in which the reader lists them, and those that do not look
    // like XML pass through with their bytes unchanged.
    zip::ZipArchiveReader reader;
    QV_TRY(reader.open(primitive::LocalPathFactory::create(file)));
    std::vector<zip::ZipArchiveReader::Files> files;
    QV_TRY(reader.getZipFiles(files));
    zip::ZipArchiveWriter writer;
    QV_TRY(writer.open(primitive::LocalPathFactory::create(out)));
    for (const zip::ZipArchiveReader::Files& entry : files) {
        std::string bytes;
        QV_TRY(reader.uncompress(entry.path, bytes));
        if (looksLikeXml(entry.path->value())) {
            // Blank text nodes are dropped so that the formatted output below can indent afresh,
            // and network access is ruled out, which would spoil the timing.
            xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), entry.path->value().c_str(),
                                        nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
            if (!doc)
                return qv::invalidDataFormat;
            // libxml2 allocates this buffer and leaves it to the caller. The bytes are copied out
            // before it is released with xmlFree, and the tree is freed separately.
            xmlChar* text = nullptr;
            int size = 0;
            xmlDocDumpFormatMemoryEnc(doc, &text, &size, "UTF-8", 1);
            bytes.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size));
            xmlFree(text);
            xmlFreeDoc(doc);
        }
        QV_TRY(writer.add(entry.path, bytes));
    }
    QV_TRY(writer.close());
    QV_TRY(reader.close());
    return qv::ok;
}

// Returns at most count paths, largest first, and fewer or none if the folder is missing or has
// too few .docx files.
std::vector<std::string> largestPackages(std::size_t count) {
    const fs::path folder = fs::path(DOVETEL_CORPUS_DIR) / "large";
    std::vector<std::pair<std::uintmax_t, std::string>> found;
    if (fs::is_directory(folder)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (fs::is_regular_file(entry.path()) && entry.path().extension() == ".docx")
                found.emplace_back(fs::file_size(entry.path()), entry.path().string());
        }
    }
    // Sorting through reverse iterators puts the greatest pair first. Sizes of 5, 9 and 7 with a
    // count of 2 give the files of 9 and 7; equal sizes are ordered by path, so the choice does
    // not depend on how the folder is listed.
    std::sort(found.rbegin(), found.rend());
    std::vector<std::string> files;
    for (std::size_t i = 0; i < found.size() && i < count; ++i)
        files.push_back(found[i].second);
    return files;
}

} // namespace

int main(int argc, const char** argv) {
    const std::vector<std::string> files =
        argc > 1 && argv[1][0] ? std::vector<std::string>{argv[1]} : largestPackages(2);
    // At least one run is made whatever the argument says, because median needs a non-empty list.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    if (files.empty()) {
        std::cerr << "no package given and no corpus at " << DOVETEL_CORPUS_DIR << "\n";
        return 2;
    }
    static const char* startArgv[] = {"package_document_bench", nullptr};
    // Stays alive until main returns, and so outlasts every document and tree that the loop
    // creates.
    glb::GlobalObjectManager manager(1, startArgv);
    if (qv::isError(manager.startupResult())) {
        std::cerr << "start-up failed\n";
        return 2;
    }
    // One output name serves all runs and files; the file is removed once the runs for a package
    // are over.
    const fs::path out = fs::temp_directory_path() / fs::unique_path("package-bench-%%%%-%%%%.docx");

    for (const std::string& file : files) {
        std::vector<double> oursMs, floorMs;
        // Alternating the two round trips within a run lets a slow spell of the machine touch both
        // rather than just one.
        for (int run = 0; run < runs; ++run) {
            Clock::time_point start = Clock::now();
            if (qv::isError(ours(file))) {
                std::cerr << qv::describe(*qv::getError()) << "\n";
                return 2;
            }
            // Trees are released on the memory manager: their release counts.
            if (qv::isError(orvek::gMemoryManager->free(0)))
                qv::ignoreError();
            // Taken after the release above, so the figure covers the whole life of the loaded
            // trees.
            oursMs.push_back(millisecondsSince(start));

            start = Clock::now();
            if (qv::isError(floorRoundTrip(file, out.string()))) {
                std::cerr << "floor round trip failed\n";
                return 2;
            }
            floorMs.push_back(millisecondsSince(start));
        }
        fs::remove(out);
        const double a = median(oursMs);
        const double b = median(floorMs);
        // A ratio of 1 would mean that loading and packing costs no more than the plain round
        // trip: 300 ms against 200 ms prints 1.5.
        std::cout << fs::path(file).filename().string() << ": load and pack " << a << " ms, floor " << b
                  << " ms, ratio " << a / b << " (median of " << runs << ")\n";
    }
    return 0;
}
