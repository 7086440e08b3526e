#include "core/primitive/system/result_file.h"

#include "core/error/qverror.h"
#include "core/primitive/tests/failing_write.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace result_file_test {

namespace fs = boost::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path.string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path.string(), std::ios::binary) << bytes;
}

// Every name in a folder, sorted: a write leaves nothing of its own behind.
std::string listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += name + " ";
    return text;
}

class ResultFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / fs::unique_path("dovetel-result-%%%%-%%%%");
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
    }

    // The code and the message stack of a write that must fail.
    std::string failure(const fs::path& path, const std::string& bytes, qv::ECode expected = qv::systemError) {
        EXPECT_EQ(expected, primitive::writeResultFile(path.string(), bytes));
        const qv::ErrorSPtr report = qv::handleError();
        return report ? report->messageStack() : "no report";
    }

    fs::path dir;
};

// A new result is created; an existing one is replaced whole and keeps its
// permissions; nothing else is left in the folder.
TEST_F(ResultFileTest, WritesAndReplacesWhole) {
    ASSERT_EQ(qv::ok, primitive::writeResultFile((dir / "new").string(), std::string("a\0b", 3)));
    EXPECT_EQ(std::string("a\0b", 3), readFile(dir / "new"));

    writeFile(dir / "old", "a much longer earlier result");
    ASSERT_EQ(0, ::chmod((dir / "old").c_str(), 0640));
    ASSERT_EQ(qv::ok, primitive::writeResultFile((dir / "old").string(), "new"));
    EXPECT_EQ("new", readFile(dir / "old"));
    struct stat status;
    ASSERT_EQ(0, ::stat((dir / "old").c_str(), &status));
    EXPECT_EQ(0640u, status.st_mode & 07777);
    EXPECT_EQ("new old ", listing(dir));
}

// A link named as the result is followed, also through further links and
// to a file not made yet: the file it points to is replaced in its own
// folder and the link stays a link. A loop of links is refused.
TEST_F(ResultFileTest, LinksAreFollowed) {
    fs::create_directories(dir / "real");
    writeFile(dir / "real" / "out", "earlier");
    fs::create_symlink("real/out", dir / "relative");
    fs::create_symlink(dir / "relative", dir / "absolute");
    fs::create_symlink("real/later", dir / "dangling");
    struct Row {
        const char* link;
        const char* file;
    } rows[] = {{"relative", "out"}, {"absolute", "out"}, {"dangling", "later"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        ASSERT_EQ(qv::ok, primitive::writeResultFile((dir / row.link).string(), row.link));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / row.link)));
        EXPECT_EQ(row.link, readFile(dir / "real" / row.file));
    }
    EXPECT_EQ("absolute dangling real relative ", listing(dir));
    EXPECT_EQ("later out ", listing(dir / "real"));

    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    EXPECT_NE(std::string::npos, failure(dir / "loop1", "x").find("Unable to follow the links named as the result"));
    EXPECT_EQ("absolute dangling loop1 loop2 real relative ", listing(dir));
}

// In a sticky folder all may write to, a link is followed only when it is
// the caller's or the folder owner's (the kernel's protected-links rule):
// one another user planted is refused and the file it names kept.
TEST_F(ResultFileTest, LinksOfOtherUsersInSharedStickyFoldersAreRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give links and folders to another user";
    const uid_t other = 65534;
    writeFile(dir / "secret", "root's own");
    ASSERT_EQ(0, ::chmod((dir / "secret").c_str(), 0600));
    struct Row {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    } rows[] = {{"another user's link in a shared sticky folder", 01777, 0, other, false},
                {"the caller's link there", 01777, 0, 0, true},
                {"the folder owner's link there", 01777, other, other, true},
                {"another user's link in a folder not sticky", 0777, 0, other, true},
                {"another user's link in a sticky folder others may not write to", 01775, 0, other, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path shared = dir / "shared";
        fs::remove_all(shared);
        fs::create_directory(shared);
        ASSERT_EQ(0, ::chmod(shared.c_str(), row.folderMode));
        ASSERT_EQ(0, ::chown(shared.c_str(), row.folderOwner, row.folderOwner));
        fs::create_symlink(dir / "secret", shared / "out");
        ASSERT_EQ(0, ::lchown((shared / "out").c_str(), row.linkOwner, row.linkOwner));

        if (row.followed) {
            ASSERT_EQ(qv::ok, primitive::writeResultFile((shared / "out").string(), "result"));
            EXPECT_EQ("result", readFile(dir / "secret"));
            writeFile(dir / "secret", "root's own");
            continue;
        }
        const std::string expected = qv::withDetails(
            "The result file is a link another user made in a shared sticky folder; it is not followed",
            {{"filename", (shared / "out").string()}, {"owner", std::to_string(other)}});
        EXPECT_EQ(qv::inaccessible, primitive::checkResultLinks((shared / "out").string()));
        EXPECT_EQ(expected, qv::handleError()->messageStack());
        EXPECT_EQ(expected, failure(shared / "out", "result", qv::inaccessible));
        EXPECT_EQ("root's own", readFile(dir / "secret"));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(shared / "out")));
        EXPECT_EQ("out ", listing(shared));
    }
    EXPECT_EQ("secret shared ", listing(dir));
}

