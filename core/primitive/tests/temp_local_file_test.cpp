/*
 * Checks the life of temporary files on the real file system: creation in a private folder per
 * user with a subfolder per process, removal with the owning object, and the sweep of folders that
 * ended processes left. The fixture points TMPDIR at a fresh scratch folder before each test and
 * puts the old value back afterwards, so the paths expected here are built from that folder, the
 * user id and the pid. Tests arrange files, links, modes or locks by direct system calls, run the
 * code, then look at the disk again. Refusals go through one helper that checks both the returned
 * code and the error report.
 */
#include "core/primitive/system/temp_local_file.h"

#include "core/error/qverror.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace temp_local_file_test {

namespace fs = boost::filesystem;

std::string readLocal(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeLocal(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Uses lstat, so a symbolic link is described itself and not its target. The result holds the file
// type for S_ISREG and S_ISDIR as well as the permission bits, which callers cut out with 07777.
mode_t modeOf(const std::string& path) {
    struct stat info;
    EXPECT_EQ(0, ::lstat(path.c_str(), &info)) << path;
    return info.st_mode;
}

// The pid of a child that has ended, or -1.
pid_t endedProcess() {
    // The child leaves by _exit, so it runs none of the exit handlers copied from the test
    // process. Once waitpid has collected it, the pid names no process until the system gives it
    // out again.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    return child > 0 && ::waitpid(child, nullptr, 0) == child ? child : -1;
}

// Points the system temporary directory at a fresh scratch folder, so every
// test sees its own private folder.
class TempLocalFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        qv::resetError();
        // The text is copied at once because a later setenv may invalidate the pointer. The flag
        // keeps an unset variable apart from an empty one, so TearDown can restore either state.
        const char* old = std::getenv("TMPDIR");
        hadTmpdir_ = old != nullptr;
        if (old)
            oldTmpdir_ = old;
        // The system folder is asked for before TMPDIR changes, so the scratch folder lies in the
        // usual place. mkdtemp writes the final name over the six X in the string itself, which is
        // why it gets a writable buffer.
        std::string pattern = (fs::temp_directory_path() / "dovetel-test-XXXXXX").string();
        ASSERT_NE(nullptr, ::mkdtemp(&pattern[0]));
        scratch_ = pattern;
        ::setenv("TMPDIR", scratch_.c_str(), 1);
        privateDir_ = scratch_ + "/dovetel-" + std::to_string(::geteuid());
    }
    void TearDown() override {
        if (hadTmpdir_)
            ::setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        boost::system::error_code ec;
        // The overload with an error code does not throw when something cannot be removed, so the
        // rest of the teardown still runs.
        fs::remove_all(scratch_, ec);
        qv::resetError();
    }

    // Expects a failure with the code and a message that names the path.
    void expectFailure(qv::ECode expected, qv::ECode actual, const std::string& named) {
        EXPECT_EQ(expected, actual);
        qv::ErrorSPtr report = qv::handleError();
        // A missing report ends only this helper, before the pointer is used; the calling test
        // goes on.
        ASSERT_TRUE(report);
        EXPECT_EQ(expected, report->code());
        EXPECT_NE(std::string::npos, report->messageStack().find(named)) << report->messageStack();
    }

    std::string scratch_;
    std::string privateDir_;
    std::string oldTmpdir_;
    bool hadTmpdir_ = false;
};

TEST_F(TempLocalFileTest, CreatesAPrivateFileAndRemovesItWithItsOwner) {
    primitive::TempLocalFileSPtr file;
    ASSERT_EQ(qv::ok, primitive::TempLocalFile::createByPattern("temp-vorla-file-%%%%%.zip", file));
    ASSERT_TRUE(file && file->localPath());
    EXPECT_TRUE(file->exist_localPath());
    const std::string path = file->localPath()->value();

    const std::string processDir = privateDir_ + "/" + std::to_string(::getpid());
    // Each % becomes one lowercase hex digit, so a name such as temp-vorla-file-0a1b2.zip fits.
    // regex_match needs the whole path to fit, which also pins the folder.
    EXPECT_TRUE(std::regex_match(path, std::regex(processDir + "/temp-vorla-file-[0-9a-f]{5}\\.zip"))) << path;
    EXPECT_TRUE(S_ISREG(modeOf(path)));
    // The mask 07777 includes the setuid, setgid and sticky bits, so these must be off too.
    EXPECT_EQ(0600u, modeOf(path) & 07777);
    EXPECT_TRUE(S_ISDIR(modeOf(privateDir_)));
    EXPECT_EQ(0700u, modeOf(privateDir_) & 07777);
    EXPECT_EQ(0700u, modeOf(processDir) & 07777);
    EXPECT_EQ(0, fs::file_size(path)) << "made empty; the caller writes it";

    writeLocal(path, "content");
    // Dropping the last reference removes the file alone; the process folder goes only with
    // endTemporaries, which in turn leaves the user's folder that other processes may share.
    file.reset();
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::is_directory(processDir)) << "the folder is kept for later files";
    primitive::endTemporaries();
    EXPECT_FALSE(fs::exists(processDir));
    EXPECT_TRUE(fs::is_directory(privateDir_));

    std::string dir;
    ASSERT_EQ(qv::ok, primitive::privateTempDirectory(dir));
    EXPECT_EQ(privateDir_, dir);
}

