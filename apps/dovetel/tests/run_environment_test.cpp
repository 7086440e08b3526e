// What a run does with its surroundings: the temporary folder it is given,
// the leftovers of earlier runs, a result the caller may not write and a log
// that cannot be written.

#include "apps/dovetel/tests/program_test.h"
#include "zip/archive/tests/archive_fixture.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = boost::filesystem;

namespace run_environment_test {

using dovetel_test::readFile;
using dovetel_test::RunResult;

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

mode_t modeOf(const fs::path& path) {
    struct stat status;
    EXPECT_EQ(0, ::stat(path.c_str(), &status)) << path;
    return status.st_mode & 07777;
}

class RunEnvironmentTest : public dovetel_test::ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        writeFile("base.txt", "a\nb\nc\n");
        writeFile("leg1.txt", "A\nb\nc\n");
        writeFile("leg2.txt", "a\nb\nC\n");
        ziptest::writeArchive(path("base.zip"), {{"/a.txt", "a"}, {"/b.txt", "b"}});
        ziptest::writeArchive(path("leg1.zip"), {{"/a.txt", "A"}, {"/b.txt", "b"}});
        ziptest::writeArchive(path("leg2.zip"), {{"/a.txt", "a"}, {"/b.txt", "B"}});
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Profiling frees what the program would leave at exit, for the leak checker.
    static std::string textMerge(const std::string& result) {
        return "-m -p text-vessa-1.0 -b base.txt -1 leg1.txt -2 leg2.txt -r " + result + " --memory.profiling 1";
    }
    // Packs a new archive, so the run needs a temporary file.
    static std::string zipMerge(const std::string& result) {
        return "-m -p zip-vessa-1.0 -b base.zip -1 leg1.zip -2 leg2.zip -r " + result + " --memory.profiling 1";
    }

    void expectZipMerged(const std::string& name) {
        std::map<std::string, std::string> entries;
        zip::ZipArchiveReader reader;
        ASSERT_EQ(qv::ok, reader.open(primitive::LocalPathFactory::create(path(name))));
        std::vector<zip::ZipArchiveReader::Files> files;
        ASSERT_EQ(qv::ok, reader.getZipFiles(files));
        for (const auto& file : files)
            EXPECT_EQ(qv::ok, reader.uncompress(file.path, entries[file.path->value()]));
        EXPECT_EQ((std::map<std::string, std::string>{{"/a.txt", "A"}, {"/b.txt", "B"}}), entries);
    }

