#include "core/primitive/system/signal_removal.h"

#include "core/error/qverror.h"
#include "core/primitive/system/result_file.h"
#include "core/primitive/system/temp_local_file.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace signal_removal_test {

namespace fs = boost::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every name below a folder, relative and sorted.
std::string listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
        names.push_back(fs::relative(it->path(), folder).string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

// The signal to send from the second write call of the result.
int gSignal = 0;

ssize_t signallingWrite(int fd, const void* bytes, std::size_t size) {
    static int calls = 0;
    if (++calls == 2)
        ::kill(::getpid(), gSignal);
    return ::write(fd, bytes, std::min<std::size_t>(size, 100));
}

// In a child process: a temporary package and a result half written when
// the signal comes. The child ends by the signal, or with 0 when it ran to
// the end, or with 1 when it could not start writing.
int writeUntilSignalled(const fs::path& result, int signalNumber, bool ignored) {
    if (ignored)
        ::signal(signalNumber, SIG_IGN);
    if (qv::isError(primitive::startTemporaries()))
        return 1;
    primitive::TempLocalFileSPtr package;
    if (qv::isError(primitive::TempLocalFile::createByPattern("temp-vorla-file-%%%%%.zip", package)))
        return 1;
    std::ofstream(package->localPath()->value(), std::ios::binary) << "packed";
    gSignal = signalNumber;
    primitive::setResultWriteCall(&signallingWrite);
    const std::string bytes(1000, 'n');
    if (qv::isError(primitive::writeResultFile(result.string(), bytes)))
        return 1;
    package.reset();
    primitive::endTemporaries();
    return 0;
}

class SignalRemovalTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / fs::unique_path("dovetel-signal-%%%%-%%%%");
        fs::create_directories(dir / "out");
        fs::create_directories(dir / "tmp");
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

// SIGTERM, SIGINT and SIGHUP during the write remove the hidden result file
// and the temporary package with its folder, keep the earlier result and
// end the process by the same signal; an ignored signal stays ignored.
TEST_F(SignalRemovalTest, SignalsDuringTheWriteLeaveNothingBehind) {
    struct Row {
        int signalNumber;
        bool ignored;
    } rows[] = {{SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGHUP, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(strsignal(row.signalNumber)) + (row.ignored ? " ignored" : ""));
        const fs::path result = dir / "out" / "result.zip";
        std::ofstream(result.string(), std::ios::binary) << "earlier";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
            ::_exit(writeUntilSignalled(result, row.signalNumber, row.ignored));
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        if (row.ignored) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(std::string(1000, 'n'), readFile(result));
        } else {
            EXPECT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(row.signalNumber, WTERMSIG(status));
            EXPECT_EQ("earlier", readFile(result));
        }
        EXPECT_EQ("result.zip ", listing(dir / "out"));
        EXPECT_EQ("dovetel-" + std::to_string(::geteuid()) + " ", listing(dir / "tmp"));
    }
}

// The table takes paths up to its size; a slot is free again once dropped.
TEST_F(SignalRemovalTest, TableEntries) {
    EXPECT_EQ(-1, primitive::enterForRemoval(""));
    EXPECT_EQ(-1, primitive::enterForRemoval(std::string(5000, 'x')));
    std::vector<int> slots;
    for (int slot; (slot = primitive::enterForRemoval((dir / "never").string())) >= 0;)
        slots.push_back(slot);
    EXPECT_GE(slots.size(), 8u);
    for (const int slot : slots)
        primitive::dropFromRemoval(slot);
    const int again = primitive::enterForRemoval((dir / "never").string());
    EXPECT_GE(again, 0);
    primitive::dropFromRemoval(again);
    primitive::dropFromRemoval(-1);
}

} // namespace signal_removal_test