TEST_F(TempLocalFileTest, AStrictUmaskLeavesTheOwnerItsRights) {
    // This umask strips every permission bit from what mkdir and open create, so the rights
    // expected below cannot come from the mode argument of those calls alone.
    const mode_t old = ::umask(0777);
    primitive::TempLocalFileSPtr file;
    // The code is kept and judged after the old umask is back: a failing ASSERT returns at once
    // and would leave the strict umask to the later tests.
    const qv::ECode code = primitive::TempLocalFile::createByPattern("umask-%%%%", file);
    ::umask(old);
    ASSERT_EQ(qv::ok, code);
    EXPECT_EQ(0700u, modeOf(privateDir_) & 07777);
    EXPECT_EQ(0600u, modeOf(file->localPath()->value()) & 07777);
}

TEST_F(TempLocalFileTest, NeverTakesANameInUse) {
    std::string dir;
    ASSERT_EQ(qv::ok, primitive::privateTempDirectory(dir));
    dir += "/" + std::to_string(::getpid());
    fs::create_directory(dir);
    // Twelve of the sixteen names of "t%" are taken, one of them by a link.
    const char digits[] = "0123456789abcdef";
    // Takes t0 to tb and leaves tc, td, te and tf free.
    for (int i = 0; i < 12; ++i)
        writeLocal(dir + "/t" + digits[i], std::string("old ") + digits[i]);
    fs::remove(dir + "/t0");
    // The link dangles, so a check that follows it would report t0 as free, and creating the file
    // through it would make the target in the scratch folder.
    fs::create_symlink(scratch_ + "/target", dir + "/t0");

    const std::set<std::string> free = {dir + "/tc", dir + "/td", dir + "/te", dir + "/tf"};
    std::set<std::string> made;
    // Both owners stay alive together, so the first name is still in use when the second one is
    // drawn.
    primitive::TempLocalFileSPtr files[2];
    for (primitive::TempLocalFileSPtr& file : files) {
        ASSERT_EQ(qv::ok, primitive::TempLocalFile::createByPattern("t%", file));
        made.insert(file->localPath()->value());
        EXPECT_EQ(1u, free.count(file->localPath()->value())) << file->localPath()->value();
    }
    EXPECT_EQ(2u, made.size());

    // All sixteen taken: no free name, and nothing is overwritten or removed.
    for (const std::string& path : free)
        if (!made.count(path))
            writeLocal(path, "taken");
    primitive::TempLocalFileSPtr none;
    expectFailure(qv::alreadyExists, primitive::TempLocalFile::createByPattern("t%", none), "t%");
    EXPECT_FALSE(none);
    for (auto& file : files)
        file.reset();
    // Starts at 1 because t0 is now the link and has no text to compare.
    for (int i = 1; i < 12; ++i)
        EXPECT_EQ(std::string("old ") + digits[i], readLocal(dir + "/t" + digits[i]));
    // The two names made here went with their owners, while the two written as "taken" stay. If tc
    // and te were made, td and tf must still exist.
    for (const std::string& path : free)
        EXPECT_EQ(made.count(path) == 0, fs::exists(path)) << path;
    EXPECT_TRUE(fs::is_symlink(dir + "/t0"));
    EXPECT_FALSE(fs::exists(scratch_ + "/target")) << "a link is never followed";

    // A fixed name is tried once.
    writeLocal(dir + "/fixed.zip", "keep");
    expectFailure(qv::alreadyExists, primitive::TempLocalFile::createByPattern("fixed.zip", none), "fixed.zip");
    EXPECT_EQ("keep", readLocal(dir + "/fixed.zip"));
}