    // Runs the program with every write to a regular file failing as on a
    // full file system (a file size limit of 0, its signal ignored); both
    // output streams go through one pipe.
    RunResult runWithFullDisk(const std::vector<std::string>& args) {
        int out[2];
        EXPECT_EQ(0, ::pipe(out));
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::close(out[0]);
            ::close(out[1]);
            if (::chdir(dir.c_str()) != 0)
                ::_exit(126);
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit none = {0, 0};
            ::setrlimit(RLIMIT_FSIZE, &none);
            std::vector<char*> argv{const_cast<char*>(DOVETEL_EXE)};
            for (const std::string& arg : args)
                argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            ::execv(DOVETEL_EXE, argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        std::string text;
        char block[4096];
        for (ssize_t got; (got = ::read(out[0], block, sizeof block)) > 0;)
            text.append(block, static_cast<std::size_t>(got));
        ::close(out[0]);
        int raw = -1;
        EXPECT_EQ(child, ::waitpid(child, &raw, 0));
        return RunResult{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text, "", ""};
    }
};

// A TMPDIR that names no folder gives way to /tmp: help, version and merges
// work as without it.
TEST_F(RunEnvironmentTest, ATemporaryFolderVariableNamingNoFolderIsPassedOver) {
    writeFile("plain-file", "x");
    for (const std::string& value : {path("missing"), path("plain-file"), std::string()}) {
        SCOPED_TRACE("TMPDIR=" + value);
        environment = "TMPDIR='" + value + "' ";
        // The log goes to the default folder: that is where the fallback is.
        RunResult r = run("-h", false);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(0u, r.out.find("Dovetel - a command line interface"));
        r = run("-V", false);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(3, count(r.out, "\n"));
        r = run(zipMerge("merged.zip"), false);
        EXPECT_EQ(0, r.status) << r.err;
        expectZipMerged("merged.zip");
        fs::remove(dir / "merged.zip");
        EXPECT_EQ("x", readFile(dir / "plain-file"));
        EXPECT_FALSE(fs::exists(dir / "missing"));
    }
}

// Without a usable temporary folder a merge ends with 2 and a compare with
// 1, each naming the folder; help and version still work.
TEST_F(RunEnvironmentTest, NoUsableTemporaryFolderFailsTheRunWithAMessage) {
    useOwnTemporaryFolder();
    const std::string blocked = (dir / "tmp" / ("dovetel-" + std::to_string(::geteuid()))).string();
    writeFile("tmp/dovetel-" + std::to_string(::geteuid()), "not a folder");
    EXPECT_EQ(0, run("-h", false).status);
    EXPECT_EQ(0, run("-V", false).status);
    struct Row {
        std::string args;
        int status;
        const char* result;
    } rows[] = {{zipMerge("merged.zip"), 2, "merged.zip"},
                {textMerge("merged.txt"), 2, "merged.txt"},
                {"-c -1 leg1.zip -2 leg2.zip -r report.html", 1, "report.html"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        const RunResult r = run(row.args, false);
        EXPECT_EQ(row.status, r.status);
        EXPECT_NE(std::string::npos, r.err.find("Error: inaccessible(108)")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(blocked)) << r.err;
        EXPECT_FALSE(fs::exists(dir / row.result));
    }
    EXPECT_EQ("not a folder", readFile(blocked));
}

// A run removes the temporary folders of processes that ended without
// cleaning up, keeps those of running ones and leaves no folder of its own.
TEST_F(RunEnvironmentTest, LeftoversOfEndedRunsAreRemoved) {
    useOwnTemporaryFolder();
    const fs::path privateDir = dir / "tmp" / ("dovetel-" + std::to_string(::geteuid()));
    fs::create_directory(privateDir);
    fs::permissions(privateDir, fs::owner_all);
    const pid_t ended = ::fork();
    ASSERT_GE(ended, 0);
    if (ended == 0)
        ::_exit(0);
    ASSERT_EQ(ended, ::waitpid(ended, nullptr, 0));
    const fs::path left = privateDir / std::to_string(ended);
    fs::create_directory(left);
    writeFile("tmp/dovetel-" + std::to_string(::geteuid()) + "/" + std::to_string(ended) +
                  "/temp-vorla-file-0a1b2.zip",
              "left by a killed run");
    const std::string running = std::to_string(::getpid());
    fs::create_directory(privateDir / running);
    writeFile("tmp/dovetel-" + std::to_string(::geteuid()) + "/" + running + "/temp-vorla-file-3c4d5.zip", "in use");

    const RunResult r = run(zipMerge("merged.zip"));
    EXPECT_EQ(0, r.status) << r.log;
    expectZipMerged("merged.zip");
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ("in use", readFile(privateDir / running / "temp-vorla-file-3c4d5.zip"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(privateDir))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{running}, names);
}

// A result the caller may not write is refused (systemError, status 2) and
// kept; root may write it, so a run as root replaces it and keeps its mode.
// As root the refusal is checked by a run as nobody.
TEST_F(RunEnvironmentTest, AWriteProtectedResultIsReplacedOnlyByWhoMayWriteIt) {
    useOwnTemporaryFolder();
    const fs::path result = dir / "merged.txt";
    const auto protect = [&] {
        writeFile("merged.txt", "earlier");
        fs::permissions(result, fs::owner_read | fs::group_read | fs::others_read);
    };
    protect();
    dovetel_test::RunLimits refused;
    if (::geteuid() == 0) {
        const RunResult r = run(textMerge("merged.txt"));
        EXPECT_EQ(0, r.status) << r.log;
        EXPECT_EQ("A\nb\nC\n", readFile(result));
        EXPECT_EQ(0444u, modeOf(result));
        protect();
        // Folders nobody may write in, a new log; the result stays root's.
        fs::remove_all(dir / "logs");
        fs::permissions(dir, fs::all_all);
        fs::permissions(dir / "tmp", fs::all_all | fs::sticky_bit);
        refused.user = 65534;
        refused.group = 65534;
    }
    const RunResult r = run(textMerge("merged.txt"), true, refused);
    EXPECT_EQ(2, r.status) << r.err;
    EXPECT_NE(std::string::npos, r.log.find("systemError(114)")) << r.log;
    EXPECT_NE(std::string::npos, r.log.find("Unable to open the result file for writing: filename = " +
                                            result.string() + ", : error = Permission denied"))
        << r.log;
    EXPECT_EQ("earlier", readFile(result));
    EXPECT_EQ(0444u, modeOf(result));
    EXPECT_EQ(std::string::npos, listing().find(".merged.txt")) << listing();
}

// A result named by a link another user planted in a shared sticky folder
// is refused before the work (merge 2, compare 1) and the file the link
// names is kept; a link of the caller's own there is followed.
TEST_F(RunEnvironmentTest, AResultLinkPlantedByAnotherUserIsNotFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a link as another user";
    useOwnTemporaryFolder();
    writeFile("secret", "root's own");
    fs::permissions(dir / "secret", fs::owner_read | fs::owner_write);
    fs::create_directory(dir / "shared");
    fs::permissions(dir / "shared", fs::all_all | fs::sticky_bit);
    fs::create_symlink(dir / "secret", dir / "shared" / "out");
    ASSERT_EQ(0, ::lchown((dir / "shared" / "out").c_str(), 65534, 65534));
    struct Row {
        std::string args;
        int status;
    } rows[] = {{textMerge("shared/out"), 2}, {"-c -1 leg1.zip -2 leg2.zip -r shared/out", 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        const RunResult r = run(row.args);
        EXPECT_EQ(row.status, r.status) << r.log;
        EXPECT_NE(std::string::npos, r.log.find("inaccessible(108)")) << r.log;
        EXPECT_NE(std::string::npos,
                  r.log.find("The result file is a link another user made in a shared sticky folder; it is not "
                             "followed: filename = shared/out"))
            << r.log;
        EXPECT_EQ("root's own", readFile(dir / "secret"));
        EXPECT_EQ(0600u, modeOf(dir / "secret"));
    }
    EXPECT_EQ("out ", [&] {
        std::string names;
        for (const auto& entry : fs::directory_iterator(dir / "shared"))
            names += entry.path().filename().string() + " ";
        return names;
    }());

    ASSERT_EQ(0, ::lchown((dir / "shared" / "out").c_str(), 0, 0));
    const RunResult r = run(textMerge("shared/out"));
    EXPECT_EQ(0, r.status) << r.log;
    EXPECT_EQ("A\nb\nC\n", readFile(dir / "secret"));
}

// A log never goes into a folder another user may write to, nor through a
// link planted there: without a private temporary folder, or with a log
// folder others may write to, the run logs to standard error only.
TEST_F(RunEnvironmentTest, ALogIsNeverWrittenWhereOthersMayPutALink) {
    useOwnTemporaryFolder();
    const fs::path refused = dir / "tmp" / ("dovetel-" + std::to_string(::geteuid()));
    fs::create_directory(refused);
    fs::permissions(refused, fs::owner_all | fs::others_read | fs::others_exe);
    fs::create_directory(dir / "shared");
    fs::permissions(dir / "shared", fs::all_all | fs::sticky_bit);
    writeFile("secret", "own log");
    fs::permissions(dir / "secret", fs::owner_read | fs::owner_write);
    for (const fs::path& link : {dir / "tmp" / "dovetel_00.log", dir / "shared" / "dovetel_00.log"})
        fs::create_symlink(dir / "secret", link);
    struct Row {
        std::string args;
        std::string reason;
    } rows[] = {{"-V", "The temporary directory is not private to the current user: " + refused.string()},
                {"-V --log.directory shared", "other users may write to the log directory " +
                                                   (dir / "shared").string()}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        const RunResult r = run(row.args, false);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ(1u, count(r.err, "dovetel-files: warning: the log cannot be written: " + row.reason +
                                       "; it goes to standard error only"))
            << r.err;
        EXPECT_EQ("own log", readFile(dir / "secret"));
        EXPECT_EQ(0600u, modeOf(dir / "secret"));
    }
}

// A result's temporary left by a run killed while writing it goes with the
// next result written in that folder.
TEST_F(RunEnvironmentTest, AResultTemporaryOfAKilledRunIsRemovedByTheNextRun) {
    useOwnTemporaryFolder();
    writeFile(".merged.zip.0123456789abcdef.tmp", "left by a killed run");
    const RunResult r = run(zipMerge("merged.zip"));
    EXPECT_EQ(0, r.status) << r.log;
    expectZipMerged("merged.zip");
    EXPECT_EQ(std::string::npos, listing().find(".tmp")) << listing();
}

// A log on a full file system is reported once on standard error; the run
// itself goes on as it would.
TEST_F(RunEnvironmentTest, ALogThatCannotBeWrittenIsReportedOnce) {
    const std::string logs = "--log.directory=" + path("logs");
    struct Row {
        std::vector<std::string> args;
        int status;
    } rows[] = {{{"-V", logs, "--log.level=0"}, 0},
                {{"-m", "-p", "text-vessa-1.0", "-b", "base.txt", "-1", "leg1.txt", "-2", "leg2.txt", "-r",
                  "merged.txt", logs, "--log.level=0", "--memory.profiling=1"},
                 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args[0]);
        const RunResult r = runWithFullDisk(row.args);
        EXPECT_EQ(row.status, r.status) << r.out;
        EXPECT_EQ(1u, count(r.out, "dovetel-files: warning: the log cannot be written: ")) << r.out;
        EXPECT_EQ(0u, fs::file_size(dir / "logs" / "dovetel_00.log"));
        EXPECT_FALSE(fs::exists(dir / "merged.txt"));
    }
}

} // namespace run_environment_test
