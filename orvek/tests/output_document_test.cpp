/*
 * Saves merged bytes through a file output document into a temporary folder and checks the file,
 * its permissions and what else the folder holds afterwards. Each test goes through the fixture's
 * save, which builds a document for one binary and writes it to one path. Failures are checked by
 * code and by the text of the pending report, which the test must take before TearDown looks for
 * leftovers. Listing the folder after a save shows whether a temporary or partial file stayed
 * behind.
 */
#include "orvek/document/file_output_document.h"

#include "orvek/object/data_binary.h"
#include "orvek/object/file_binary.h"
#include "orvek/system/tests/engine_environment.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bfs = boost::filesystem;

namespace output_document_test {

// Reads in binary so that zero bytes and line ends compare exactly. A missing file also reads as
// an empty string.
std::string readFile(const bfs::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Takes a std::string, so the length comes with it and zero bytes inside the text are kept.
orvek::BinarySPtr bytes(const std::string& text) {
    return orvek::DataBinaryPartial::Builder().set_data(primitive::DataFactory::create(text)).finalize();
}

// Every entry of a folder, to see that a save leaves nothing behind.
std::vector<std::string> entries(const bfs::path& folder) {
    std::vector<std::string> names;
    for (bfs::directory_iterator it(folder), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to let tests compare whole
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

class FileOutputDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = bfs::path(::testing::TempDir()) / bfs::unique_path("orvek-output-%%%%-%%%%");
        bfs::create_directories(folder);
    }
    void TearDown() override {
        bfs::remove_all(folder);
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
    }
    // Leaves the report of a failure pending for the calling test to take.
    qv::ECode save(const orvek::BinarySPtr& merged, const bfs::path& path) {
        return orvek::FileOutputDocument(merged).save(primitive::LocalPathFactory::create(path.string()));
    }
    bfs::path folder;
};

TEST_F(FileOutputDocumentTest, WritesTheBytesCreatingMissingFolders) {
    const bfs::path target = folder / "one" / "two" / "result.bin";
    // The explicit length keeps the zero byte and the b after it. Built from the literal alone,
    // the string would end after the a.
    ASSERT_EQ(qv::ok, save(bytes(std::string("a\0b", 3)), target));
    EXPECT_EQ(std::string("a\0b", 3), readFile(target));
    EXPECT_EQ(std::vector<std::string>{"result.bin"}, entries(target.parent_path()));

    // An empty result gives an empty file.
    ASSERT_EQ(qv::ok, save(bytes(""), folder / "empty"));
    EXPECT_EQ("", readFile(folder / "empty"));
}

TEST_F(FileOutputDocumentTest, ReplacesAnExistingResultWhole) {
    const bfs::path target = folder / "result.txt";
    // Longer than the new content, so leftover bytes would show if the old file were overwritten
    // without being cut.
    std::ofstream(target.string()) << "a much longer earlier result";
    ::chmod(target.c_str(), 0640);
    ASSERT_EQ(qv::ok, save(bytes("new"), target));
    EXPECT_EQ("new", readFile(target));
    struct stat status;
    ASSERT_EQ(0, ::stat(target.c_str(), &status));
    // The mask removes the file type bits that st_mode also carries. What remains must still be
    // the 0640 set before the save, so replacing the file keeps its permissions.
    EXPECT_EQ(0640u, status.st_mode & 07777);
    EXPECT_EQ(std::vector<std::string>{"result.txt"}, entries(folder));
}

TEST_F(FileOutputDocumentTest, RelativePathsResolveAgainstTheCurrentFolder) {
    const bfs::path before = bfs::current_path();
    // The current folder belongs to the whole process, so it is put back before the first
    // assertion can return early.
    bfs::current_path(folder);
    const qv::ECode code = save(bytes("rel"), "sub/result");
    bfs::current_path(before);
    ASSERT_EQ(qv::ok, code);
    EXPECT_EQ("rel", readFile(folder / "sub" / "result"));
}

TEST_F(FileOutputDocumentTest, Failures) {
    // An ordinary file in the place of a parent folder makes creating the output folder fail in
    // the second row.
    std::ofstream((folder / "plain").string()) << "x";
    bfs::create_directories(folder / "dir");
    struct Row {
        const char* name;
        bfs::path path;
        qv::ECode code;
        std::string message;
    } rows[] = {
        {"the root", "/", qv::invalidArgument, "The path is not correct: bspath.string() = /"},
        {"a file where a folder should be", folder / "plain" / "result", qv::systemError,
         "Unable to create output directory: bspath.string() = " + (folder / "plain" / "result").string()},
        {"a folder where the file should be", folder / "dir", qv::systemError,
         "Result file is open and can not be saved."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.code, save(bytes("x"), row.path));
        qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(row.message, report->messageStack());
    }
    // None of the failed saves may leave anything new behind, neither beside the target nor inside
    // the folder that stood in its place.
    EXPECT_EQ((std::vector<std::string>{"dir", "plain"}), entries(folder));
    EXPECT_TRUE(entries(folder / "dir").empty());

    // Bytes that cannot be had: the fetch's code, and no file.
    const orvek::BinarySPtr missing = orvek::FileBinaryPartial::Builder()
                                          .set_path(primitive::LocalPathFactory::create("/nonexistent/input"))
                                          .finalize();
    // Building the binary with a path that does not exist succeeds. The failure comes when the
    // save asks for the bytes.
    EXPECT_EQ(qv::systemError, save(missing, folder / "never"));
    EXPECT_TRUE(qv::handleError());
    EXPECT_FALSE(bfs::exists(folder / "never"));
}

TEST_F(FileOutputDocumentTest, AFolderWithoutWritePermissionGivesACleanFailure) {
    // Root may write whatever the mode bits say, so the save would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    bfs::create_directories(folder / "locked");
    ::chmod((folder / "locked").c_str(), 0500);
    // Mode 0500 lets the owner list and enter the folder but not create files in it.
    EXPECT_EQ(qv::systemError, save(bytes("x"), folder / "locked" / "result"));
    qv::ErrorSPtr report = qv::handleError();
    ::chmod((folder / "locked").c_str(), 0700);
    // The report was taken and the permissions were restored before this line, because a failing
    // ASSERT returns at once and TearDown must still be able to delete the folder's contents.
    ASSERT_TRUE(report);
    EXPECT_EQ("Result file is open and can not be saved.", report->messageStack());
    EXPECT_TRUE(entries(folder / "locked").empty());
}

// A write that fails part-way (here: the file size limit) leaves neither a
// partial result nor a temporary file, and an earlier result untouched.
TEST_F(FileOutputDocumentTest, AFailedWriteLeavesNoPartialResult) {
    const bfs::path target = folder / "result";
    std::ofstream(target.string()) << "earlier";
    const std::string big(1 << 20, 'z');
    // The limit is set in a child process because it holds for the whole process, and an ordinary
    // user cannot raise a hard limit again.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process. Ignored, it lets the write return an error that
        // the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 65536 bytes, a sixteenth of the 1048576 to be
        // written, so the write starts and then fails part-way.
        struct rlimit limit = {64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const qv::ECode code = save(bytes(big), target);
        qv::ErrorSPtr report = qv::handleError();
        // The message has to begin with this text; details may follow it. The child passes its
        // verdict through its exit code and leaves with _exit, which skips the fixture's TearDown
        // and keeps it from deleting the folder that the parent still checks.
        const bool described = report && report->messageStack().find("Unable to write the result file") == 0;
        ::_exit(code == qv::systemError && described ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    // Tells a child that ended by itself from one killed by a signal, for which the exit code
    // below would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("earlier", readFile(target));
    EXPECT_EQ(std::vector<std::string>{"result"}, entries(folder));
}

} // namespace output_document_test
