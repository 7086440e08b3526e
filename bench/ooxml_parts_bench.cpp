// Times reading every part of a package into parts and XML parts (content
// types first, XML parsed and made canonical, other parts inflated) and
// regenerating its content types part, against the floor of reading it:
// `unzip -p` of each XML entry piped into `xmllint --noout`, and one unzip
// into a folder followed by one xmllint over all XML entries.
//
//   ooxml_parts_bench [package, default (or ""): the largest of the corpus's "large"] [runs, default 7]
//
// unzip and xmllint (Debian's unzip and libxml2-utils) must be on the PATH.

#include "bench/bench_timing.h"
#include "core/global/global_object_manager.h"
#include "core/xml/string_output_buffer.h"
#include "core/xml/xml_element.h"
#include "open_xml/configuration/ooxml_merge_options.h"
#include "open_xml/part/content_type_part.h"
#include "open_xml/part/xml_part.h"
#include "orvek/document/document.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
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

// Measures how long a package takes to be read into part objects and its content types part to be
// generated anew, next to two shell pipelines that unpack and parse the same XML. readPackage does
// the measured work and also records the names of the XML entries. main calls it once untimed,
// builds both shell commands from those names, and then times the three ways in turn in every run.
// This class merely supplies the document that the content types parts are constructed with, and
// its methods return error codes.
class BenchDocument : public orvek::Document {
public:
    qv::ECode getObject(orvek::ObjectSPtr&) override { return qv::notImplemented; }
    qv::ECode getMetadata(orvek::ObjectSPtr&) override { return qv::unexpected; }
    qv::ECode createOutputDocument(const orvek::ObjectSPtr&, orvek::OutputDocumentSPtr&) override {
        return qv::notImplemented;
    }
};

// Returns an empty string when the folder is missing or holds no regular file above zero bytes. Of
// files with equal size, the first one met is kept.
std::string largestPackage() {
    const fs::path folder = fs::path(DOVETEL_CORPUS_DIR) / "large";
    std::string best;
    std::uintmax_t bestSize = 0;
    if (fs::is_directory(folder)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (fs::is_regular_file(entry.path()) && fs::file_size(entry.path()) > bestSize) {
                bestSize = fs::file_size(entry.path());
                best = entry.path().string();
            }
        }
    }
    return best;
}

