// Runs saved fuzz inputs through a target without libFuzzer:
// fuzz_replay <target> <file or folder>... Ends non-zero on a missing
// target or input; a failing input aborts, like it does under the fuzzer.

#include "fuzz/targets.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

namespace fs = boost::filesystem;

namespace {

struct Target {
    const char* name;
    int (*run)(const std::uint8_t*, std::size_t);
};

// Names are compared exactly. The usage text in main repeats this list by hand, so a new target
// goes into both.
const Target theTargets[] = {
    {"archive", fuzz::runArchive},
    {"xml_part", fuzz::runXmlPart},
    {"text_merge", fuzz::runTextMerge},
    {"docx_plain", fuzz::runDocxPlain},
    {"docx_package", fuzz::runDocxPackage},
    {"docx_merge", fuzz::runDocxMerge},
    {"pptx_package", fuzz::runPptxPackage},
    {"pptx_merge", fuzz::runPptxMerge},
};

// Takes a folder's regular files without descending into subfolders. A path that is neither a
// folder nor a regular file gives an empty list, which main reports as an error.
std::vector<fs::path> inputsOf(const fs::path& path) {
    std::vector<fs::path> inputs;
    if (fs::is_directory(path)) {
        for (const fs::directory_entry& entry : fs::directory_iterator(path))
            if (fs::is_regular_file(entry.path()))
                inputs.push_back(entry.path());
        // Directory order is unspecified; sorting makes runs repeatable.
        std::sort(inputs.begin(), inputs.end());
    } else if (fs::is_regular_file(path)) {
        inputs.push_back(path);
    }
    return inputs;
}

} // namespace

int main(int argc, char** argv) {
    const Target* target = nullptr;
    for (const Target& t : theTargets)
        if (argc > 1 && std::strcmp(argv[1], t.name) == 0)
            target = &t;
    // Checked before startUp, so this return needs no shutDown.
    if (!target || argc < 3) {
        std::cerr << "usage: fuzz_replay <target> <file or folder>...\n"
                     "targets: archive xml_part text_merge docx_plain docx_package docx_merge pptx_package pptx_merge\n";
        return 2;
    }
    fuzz::startUp();
    std::size_t count = 0;
    for (int i = 2; i < argc; ++i) {
        const std::vector<fs::path> inputs = inputsOf(argv[i]);
        // An empty folder ends the run too, even when earlier arguments have already been
        // replayed.
        if (inputs.empty()) {
            std::cerr << "no input in " << argv[i] << "\n";
            fuzz::shutDown();
            return 2;
        }
        for (const fs::path& input : inputs) {
            std::ifstream in(input.string(), std::ios::binary);
            // The extra parentheses keep this from being parsed as a function declaration.
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Printed and flushed before the run: if the target aborts, the last name shown is the
            // failing input.
            std::cout << input.filename().string() << std::endl;
            // The result is ignored because targets return 0 and report failure by aborting.
            target->run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
    }
    fuzz::shutDown();
    std::cout << count << " inputs replayed through " << target->name << "\n";
    return 0;
}
