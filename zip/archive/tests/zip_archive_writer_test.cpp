#include "zip/archive/zip_archive_writer.h"

#include "core/error/qverror.h"
#include "zip/archive/tests/archive_fixture.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using ziptest::expectFailure;

zip::ZipPathSPtr zpath(const std::string& text) { return zip::ZipPathFactory::create(text); }

primitive::LocalPathSPtr lpath(const std::string& text) { return primitive::LocalPathFactory::create(text); }

boost::posix_time::ptime at(const char* text) { return boost::posix_time::time_from_string(text); }

class ZipArchiveWriterTest : public ziptest::ScratchTest {
protected:
    // Reads every file entry back: path and content, in listing order.
    std::vector<std::pair<std::string, std::string>> readBack(const std::string& path) {
        std::vector<std::pair<std::string, std::string>> result;
        zip::ZipArchiveReader reader;
        EXPECT_EQ(qv::ok, reader.open(lpath(path)));
        std::vector<zip::ZipArchiveReader::Files> files;
        EXPECT_EQ(qv::ok, reader.getZipFiles(files));
        for (const auto& file : files) {
            std::string bytes;
            EXPECT_EQ(qv::ok, reader.uncompress(file.path, bytes)) << file.path->value();
            result.emplace_back(file.path->value(), bytes);
        }
        return result;
    }
};

TEST_F(ZipArchiveWriterTest, WritesEntriesInCallOrderAndReadsThemBack) {
    const std::string path = scratchPath("out.zip");
    const std::string big = ziptest::noise(300000, 11);
    const std::string text(100000, 'z');
    zip::ZipArchiveWriter writer;
    ASSERT_EQ(qv::ok, writer.open(lpath(path)));
    ASSERT_EQ(qv::ok, writer.add(zpath("/b"), at("2021-03-04 05:06:08"), "bee"));
    ASSERT_EQ(qv::ok, writer.add(zpath("/a"), "ay"));
    ASSERT_EQ(qv::ok, writer.add(zpath("/dir/empty"), ""));
    ASSERT_EQ(qv::ok, writer.add(zpath("/big"), big));
    ASSERT_EQ(qv::ok, writer.add(zpath("/text"), text));
    ASSERT_EQ(qv::ok, writer.close());
    EXPECT_EQ(qv::ok, writer.close()) << "closing twice is harmless";

    EXPECT_EQ((std::vector<std::string>{"b", "a", "dir/empty", "big", "text"}), ziptest::storedNames(path));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/a", "ay"}, {"/b", "bee"}, {"/big", big}, {"/dir/empty", ""}, {"/text", text}};
    EXPECT_EQ(expected, readBack(path));

    zip::ZipArchiveReader reader;
    ASSERT_EQ(qv::ok, reader.open(lpath(path)));
    std::vector<zip::ZipArchiveReader::Files> files;
    ASSERT_EQ(qv::ok, reader.getZipFiles(files));
    ASSERT_EQ(5u, files.size());
    EXPECT_EQ(zip::ZipArchiveWriter::theFixedEntryTime(), files[0].modified);
    EXPECT_EQ(at("1980-01-01 00:00:00"), files[0].modified);
    EXPECT_EQ(at("2021-03-04 05:06:08"), files[1].modified);
    EXPECT_LT(files[4].compressedSize, 1000u) << "entries are deflated";
}

TEST_F(ZipArchiveWriterTest, SameEntriesGiveTheSameBytes) {
    const std::string first = scratchPath("first.zip");
    const std::string second = scratchPath("second.zip");
    // A longer file already there is replaced, not overwritten in part.
    ziptest::writeFile(second, ziptest::noise(1 << 20, 5));
    for (const std::string& path : {first, second}) {
        zip::ZipArchiveWriter writer;
        ASSERT_EQ(qv::ok, writer.open(lpath(path)));
        ASSERT_EQ(qv::ok, writer.add(zpath("/word/document.xml"), std::string(5000, 'w')));
        ASSERT_EQ(qv::ok, writer.add(zpath("/[Content_Types].xml"), "<Types/>"));
        ASSERT_EQ(qv::ok, writer.add(zpath("/media/image1.png"), ziptest::noise(20000, 1)));
        ASSERT_EQ(qv::ok, writer.close());
    }
    const std::string bytes = ziptest::readFile(first);
    EXPECT_FALSE(bytes.empty());
    EXPECT_TRUE(bytes == ziptest::readFile(second)) << "the two archives differ";
}