TEST_F(TempLocalFileTest, RefusesAFolderThatIsNotPrivate) {
    // Each row puts one unacceptable thing where the private folder belongs. Modes are set by
    // chmod because the umask would otherwise have a say in them.
    struct Row {
        const char* name;
        void (*prepare)(const std::string& privateDir, const std::string& scratch);
    } rows[] = {
        {"readable by others", [](const std::string& dir, const std::string&) {
             fs::create_directory(dir);
             ::chmod(dir.c_str(), 0755);
         }},
        {"writable by the group", [](const std::string& dir, const std::string&) {
             fs::create_directory(dir);
             ::chmod(dir.c_str(), 0720);
         }},
        {"a link to a private folder", [](const std::string& dir, const std::string& scratch) {
             // The target has the right owner and mode, so a check that follows the link would
             // accept it; the link itself has to be noticed.
             fs::create_directory(scratch + "/elsewhere");
             ::chmod((scratch + "/elsewhere").c_str(), 0700);
             fs::create_symlink(scratch + "/elsewhere", dir);
         }},
        {"a file", [](const std::string& dir, const std::string&) { writeLocal(dir, "x"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        boost::system::error_code ec;
        // Clears what the row before made. remove_all on a link takes the link and not its target,
        // so the target folder is removed by its own call.
        fs::remove_all(scratch_ + "/elsewhere", ec);
        fs::remove_all(privateDir_, ec);
        row.prepare(privateDir_, scratch_);

        primitive::TempLocalFileSPtr file;
        expectFailure(qv::inaccessible, primitive::TempLocalFile::createByPattern("x-%%%%", file), privateDir_);
        EXPECT_FALSE(file);
        std::string dir;
        expectFailure(qv::inaccessible, primitive::privateTempDirectory(dir), privateDir_);
        // Only the link row makes this folder; it must be empty, or a file was created through the
        // link.
        if (fs::is_directory(scratch_ + "/elsewhere")) {
            EXPECT_TRUE(fs::is_empty(scratch_ + "/elsewhere"));
        }
    }
}

TEST_F(TempLocalFileTest, RefusesAFolderOfAnotherUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the folder away";
    fs::create_directory(privateDir_);
    ::chmod(privateDir_.c_str(), 0700);
    // The mode is already 0700, so the owner is all that is wrong. Root could use the folder
    // anyway, which means that only a comparison of owners can refuse it.
    ASSERT_EQ(0, ::chown(privateDir_.c_str(), 12345, 12345));
    primitive::TempLocalFileSPtr file;
    expectFailure(qv::inaccessible, primitive::TempLocalFile::createByPattern("x-%%%%", file), privateDir_);
}

TEST_F(TempLocalFileTest, BadPatternsAndSystemFailures) {
    // A pattern has to be a single file name: empty text, the two dot names and anything with a
    // slash are refused.
    for (const char* pattern : {"", "a/b-%%%", "../x-%%", ".", "..", "/abs"}) {
        SCOPED_TRACE(pattern);
        primitive::TempLocalFileSPtr file;
        EXPECT_EQ(qv::invalidArgument, primitive::TempLocalFile::createByPattern(pattern, file));
        qv::resetError();
        EXPECT_FALSE(file);
    }

    // A variable naming no folder gives way to /tmp.
    const std::string missing = scratch_ + "/missing";
    const std::string file = scratch_ + "/file";
    writeLocal(file, "x");
    // Three values that name no folder: a path that does not exist, a regular file and empty text.
    for (const std::string& variable : {missing, file, std::string()}) {
        SCOPED_TRACE(variable);
        ::setenv("TMPDIR", variable.c_str(), 1);
        std::string dir;
        ASSERT_EQ(qv::ok, primitive::systemTempDirectory(dir));
        EXPECT_EQ("/tmp", dir);
        primitive::TempLocalFileSPtr made;
        ASSERT_EQ(qv::ok, primitive::TempLocalFile::createByPattern("x-%%%%", made));
        // A position of 0 means the path begins with this prefix. The file lies outside the
        // scratch folder, so its removal rests on made going out of scope at the end of each pass.
        EXPECT_EQ(0u, made->localPath()->value().find("/tmp/dovetel-" + std::to_string(::geteuid()) + "/"));
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ("x", readLocal(file));
}

// Folders named by the pid of a process that ended go with all they hold;
// those of running processes, other names and links stay.
TEST_F(TempLocalFileTest, LeftoversOfEndedProcessesAreRemoved) {
    const pid_t ended = endedProcess();
    ASSERT_GT(ended, 0);

    std::string dir;
    ASSERT_EQ(qv::ok, primitive::privateTempDirectory(dir));
    const std::string gone = dir + "/" + std::to_string(ended);
    // The nested folder shows that the removal goes down the tree.
    fs::create_directories(gone + "/inner");
    writeLocal(gone + "/temp-vorla-file-0a1b2.docx", "left");
    writeLocal(gone + "/inner/x", "left");
    // The parent of the test process serves as a process that is still running.
    const std::string running = dir + "/" + std::to_string(::getppid());
    fs::create_directory(running);
    writeLocal(running + "/temp-vorla-file-3c4d5.zip", "in use");
    fs::create_directory(dir + "/notes");
    // The name is all digits like a pid, but a plain file is not a process folder and has to stay.
    writeLocal(dir + "/99999999", "a file, not a folder");
    fs::create_directory(scratch_ + "/elsewhere");
    writeLocal(scratch_ + "/elsewhere/keep", "keep");
    // Also named like a pid. A sweep that followed the link would reach the keep file in the other
    // folder.
    const std::string link = dir + "/" + std::to_string(ended + 1);
    fs::create_symlink(scratch_ + "/elsewhere", link);

    ASSERT_EQ(qv::ok, primitive::removeLeftoverTemporaries());
    EXPECT_FALSE(fs::exists(gone));
    EXPECT_EQ("in use", readLocal(running + "/temp-vorla-file-3c4d5.zip"));
    EXPECT_TRUE(fs::is_directory(dir + "/notes"));
    EXPECT_TRUE(fs::is_regular_file(dir + "/99999999"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ("keep", readLocal(scratch_ + "/elsewhere/keep"));
}

// A process holds the lock of its folder while it lives: a folder whose pid
// says dead (as a run in another pid namespace sees it) is kept while some
// process holds its lock, and goes once the lock is let go.
TEST_F(TempLocalFileTest, AFolderWhoseLockIsHeldIsNeverRemoved) {
    const pid_t ended = endedProcess();
    ASSERT_GT(ended, 0);

    std::string dir;
    ASSERT_EQ(qv::ok, primitive::privateTempDirectory(dir));
    const std::string elsewhere = dir + "/" + std::to_string(ended);
    fs::create_directory(elsewhere);
    writeLocal(elsewhere + "/temp-vorla-file-0a1b2.zip", "in use in another namespace");
    const int held = ::open(elsewhere.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // flock locks belong to the open file and not to the process, so this one also conflicts with
    // a lock tried through another open call in the same process. That lets one test play both the
    // holder and the sweeper.
    ASSERT_EQ(0, ::flock(held, LOCK_SH));

    ASSERT_EQ(qv::ok, primitive::removeLeftoverTemporaries());
    EXPECT_EQ("in use in another namespace", readLocal(elsewhere + "/temp-vorla-file-0a1b2.zip"));

    // This process's own folder is held the same way.
    primitive::TempLocalFileSPtr file;
    ASSERT_EQ(qv::ok, primitive::TempLocalFile::createByPattern("own-%%%%", file));
    const std::string own = dir + "/" + std::to_string(::getpid());
    const int probe = ::open(own.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    // LOCK_NB makes the call fail at once instead of waiting. errno is read straight afterwards,
    // before another system call can change it.
    EXPECT_NE(0, ::flock(probe, LOCK_EX | LOCK_NB));
    EXPECT_EQ(EWOULDBLOCK, errno);
    ::close(probe);

    ::close(held);
    // Closing the only descriptor let the lock go, so the same sweep now removes the folder, while
    // this process's own folder and file remain.
    ASSERT_EQ(qv::ok, primitive::removeLeftoverTemporaries());
    EXPECT_FALSE(fs::exists(elsewhere));
    EXPECT_TRUE(fs::exists(file->localPath()->value()));
    file.reset();
    primitive::endTemporaries();
    EXPECT_FALSE(fs::exists(own));
}

TEST_F(TempLocalFileTest, RemovalNeverFailsAndTouchesOnlyItsOwnFile) {
    // Gone before its owner: fine.
    primitive::TempLocalFileSPtr file;
    ASSERT_EQ(qv::ok, primitive::TempLocalFile::createByPattern("gone-%%%%", file));
    fs::remove(file->localPath()->value());
    file.reset();

    // Replaced by a folder that cannot be unlinked: left alone, no failure.
    ASSERT_EQ(qv::ok, primitive::TempLocalFile::createByPattern("swapped-%%%%", file));
    // Copied because the reset below destroys the object that holds the path.
    const std::string swapped = file->localPath()->value();
    fs::remove(swapped);
    fs::create_directory(swapped);
    // With a file inside, the folder can be removed neither by unlink nor by rmdir.
    writeLocal(swapped + "/inside", "x");
    file.reset();
    EXPECT_TRUE(fs::exists(swapped + "/inside"));

    // An object made by its builder names a file it did not create: kept.
    const std::string foreign = scratch_ + "/foreign";
    writeLocal(foreign, "mine");
    {
        // Only files made by createByPattern are removed with their object. The inner block
        // destroys the built object before the content is checked.
        primitive::TempLocalFilePartial::Builder builder;
        builder.set_localPath(primitive::LocalPathFactory::create(foreign));
        primitive::TempLocalFileSPtr built = builder.finalize();
        EXPECT_EQ(foreign, built->localPath()->value());
    }
    EXPECT_EQ("mine", readLocal(foreign));
}

} // namespace temp_local_file_test