// Single quotes stop the shell from interpreting anything inside, and a quote in the text has to
// close the string, add an escaped quote and open it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// unzip reads entry names as patterns.
std::string pattern(const std::string& name) {
    // The content types part needs this in every package: [Content_Types].xml becomes
    // \[Content_Types\].xml, as the brackets would otherwise match a single character.
    std::string out;
    for (const char c : name) {
        if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The content types entry is put into xmlEntries but not counted in xmlParts, so after a full
// reading the list is one longer than that count.
struct Reading {
    std::size_t xmlParts = 0;
    std::size_t otherParts = 0;
    std::size_t contentTypesBytes = 0;
    std::vector<std::string> xmlEntries; // without the leading '/'
};

// Reads the package and regenerates its content types part.
qv::ECode readPackage(const std::string& file, Reading& reading) {
    // The reader and the parts are local, so releasing them falls within the time that main
    // measures around the call.
    const orvek::DocumentSPtr document = boost::make_shared<BenchDocument>();
    auto reader = boost::make_shared<zip::ZipArchiveReader>();
    QV_TRY(reader->open(primitive::LocalPathFactory::create(file)));
    std::vector<zip::ZipArchiveReader::Files> files;
    QV_TRY(reader->getZipFiles(files));

    // This comes before the loop because the type of every other part is looked up in it, and the
    // type decides whether a part is parsed or just inflated.
    const auto input = boost::make_shared<ooxml::ContentTypePart>(document);
    xml::XmlDocSPtr typesDoc;
    QV_TRY(input->uncompress(reader, typesDoc));
    QV_TRY(input->initWithXml(typesDoc));
    reading.xmlEntries.push_back(ooxml::ContentTypePart::thePath->value().substr(1));

    std::vector<ooxml::PartSPtr> parts;
    ooxml::ContentTypePart::TypeMap types;
    for (const zip::ZipArchiveReader::Files& entry : files) {
        const ooxml::PartPathSPtr path = ooxml::PartPathFactory::create(entry.path->value());
        // Already read above, and it must not enter the map from which the new content types part
        // is made.
        if (path->isEqual(*ooxml::ContentTypePart::thePath))
            continue;
        ooxml::ContentTypeSPtr type;
        QV_TRY(input->getContentType(path, type));
        ooxml::PartSPtr part = ooxml::PartPartial::Builder()
                                   .set_path(path)
                                   .set_contentType(type)
                                   .set_crc(entry.crc)
                                   .set_size(entry.uncompressedSize)
                                   .finalize();
        // The part is given its reader before its content is asked for, in either branch below.
        part->setReader(reader);
        bool isXml = false;
        QV_TRY(ooxml::ContentTypePart::isXmlPart(type, isXml));
        if (isXml) {
            xml::XmlDocSPtr doc;
            QV_TRY(ooxml::PartBase::uncompress(part, doc));
            // The root is a node within doc and is freed with it, so the element is created as
            // borrowed and doc is handed over alongside.
            xmlNode* root = xmlDocGetRootElement(doc.get());
            part = ooxml::XmlPartPartial::Builder()
                       .set_path(path)
                       .set_contentType(type)
                       .set_crc(entry.crc)
                       .set_xmlElement(xml::XmlElementFactory::create(root, doc, xml::XmlObject::borrowed))
                       .finalize();
            ++reading.xmlParts;
            reading.xmlEntries.push_back(path->value().substr(1));
        } else {
            // The bytes are dropped at once: this branch is there to spend the time of inflating
            // the part.
            primitive::DataSPtr bytes;
            QV_TRY(part->obtainData(bytes));
            ++reading.otherParts;
        }
        types[path] = type;
        parts.push_back(part);
    }

    // A second object, filled from the collected map instead of the parsed input, so that the text
    // is really generated and not carried over.
    const auto output = boost::make_shared<ooxml::ContentTypePart>(document);
    QV_TRY(output->initWithMap(types));
    xml::XmlDocSPtr generated;
    QV_TRY(output->generateXml(ooxml::MergeOptions().revision, generated));
    std::string text;
    QV_TRY(xml::StringOutputBuffer::convert(generated, text));
    reading.contentTypesBytes = text.size();
    QV_TRY(reader->close());
    return qv::ok;
}

// Returns -1 for any status but zero. A steady clock never yields a negative time, so the caller
// can tell failure from a very short run.
double timeShell(const std::string& command) {
    const Clock::time_point start = Clock::now();
    const int status = std::system(command.c_str());
    const double elapsed = millisecondsSince(start);
    return status == 0 ? elapsed : -1;
}

} // namespace

int main(int argc, const char** argv) {
    // Testing the first character lets an empty argument stand for the default, so that a number
    // of runs can be given without naming a package.
    const std::string file = argc > 1 && argv[1][0] ? argv[1] : largestPackage();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    if (file.empty()) {
        std::cerr << "no package given and no corpus at " << DOVETEL_CORPUS_DIR << "\n";
        return 2;
    }
    static const char* startArgv[] = {"ooxml_parts_bench", nullptr};
    glb::GlobalObjectManager manager(1, startArgv);
    if (qv::isError(manager.startupResult())) {
        std::cerr << "start-up failed\n";
        return 2;
    }

    // This untimed reading supplies the entry names for the commands and the counts for the
    // report. It also means that the first timed run does not meet the file for the first time.
    Reading first;
    if (qv::isError(readPackage(file, first))) {
        std::cerr << qv::describe(*qv::getError()) << "\n";
        return 2;
    }
    std::string perEntry;
    std::string xmlFiles;
    // Merely a name so far: unzip creates the folder when the second command runs.
    const fs::path folder = fs::temp_directory_path() / fs::unique_path("ooxml-bench-%%%%-%%%%");
    for (const std::string& entry : first.xmlEntries) {
        // A pipeline returns the status of its last command, here xmllint, and the exit stops at
        // the first failure instead of letting a later success hide it. The name is escaped as a
        // pattern first and then quoted for the shell.
        perEntry += "unzip -p " + quoted(file) + " " + quoted(pattern(entry)) + " | xmllint --noout - || exit 1; ";
        // These are plain paths for xmllint, so they are quoted but not escaped as patterns.
        xmlFiles += " " + quoted((folder / entry).string());
    }
    // Removing the folder first gives every run the same starting point, and that removal is part
    // of the measured time. All entries are unpacked, including those that are not XML.
    const std::string oneUnzip = "rm -rf " + quoted(folder.string()) + " && unzip -qq -o " + quoted(file) + " -d " +
                                 quoted(folder.string()) + " && xmllint --noout" + xmlFiles;

    std::vector<double> ours, pipelines, floors;
    for (int run = 0; run < runs; ++run) {
        Reading reading;
        const Clock::time_point start = Clock::now();
        if (qv::isError(readPackage(file, reading)))
            return 2;
        ours.push_back(millisecondsSince(start));
        // The command already contains quoted names, so it is quoted once more as a whole to reach
        // the inner shell as one argument.
        pipelines.push_back(timeShell("sh -c " + quoted(perEntry)));
        floors.push_back(timeShell("sh -c " + quoted(oneUnzip)));
        // Checked before the medians are taken, since a -1 among the times would distort them.
        if (pipelines.back() < 0 || floors.back() < 0) {
            std::cerr << "unzip or xmllint failed\n";
            return 2;
        }
    }
    fs::remove_all(folder);

    std::cout << "package: " << file << " (" << fs::file_size(file) << " bytes; " << first.xmlParts
              << " XML parts, " << first.otherParts << " other parts; content types part " << first.contentTypesBytes
              << " bytes)\n"
              << "median of " << runs << " runs, in milliseconds:\n"
              << "  read into parts + regenerate content types: " << median(ours) << "\n"
              << "  unzip -p | xmllint --noout, per XML entry:  " << median(pipelines) << "\n"
              << "  unzip -d + one xmllint --noout over all:    " << median(floors) << "\n";
    return 0;
}