// The temporary file of a result stays locked until it is committed; a
// later write in the folder removes the caller's temporaries nobody holds
// (left by a killed run) and nothing else.
TEST_F(ResultFileTest, StaleTemporariesOfKilledRunsAreRemoved) {
    const std::string stale = ".result.0123456789abcdef.tmp";
    writeFile(dir / stale, "left by a killed run");
    writeFile(dir / ".other.fedcba9876543210.tmp", "left by a killed run");
    const std::vector<std::string> kept = {".result.0123456789ABCDEF.tmp", ".result.0123.tmp", "result.tmp",
                                           "x.0123456789abcdef.tmp"};
    for (const std::string& name : kept)
        writeFile(dir / name, "not a temporary");
    fs::create_symlink(dir / "elsewhere", dir / ".link.0123456789abcdef.tmp");
    fs::create_directory(dir / ".folder.0123456789abcdef.tmp");
    if (::geteuid() == 0) {
        writeFile(dir / ".foreign.0123456789abcdef.tmp", "another user's");
        ASSERT_EQ(0, ::chown((dir / ".foreign.0123456789abcdef.tmp").c_str(), 65534, 65534));
    }

    // A live run's temporary is kept by another run's write.
    primitive::ResultFile live;
    ASSERT_EQ(qv::ok, live.open((dir / "live").string()));
    std::string liveTemporary;
    for (fs::directory_iterator it(dir), end; it != end; ++it)
        if (it->path().filename().string().rfind(".live.", 0) == 0)
            liveTemporary = it->path().string();
    ASSERT_FALSE(liveTemporary.empty());
    const int probe = ::open(liveTemporary.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(0, ::flock(probe, LOCK_EX | LOCK_NB)) << "the temporary is locked";
    ::close(probe);

    ASSERT_EQ(qv::ok, primitive::writeResultFile((dir / "result").string(), "new"));
    EXPECT_EQ("new", readFile(dir / "result"));
    EXPECT_FALSE(fs::exists(dir / stale));
    EXPECT_FALSE(fs::exists(dir / ".other.fedcba9876543210.tmp"));
    for (const std::string& name : kept)
        EXPECT_EQ("not a temporary", readFile(dir / name)) << name;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / ".link.0123456789abcdef.tmp")));
    EXPECT_TRUE(fs::is_directory(dir / ".folder.0123456789abcdef.tmp"));
    if (::geteuid() == 0) {
        EXPECT_EQ("another user's", readFile(dir / ".foreign.0123456789abcdef.tmp"));
    }
    EXPECT_TRUE(fs::exists(liveTemporary));
    ASSERT_EQ(qv::ok, live.write("live", 4));
    ASSERT_EQ(qv::ok, live.commit());
    EXPECT_EQ("live", readFile(dir / "live"));
    EXPECT_FALSE(fs::exists(liveTemporary));
}

// A path that exists and is not a regular file is refused and left as it
// is: a folder, a FIFO, a socket, a device node, and a link to one of them.
TEST_F(ResultFileTest, OtherKindsOfFilesAreRefused) {
    fs::create_directories(dir / "folder");
    ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
    const int unixSocket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(unixSocket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (dir / "socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(0, ::bind(unixSocket, reinterpret_cast<sockaddr*>(&address), sizeof address));
    // The numbers of the null device, made here: no real device is touched.
    const bool device = ::mknod((dir / "device").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    fs::create_symlink("fifo", dir / "link");

    struct Row {
        const char* name;
        const char* kind;
        mode_t type;
    } rows[] = {{"folder", "folder", S_IFDIR},         {"fifo", "FIFO", S_IFIFO},
                {"socket", "socket", S_IFSOCK},       {"link", "FIFO", S_IFIFO},
                {"device", "character device", S_IFCHR}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.type == S_IFCHR && !device) {
            std::cout << "[  SKIPPED ] no device node: mknod is not permitted here\n";
            continue;
        }
        EXPECT_EQ(qv::withDetails("The result file is not a regular file",
                                  {{"filename", (dir / row.name).string()}, {"kind", row.kind}}),
                  failure(dir / row.name, "x"));
        struct stat status;
        ASSERT_EQ(0, ::stat((dir / row.name).c_str(), &status));
        EXPECT_EQ(row.type, status.st_mode & S_IFMT);
        if (row.type == S_IFCHR) {
            EXPECT_EQ(makedev(1, 3), status.st_rdev);
        }
    }
    ::close(unixSocket);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link")));
    EXPECT_EQ(std::string(device ? "device " : "") + "fifo folder link socket ", listing(dir));
    EXPECT_EQ("", listing(dir / "folder"));
}

// A write that fails at any call leaves the earlier result as it was, no
// temporary file and one clean report; the same write then succeeds.
TEST_F(ResultFileTest, AWriteFailingAtTheNthCallLeavesNoPartialResult) {
    const fs::path target = dir / "result";
    writeFile(target, "earlier");
    const std::string bytes(10000, 'z');
    for (int failAt = 1; failAt <= 3; ++failAt) {
        SCOPED_TRACE(failAt);
        primitive::test::FailingWrite failing(failAt, 4096);
        EXPECT_EQ(qv::withDetails("Unable to write the result file",
                                  {{"filename", target.string()}, {"error", std::strerror(ENOSPC)}}),
                  failure(target, bytes));
        EXPECT_EQ(failAt, failing.calls());
        EXPECT_EQ("earlier", readFile(target));
        EXPECT_EQ("result ", listing(dir));
    }
    primitive::test::FailingWrite failing(4, 4096);
    ASSERT_EQ(qv::ok, primitive::writeResultFile(target.string(), bytes));
    EXPECT_EQ(3, failing.calls());
    EXPECT_EQ(bytes, readFile(target));
    EXPECT_EQ("result ", listing(dir));
}

} // namespace result_file_test
