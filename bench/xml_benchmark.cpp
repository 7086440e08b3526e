// Parse, checksum and serialisation throughput of the XML layer on one large
// part, and the cost of copying many subtrees into one document.
//
//   build/bench/xml_benchmark [--benchmark_filter=...]
//
// The part is word/document.xml of the corpus's largest document (about
// 12 MB), read with `unzip -p`; DOVETEL_XML_PART names another XML file.
// Without either, a WordprocessingML body of about 10 MB is generated.

#include "core/memory/memory_manager.h"
#include "core/xml/libxml2_parser_init.h"
#include "core/xml/string_output_buffer.h"
#include "core/xml/xml_node.h"

#include <benchmark/benchmark.h>
#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Returns what the command writes to its standard output, or an empty string if it cannot be
// started or ends with an error. part() relies on that to move on to the generated text.
std::string readCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[1 << 16];
        std::size_t count;
        // Appends by count, not as a C string, so zero bytes survive.
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, count);
        // pclose() waits for the command and gives its exit status. Output of a failed command is
        // dropped, as it may be cut short.
        if (pclose(pipe) != 0)
            out.clear();
    }
    return out;
}

// Builds a body of small, similar paragraphs, numbered so that no two are equal.
std::string generatedPart() {
    std::ostringstream text;
    text << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         << "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:body>";
    // The size is checked before each paragraph, so the text ends with the first whole paragraph
    // that reaches 10,000,000 bytes.
    for (int i = 0; text.tellp() < 10 * 1000 * 1000; ++i) {
        text << "<w:p w:rsidR=\"00" << i << "\"><w:pPr><w:pStyle w:val=\"Normal\"/><w:jc w:val=\"both\"/></w:pPr>"
             << "<w:r><w:rPr><w:b/><w:lang w:val=\"en-US\"/></w:rPr><w:t xml:space=\"preserve\">Paragraph " << i
             << " of the generated body, with some text to merge.</w:t></w:r></w:p>";
    }
    text << "</w:body></w:document>";
    return text.str();
}

// Loads the text on the first call and afterwards returns the same string, so timed loops can call
// it at no real cost. A file named in the environment is taken as it is, with no fallback; the
// generated body is used only when unzip yields nothing.
const std::string& part() {
    static const std::string text = [] {
        if (const char* path = std::getenv("DOVETEL_XML_PART")) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            std::cerr << "part: " << path << "\n";
            return bytes.str();
        }
        const std::string docx = std::string(DOVETEL_CORPUS_DIR) + "/large/poi__bug65649.docx";
        std::string bytes = readCommand("unzip -p '" + docx + "' word/document.xml 2>/dev/null");
        if (!bytes.empty()) {
            std::cerr << "part: word/document.xml of " << docx << "\n";
            return bytes;
        }
        std::cerr << "part: generated WordprocessingML body\n";
        return generatedPart();
    }();
    return text;
}

// Parses a new document on each call, so a caller may change or release its own. A failure ends
// the program, which spares the callers a check.
xml::XmlDocSPtr parsed() {
    xml::XmlDocSPtr doc;
    if (qv::isError(xml::XmlDoc::parse("word/document.xml", part(), doc))) {
        std::cerr << "the part does not parse\n";
        std::exit(1);
    }
    return doc;
}

