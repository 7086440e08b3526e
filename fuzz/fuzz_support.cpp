/*
 * Gives the fuzz targets a running engine, a scratch folder and a check that aborts. startUp() has
 * to come before writeScratch(), as it creates the folder. Writing a name again replaces the file,
 * so targets with fixed names do not fill the disk.
 */
#include "fuzz/targets.h"

#include "core/error/qverror.h"
#include "core/global/global_object_manager.h"

#include <boost/filesystem.hpp>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace fs = boost::filesystem;

namespace fuzz {

namespace {

fs::path gScratch;
// Null before startUp() and after shutDown(); a set pointer makes a second startUp() return at
// once.
glb::GlobalObjectManager* gManager = nullptr;

void removeScratch() {
    // The overload with an error code does not throw on a file system error, which in an exit
    // handler would end in terminate.
    boost::system::error_code ignored;
    fs::remove_all(gScratch, ignored);
}

} // namespace

void startUp() {
    if (gManager)
        return;
    gScratch = fs::temp_directory_path() / fs::unique_path("dovetel-fuzz-%%%%-%%%%");
    fs::create_directories(gScratch);
    // Exit handlers run in reverse order of registration: being first, this one runs after
    // shutDown(), when the services logging into the folder are gone.
    std::atexit(removeScratch);
    // Only critical records are logged, into the scratch folder. With
    // profiling the memory manager runs its pending releases at shut-down,
    // so that what is left is a leak.
    const std::string logDirectory = "--log.directory=" + gScratch.string();
    const char* argv[] = {"dovetel-fuzz", "--log.level=7", logDirectory.c_str(), "--memory.profiling=1", nullptr};
    gManager = new glb::GlobalObjectManager(4, argv);
    check(gManager->startupResult() == qv::ok, "start-up failed");
    // libFuzzer ends the process by exit(): the services are shut down
    // before the static objects they use are destroyed.
    std::atexit(shutDown);
}

void shutDown() {
    delete gManager;
    gManager = nullptr;
}

std::string writeScratch(const std::string& name, const std::uint8_t* data, std::size_t size) {
    const std::string path = (gScratch / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closed before the check, so that a failure to flush the last bytes counts too.
    out.close();
    check(bool(out), "cannot write the scratch file");
    return path;
}

std::string writeScratch(const std::string& name, const std::string& bytes) {
    return writeScratch(name, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void splitThree(const std::uint8_t* data, std::size_t size, std::string (&parts)[3]) {
    const char separator = '\x1e';
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t begin = 0;
    for (int i = 0; i < 3; ++i) {
        // begin is one past the size once the input is used up. With | as the separator, "a|b"
        // gives "a" (begin 2), then "b" (begin 4, size 3), then an empty part. A begin equal to
        // the size is still a valid start of an empty part.
        if (begin > input.size()) {
            parts[i].clear();
            continue;
        }
        // The third part takes the rest, further separators included.
        std::size_t end = i < 2 ? input.find(separator, begin) : std::string::npos;
        if (end == std::string::npos)
            end = input.size();
        parts[i] = input.substr(begin, end - begin);
        begin = end + 1;
    }
}

void check(bool condition, const char* message) {
    if (condition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", message);
    std::abort();
}

} // namespace fuzz
