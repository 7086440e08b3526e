#ifndef DOVETEL_APPS_DOVETEL_TESTS_PROGRAM_TEST_H
#define DOVETEL_APPS_DOVETEL_TESTS_PROGRAM_TEST_H

// Runs dovetel-files in a fresh working folder, with its log in "logs" there,
// and collects the status and both output streams.

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace dovetel_test {

namespace fs = boost::filesystem;

struct RunResult {
    int status;
    std::string out;
    std::string err;
    std::string log; // the log file in "logs", when the run wrote one there
};

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Limits of one run: CPU seconds against hangs, address space against
// runaway memory; 0 leaves a limit as it is.
struct RunLimits {
    rlim_t cpuSeconds = 0;
    rlim_t addressSpace = 0;
    // Another user and group to run as (root only); 0 keeps the caller's.
    uid_t user = 0;
    gid_t group = 0;
};

// An address-space limit means nothing under the address sanitizer, which
// reserves far more address space than any program uses.
inline bool addressSpaceLimitsWork() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / fs::unique_path("dovetel-run-%%%%-%%%%");
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the program with the arguments; with `logHere` the log goes to
    // dir/logs. A run killed by a signal (a limit passed) has no status 0 to 2.
    RunResult run(const std::string& args, bool logHere = true, const RunLimits& limits = RunLimits()) {
        const std::string logArg = logHere ? " --log.directory '" + (dir / "logs").string() + "'" : "";
        const std::string command = "cd '" + dir.string() + "' && " + environment + "'" DOVETEL_EXE "' " + args +
                                    logArg + " > out.txt 2> err.txt";
        const int raw = limits.cpuSeconds || limits.addressSpace || limits.user ? runLimited(command, limits)
                                                                                : std::system(command.c_str());
        RunResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir / "out.txt"),
                         readFile(dir / "err.txt"), log()};
        fs::remove(dir / "out.txt");
        fs::remove(dir / "err.txt");
        return result;
    }

    static int runLimited(const std::string& command, const RunLimits& limits) {
        const pid_t child = ::fork();
        if (child == 0) {
            if (limits.cpuSeconds) {
                const rlimit cpu = {limits.cpuSeconds, limits.cpuSeconds};
                ::setrlimit(RLIMIT_CPU, &cpu);
            }
            if (limits.addressSpace) {
                const rlimit space = {limits.addressSpace, limits.addressSpace};
                ::setrlimit(RLIMIT_AS, &space);
            }
            if (limits.user && (::setgroups(0, nullptr) != 0 || ::setgid(limits.group) != 0 ||
                                ::setuid(limits.user) != 0))
                ::_exit(127);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int raw = -1;
        if (child < 0 || ::waitpid(child, &raw, 0) != child)
            return -1;
        return raw;
    }

    // The names in the working folder, sorted, the log folder left out.
    std::string listing() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.path().filename() != "logs")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string text;
        for (const auto& name : names)
            text += name + " ";
        return text;
    }

    std::string log() const { return readFile(dir / "logs" / "dovetel_00.log"); }

    // Runs use "tmp" in the working folder as their temporary folder.
    void useOwnTemporaryFolder() {
        fs::create_directories(dir / "tmp");
        environment = "TMPDIR='" + (dir / "tmp").string() + "' ";
    }

    // Regular files left in that temporary folder.
    std::size_t temporaryFiles() const {
        std::size_t count = 0;
        for (fs::recursive_directory_iterator it(dir / "tmp"), end; it != end; ++it)
            if (fs::is_regular_file(it->symlink_status()))
                ++count;
        return count;
    }

    void writeFile(const std::string& name, const std::string& bytes) const {
        std::ofstream((dir / name).string(), std::ios::binary) << bytes;
    }

    fs::path dir;
    // Variables for the program, each as NAME='value' and a space.
    std::string environment;
};

} // namespace dovetel_test

#endif