void BM_Parse(benchmark::State& state) {
    for (auto _ : state) {
        // Declared inside the timed loop, so letting go of the document at the end of each round
        // counts towards the parse time.
        xml::XmlDocSPtr doc;
        benchmark::DoNotOptimize(xml::XmlDoc::parse("word/document.xml", part(), doc));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * part().size());
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

void BM_Checksum(benchmark::State& state) {
    const xml::XmlDocSPtr doc = parsed();
    // The root belongs to `doc`, which must stay alive through the loop.
    xmlNode* root = xmlDocGetRootElement(doc.get());
    for (auto _ : state) {
        // Reset in each round, so no round starts from the previous checksum.
        unsigned long long checksum = 0;
        benchmark::DoNotOptimize(xml::XmlNode::getChecksum(root, checksum));
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * part().size());
}
BENCHMARK(BM_Checksum)->Unit(benchmark::kMillisecond);

void BM_Serialise(benchmark::State& state) {
    const xml::XmlDocSPtr doc = parsed();
    std::size_t size = 0;
    for (auto _ : state) {
        // A new string each round, so the time includes growing its memory from nothing.
        std::string out;
        benchmark::DoNotOptimize(xml::StringOutputBuffer::convert(doc, out));
        size = out.size();
    }
    // Counts the bytes of the input part, not of the output, so the rate compares directly with
    // those for parsing and checksums; the output size is reported apart.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * part().size());
    state.counters["output_MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_Serialise)->Unit(benchmark::kMillisecond);

// Releasing a parsed part node by node, as a memory manager's batch does.
void BM_FreeAtOnce(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        xml::XmlDocSPtr doc = parsed();
        // A deep copy gives a raw document that no smart pointer owns, as free() takes it over.
        // The parsed original is dropped while the clock is stopped, so only the copy's release is
        // timed.
        xmlDoc* raw = xmlCopyDoc(doc.get(), 1);
        doc.reset();
        state.ResumeTiming();
        xml::XmlDoc::free(raw, mem::nullMemoryManager);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * part().size());
}
// The fixed count stops the library from adding rounds until enough timed work has gathered, since
// each round also costs an untimed parse and copy.
BENCHMARK(BM_FreeAtOnce)->Unit(benchmark::kMillisecond)->Iterations(5);

// Same set-up as BM_FreeAtOnce, but the document goes to a memory manager that works with a thread
// pool. The pool and manager serve all rounds, and the time of a round ends when free() returns.
void BM_FreeNodeByNode(benchmark::State& state) {
    auto pool = boost::make_shared<tpool::ThreadPool>(2, 2);
    auto manager = boost::make_shared<mem::MemoryManager>(pool);
    for (auto _ : state) {
        state.PauseTiming();
        xml::XmlDocSPtr doc = parsed();
        xmlDoc* raw = xmlCopyDoc(doc.get(), 1);
        doc.reset();
        state.ResumeTiming();
        xml::XmlDoc::free(raw, manager);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * part().size());
    // Both are finished once, after the last round, when the clock has already stopped.
    pool->finish();
    manager->finish();
}
BENCHMARK(BM_FreeNodeByNode)->Unit(benchmark::kMillisecond)->Iterations(5);

// Skips text, comments and other nodes that are not elements, and returns null if no element is
// left. The node itself must not be null.
xmlNode* firstElementChild(xmlNode* node) {
    xmlNode* child = node->children;
    while (child && child->type != XML_ELEMENT_NODE)
        child = child->next;
    return child;
}

// Copies the first paragraph of the part k times to the end of the body of
// a full copy of the part, as packing does. With wholeTree each copy is
// followed by a reconciliation of the whole target, for comparison.
void packChildren(benchmark::State& state, bool wholeTree) {
    const xml::XmlDocSPtr source = parsed();
    // Goes from the root to its first element child and on to that one's first element child, so
    // the part needs elements at both levels. The paragraph belongs to `source`, which therefore
    // lives through all rounds.
    xmlNode* paragraph = firstElementChild(firstElementChild(xmlDocGetRootElement(source.get())));
    const long count = state.range(0);
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh target each round keeps the copies from piling up, so every round starts from a
        // tree of the same size.
        xml::XmlDocSPtr target = parsed();
        xmlNode* targetBody = firstElementChild(xmlDocGetRootElement(target.get()));
        state.ResumeTiming();
        for (long copied = 0; copied < count; ++copied) {
            xmlNode* copy = nullptr;
            // The whole tree is walked only after a successful copy and only if asked for. That
            // walk makes each copy cost time in proportion to the entire part, not just to the
            // paragraph.
            if (qv::isError(xml::XmlNode::cloneNode(paragraph, targetBody, copy)) ||
                (wholeTree && qv::isError(xml::XmlNode::promoteNamespaces(xmlDocGetRootElement(target.get())))))
                std::exit(1);
        }
        state.PauseTiming();
        // Freed while the clock is stopped, because the target holds a full copy of the part and
        // its release would blur the cost of copying.
        target.reset();
        state.ResumeTiming();
    }
    // Takes effect only for a benchmark registered with Complexity().
    state.SetComplexityN(count);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void BM_PackChildren(benchmark::State& state) { packChildren(state, false); }
// Runs with 256, 1024 and 4096 copies and fits the times to a straight line, the growth expected
// if a copy's cost does not depend on how many came before.
BENCHMARK(BM_PackChildren)->Unit(benchmark::kMillisecond)->RangeMultiplier(4)->Range(256, 4096)->Complexity(benchmark::oN);

void BM_PackChildrenReconcilingWholeTree(benchmark::State& state) { packChildren(state, true); }
// Runs with only 4, 16 and 64 copies and a single round, as every copy brings a walk over the
// whole tree.
BENCHMARK(BM_PackChildrenReconcilingWholeTree)->Unit(benchmark::kMillisecond)->RangeMultiplier(4)->Range(4, 64)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    // Has to come before any parsing, so it precedes the benchmarks.
    if (qv::isError(LibXML2ParserInit::initialize()))
        return 1;
    // Besides printing the size, this first call to part() loads the text, so no benchmark has the
    // loading in its time.
    std::cerr << "part size: " << part().size() << " bytes\n";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