TEST_F(ZipArchiveWriterTest, RefusesBadEntriesAndStaysUsable) {
    const std::string path = scratchPath("refused.zip");
    zip::ZipArchiveWriter writer;
    expectFailure(qv::notInitialized, writer.add(zpath("/a"), "x"), {"No archive is open"});
    ASSERT_EQ(qv::ok, writer.open(lpath(path)));
    ASSERT_EQ(qv::ok, writer.add(zpath("/kept"), "kept"));

    struct Row {
        const char* name;
        zip::ZipPathSPtr path;
        boost::posix_time::ptime time;
        qv::ECode code;
        std::string message;
    };
    const boost::posix_time::ptime fixed = zip::ZipArchiveWriter::theFixedEntryTime();
    const Row rows[] = {
        {"empty path", zpath(""), fixed, qv::inaccessible, ""},
        {"no leading slash", zpath("a"), fixed, qv::inaccessible, ""},
        {"null path", zip::ZipPathSPtr(), fixed, qv::inaccessible, ""},
        {"root only", zpath("/"), fixed, qv::invalidArgument, "Refused entry name: path = /, : reason = the name is empty"},
        {"absolute", zpath("//etc"), fixed, qv::invalidArgument, "the name is absolute"},
        {"dot dot", zpath("/a/../b"), fixed, qv::invalidArgument, "\"..\" segment"},
        {"backslash", zpath("/a\\b"), fixed, qv::invalidArgument, "backslash"},
        {"NUL", zpath(std::string("/a\0b", 4)), fixed, qv::invalidArgument, "path = /a\\x00b, : reason = the name holds a NUL byte"},
        {"folder", zpath("/dir/"), fixed, qv::invalidArgument, "An entry cannot be a folder: path = /dir/"},
        {"duplicate", zpath("/kept"), fixed, qv::alreadyExists, "already holds the entry: path = /kept"},
        {"before 1980", zpath("/old"), at("1979-12-31 23:59:59"), qv::invalidArgument,
         "time cannot be stored in an archive: path = /old, : time = 1979-Dec-31 23:59:59"},
        {"after 2107", zpath("/new"), at("2108-01-01 00:00:00"), qv::invalidArgument, "cannot be stored"},
        {"no time", zpath("/none"), boost::posix_time::ptime(), qv::invalidArgument, "cannot be stored"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qv::ECode code = writer.add(row.path, row.time, "data");
        if (row.message.empty()) {
            EXPECT_EQ(row.code, code);
            qv::ErrorSPtr report = qv::handleError();
            ASSERT_TRUE(report);
            EXPECT_EQ("", report->messageStack());
        } else {
            expectFailure(row.code, code, {row.message});
        }
    }
    ASSERT_EQ(qv::ok, writer.add(zpath("/last"), at("2107-12-31 23:59:58"), "last"));
    ASSERT_EQ(qv::ok, writer.close());
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"/kept", "kept"}, {"/last", "last"}}),
              readBack(path));
}

TEST_F(ZipArchiveWriterTest, CreatesOnlyRegularFiles) {
    const std::string folder = scratchPath("folder");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string target = scratchPath("target");
    ziptest::writeFile(target, "precious");
    const std::string link = scratchPath("link.zip");
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
    const std::string fifo = scratchPath("fifo.zip");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));

    std::vector<std::string> paths = {folder, link, fifo, scratchPath("no/such/folder.zip")};
    if (::access("/dev/null", W_OK) == 0)
        paths.push_back("/dev/null");
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        zip::ZipArchiveWriter writer;
        expectFailure(qv::inaccessible, writer.open(lpath(path)), {"error opening file: filepath->value() = " + path});
        EXPECT_EQ(qv::ok, writer.close());
    }
    EXPECT_EQ("precious", ziptest::readFile(target)) << "a link is not followed";

    zip::ZipArchiveWriter writer;
    const std::string path = scratchPath("once.zip");
    ASSERT_EQ(qv::ok, writer.open(lpath(path)));
    expectFailure(qv::alreadyExists, writer.open(lpath(scratchPath("other.zip"))),
                  {"already holds an archive: filename = " + path});
    ASSERT_EQ(qv::ok, writer.close());
}

// Every failed write, wherever it falls, is reported and poisons the rest:
// the file size limit makes each write past it fail.
TEST_F(ZipArchiveWriterTest, ReportsEveryWriteFailure) {
    const std::string payload = ziptest::noise(150000, 3);
    auto writeAll = [&](const std::string& path, std::vector<qv::ECode>& codes,
                        std::vector<std::string>& messages) {
        zip::ZipArchiveWriter writer;
        ASSERT_EQ(qv::ok, writer.open(lpath(path)));
        codes = {writer.add(zpath("/small"), "small"), qv::ok, qv::ok, qv::ok};
        messages.assign(4, "");
        auto take = [&](std::size_t i) {
            if (qv::ErrorSPtr report = qv::handleError())
                messages[i] = report->messageStack();
        };
        take(0);
        codes[1] = writer.add(zpath("/payload"), payload);
        take(1);
        codes[2] = writer.add(zpath("/tail"), "tail");
        take(2);
        codes[3] = writer.close();
        take(3);
    };

    const std::string reference = scratchPath("reference.zip");
    std::vector<qv::ECode> codes;
    std::vector<std::string> messages;
    writeAll(reference, codes, messages);
    ASSERT_EQ(std::vector<qv::ECode>(4, qv::ok), codes);
    const std::uint64_t size = ziptest::readFile(reference).size();

    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldAction = {};
    ASSERT_EQ(0, ::sigaction(SIGXFSZ, &ignore, &oldAction));
    struct rlimit oldLimit;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &oldLimit));

    const std::uint64_t limits[] = {0, 10, 30, 40, 100, 1000, 65536, 100000, size - 200, size - 23, size - 1, size};
    for (const std::uint64_t limit : limits) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const std::string path = scratchPath("limited-" + std::to_string(limit) + ".zip");
        struct rlimit capped = oldLimit;
        capped.rlim_cur = limit;
        ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &capped));
        writeAll(path, codes, messages);
        ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &oldLimit));

        if (limit >= size) {
            EXPECT_EQ(std::vector<qv::ECode>(4, qv::ok), codes);
            EXPECT_TRUE(ziptest::readFile(path) == ziptest::readFile(reference));
            continue;
        }
        std::size_t first = 0;
        while (first < codes.size() && codes[first] == qv::ok)
            ++first;
        ASSERT_LT(first, codes.size()) << "a failed write was reported as success";
        EXPECT_EQ(qv::systemError, codes[first]);
        EXPECT_NE(std::string::npos, messages[first].find("Cannot write the archive: filename = " + path))
            << messages[first];
        for (std::size_t i = first; i < codes.size(); ++i)
            EXPECT_EQ(qv::systemError, codes[i]) << "call " << i << ": " << messages[i];
    }
    ::sigaction(SIGXFSZ, &oldAction, nullptr);
}

} // namespace
