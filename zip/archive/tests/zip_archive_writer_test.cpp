/*
 * Drives the archive writer through open, a run of add calls and close, then judges the finished
 * file from outside. Results are checked by reading entries back through the reader, by comparing
 * raw bytes between archives, and by looking at the stored names and end records. Refused entries,
 * odd target paths and failing writes are tested next to the normal path, because a refused entry
 * must leave the writer usable while a failed write must not. The later tests add the same entries
 * through deflated, streamed and thread pool routes and expect the very bytes that plain add
 * gives.
 */
#include "zip/archive/zip_archive_writer.h"

#include "core/error/qverror.h"
#include "core/thread_pool/thread_pool.h"
#include "zip/archive/add_in_order.h"
#include "zip/archive/tests/archive_fixture.h"
#include "zip/archive/zip_archive_reader.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zip_archive_writer_test {

using ziptest::expectFailure;

zip::ZipPathSPtr writerZipPath(const std::string& text) { return zip::ZipPathFactory::create(text); }

primitive::LocalPathSPtr writerLocalPath(const std::string& text) { return primitive::LocalPathFactory::create(text); }

boost::posix_time::ptime at(const char* text) { return boost::posix_time::time_from_string(text); }

class ZipArchiveWriterTest : public ziptest::ScratchTest {
protected:
    // Reads every file entry back: path and content, in listing order.
    std::vector<std::pair<std::string, std::string>> readBack(const std::string& path) {
        // The checks here are EXPECT, since a gtest ASSERT returns without a value and cannot be
        // used in a function that returns one. A failed step is therefore recorded and the loop
        // goes on, and the caller's comparison then shows what is missing.
        std::vector<std::pair<std::string, std::string>> result;
        zip::ZipArchiveReader reader;
        EXPECT_EQ(qv::ok, reader.open(writerLocalPath(path)));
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

// The entries cover a given time, the default time, empty content, noise and very repetitive text.
// "/b" is added before "/a" so that stored order and sorted order differ and cannot be mistaken
// for each other.
TEST_F(ZipArchiveWriterTest, WritesEntriesInCallOrderAndReadsThemBack) {
    const std::string path = scratchPath("out.zip");
    const std::string big = ziptest::noise(300000, 11);
    const std::string text(100000, 'z');
    zip::ZipArchiveWriter writer;
    ASSERT_EQ(qv::ok, writer.open(writerLocalPath(path)));
    // The seconds are even on purpose of the format: a ZIP entry time counts in steps of two
    // seconds, so 05:06:08 comes back exactly where 05:06:09 could not.
    ASSERT_EQ(qv::ok, writer.add(writerZipPath("/b"), at("2021-03-04 05:06:08"), "bee"));
    ASSERT_EQ(qv::ok, writer.add(writerZipPath("/a"), "ay"));
    ASSERT_EQ(qv::ok, writer.add(writerZipPath("/dir/empty"), ""));
    ASSERT_EQ(qv::ok, writer.add(writerZipPath("/big"), big));
    ASSERT_EQ(qv::ok, writer.add(writerZipPath("/text"), text));
    ASSERT_EQ(qv::ok, writer.close());
    EXPECT_EQ(qv::ok, writer.close()) << "closing twice is harmless";

    // Names are stored in call order and without the leading slash, while the reader lists them
    // sorted by path with the slash put back. The two expectations together pin both orders.
    EXPECT_EQ((std::vector<std::string>{"b", "a", "dir/empty", "big", "text"}), ziptest::storedNames(path));
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/a", "ay"}, {"/b", "bee"}, {"/big", big}, {"/dir/empty", ""}, {"/text", text}};
    EXPECT_EQ(expected, readBack(path));

    zip::ZipArchiveReader reader;
    ASSERT_EQ(qv::ok, reader.open(writerLocalPath(path)));
    std::vector<zip::ZipArchiveReader::Files> files;
    ASSERT_EQ(qv::ok, reader.getZipFiles(files));
    // This must stop the test on a mismatch, because the lines below index up to files[4].
    ASSERT_EQ(5u, files.size());
    // Indexes follow the sorted listing, so 0 is "/a", which was added without a time and gets the
    // fixed one, 1 is "/b" with its own time, and 4 is "/text".
    EXPECT_EQ(zip::ZipArchiveWriter::theFixedEntryTime(), files[0].modified);
    EXPECT_EQ(at("1980-01-01 00:00:00"), files[0].modified);
    EXPECT_EQ(at("2021-03-04 05:06:08"), files[1].modified);
    EXPECT_LT(files[4].compressedSize, 1000u) << "entries are deflated";
}

// Equal input must give equal files, so nothing that varies between runs, such as the current
// time, may reach the archive. The entries are added without a time and rely on the fixed one.
TEST_F(ZipArchiveWriterTest, SameEntriesGiveTheSameBytes) {
    const std::string first = scratchPath("first.zip");
    const std::string second = scratchPath("second.zip");
    // A longer file already there is replaced, not overwritten in part.
    ziptest::writeFile(second, ziptest::noise(1 << 20, 5));
    // The second path already holds 1,048,576 bytes, far more than these entries need. If open
    // kept the old length, the leftover tail would make the two files differ.
    for (const std::string& path : {first, second}) {
        zip::ZipArchiveWriter writer;
        ASSERT_EQ(qv::ok, writer.open(writerLocalPath(path)));
        ASSERT_EQ(qv::ok, writer.add(writerZipPath("/word/document.xml"), std::string(5000, 'w')));
        ASSERT_EQ(qv::ok, writer.add(writerZipPath("/[Content_Types].xml"), "<Types/>"));
        ASSERT_EQ(qv::ok, writer.add(writerZipPath("/media/image1.png"), ziptest::noise(20000, 1)));
        ASSERT_EQ(qv::ok, writer.close());
    }
    const std::string bytes = ziptest::readFile(first);
    EXPECT_FALSE(bytes.empty());
    // Comparing inside EXPECT_TRUE keeps gtest from printing two binary strings when they differ.
    EXPECT_TRUE(bytes == ziptest::readFile(second)) << "the two archives differ";
}

// The end record counts at most 65,535 entries; an archive holding that
// many or more carries Zip64 end records with the whole count, which other
// programs and the reader take.
TEST_F(ZipArchiveWriterTest, WritesZip64EndRecordsForManyEntries) {
    // One count lies below the 65,535 mark and one above it: 65,534 must do without Zip64 records,
    // and 65,536 no longer fits the 16-bit count.
    for (const std::uint64_t count : {65534u, 65536u}) {
        SCOPED_TRACE(std::to_string(count) + " entries");
        const std::string path = scratchPath("many-" + std::to_string(count) + ".zip");
        zip::ZipArchiveWriter writer;
        ASSERT_EQ(qv::ok, writer.open(writerLocalPath(path)));
        for (std::uint64_t i = 0; i < count; ++i)
            ASSERT_EQ(qv::ok, writer.add(writerZipPath("/e" + std::to_string(i)), std::to_string(i)));
        ASSERT_EQ(qv::ok, writer.close());

        const std::string bytes = ziptest::readFile(path);
        const ziptest::EndRecords end = ziptest::endRecordsOf(bytes);
        ASSERT_TRUE(end.found);
        // The plain count stops at its largest value. For 65,536 entries it reads 65,535, while
        // the Zip64 record checked below holds the true 65,536.
        EXPECT_EQ(std::min<std::uint64_t>(count, 0xFFFF), end.count);
        // Fatal, because the choice of checks below depends on this flag being right.
        ASSERT_EQ(count >= 0xFFFF, end.zip64);
        if (end.zip64) {
            EXPECT_EQ(count, end.zip64Count);
            EXPECT_EQ(end.size, end.zip64Size);
            EXPECT_EQ(end.offset, end.zip64Offset);
            EXPECT_EQ(end.offset + end.size, end.zip64Position) << "the record follows the directory";
            // Counted back from the end of the file: the end record takes 22 bytes, the Zip64
            // locator 20 and the Zip64 end record 56. The sum holds only if nothing, such as an
            // archive comment, follows or comes between them.
            EXPECT_EQ(bytes.size() - 22 - 20 - 56, end.zip64Position);
        }
        // A negative result means there is no verdict to check, so the test passes or fails on its
        // other checks alone.
        const int unzip = ziptest::unzipTest(path);
        if (unzip >= 0) {
            EXPECT_EQ(0, unzip) << "unzip -t";
        }

        zip::ZipArchiveReader reader;
        ASSERT_EQ(qv::ok, reader.open(writerLocalPath(path)));
        std::vector<zip::ZipArchiveReader::Files> files;
        ASSERT_EQ(qv::ok, reader.getZipFiles(files));
        ASSERT_EQ(count, files.size());
        // Numbering starts at 0, so with 65,536 entries the last is "/e65535" with the content
        // "65535". Reading it shows that the listing and the offsets hold right to the end of the
        // directory.
        const std::string last = std::to_string(count - 1);
        std::string content;
        ASSERT_EQ(qv::ok, reader.uncompress(writerZipPath("/e" + last), content));
        EXPECT_EQ(last, content);
    }
}

// Each refusal must leave the open archive as it was. One good entry goes in before the bad ones
// and one after, and only those two may be found at the end.
TEST_F(ZipArchiveWriterTest, RefusesBadEntriesAndStaysUsable) {
    const std::string path = scratchPath("refused.zip");
    zip::ZipArchiveWriter writer;
    // Adding before open is refused, and the refusal does not stop the same writer from being
    // opened on the next line.
    expectFailure(qv::notInitialized, writer.add(writerZipPath("/a"), "x"), {"No archive is open"});
    ASSERT_EQ(qv::ok, writer.open(writerLocalPath(path)));
    ASSERT_EQ(qv::ok, writer.add(writerZipPath("/kept"), "kept"));

    // One refused call. An empty message means that the error report must exist but carry no text;
    // otherwise the text must be found in the report.
    struct Row {
        const char* name;
        zip::ZipPathSPtr path;
        boost::posix_time::ptime time;
        qv::ECode code;
        std::string message;
    };
    const boost::posix_time::ptime fixed = zip::ZipArchiveWriter::theFixedEntryTime();
    // Paths that are null or lack the leading slash give inaccessible without text, the rest a
    // message with the reason. The NUL row passes the length 4 explicitly, since a plain literal
    // would end at "/a". The duplicate row depends on "/kept" having been added above.
    const Row rows[] = {
        {"empty path", writerZipPath(""), fixed, qv::inaccessible, ""},
        {"no leading slash", writerZipPath("a"), fixed, qv::inaccessible, ""},
        {"null path", zip::ZipPathSPtr(), fixed, qv::inaccessible, ""},
        {"root only", writerZipPath("/"), fixed, qv::invalidArgument, "Refused entry name: path = /, : reason = the name is empty"},
        {"absolute", writerZipPath("//etc"), fixed, qv::invalidArgument, "the name is absolute"},
        {"dot dot", writerZipPath("/a/../b"), fixed, qv::invalidArgument, "\"..\" segment"},
        {"backslash", writerZipPath("/a\\b"), fixed, qv::invalidArgument, "backslash"},
        {"NUL", writerZipPath(std::string("/a\0b", 4)), fixed, qv::invalidArgument, "path = /a\\x00b, : reason = the name holds a NUL byte"},
        {"folder", writerZipPath("/dir/"), fixed, qv::invalidArgument, "An entry cannot be a folder: path = /dir/"},
        {"duplicate", writerZipPath("/kept"), fixed, qv::alreadyExists, "already holds the entry: path = /kept"},
        {"before 1980", writerZipPath("/old"), at("1979-12-31 23:59:59"), qv::invalidArgument,
         "time cannot be stored in an archive: path = /old, : time = 1979-Dec-31 23:59:59"},
        {"after 2107", writerZipPath("/new"), at("2108-01-01 00:00:00"), qv::invalidArgument, "cannot be stored"},
        {"no time", writerZipPath("/none"), boost::posix_time::ptime(), qv::invalidArgument, "cannot be stored"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const qv::ECode code = writer.add(row.path, row.time, "data");
        // With no text to look for, the pending report is fetched by hand and its message stack
        // compared with the empty string.
        if (row.message.empty()) {
            EXPECT_EQ(row.code, code);
            qv::ErrorSPtr report = qv::handleError();
            ASSERT_TRUE(report);
            EXPECT_EQ("", report->messageStack());
        } else {
            expectFailure(row.code, code, {row.message});
        }
    }
    // The last moment an entry time can hold: the year is stored in seven bits counted from 1980,
    // which ends at 2107, and seconds go in steps of two, which ends at 58. It is accepted, so the
    // limit is tested from both sides.
    ASSERT_EQ(qv::ok, writer.add(writerZipPath("/last"), at("2107-12-31 23:59:58"), "last"));
    ASSERT_EQ(qv::ok, writer.close());
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"/kept", "kept"}, {"/last", "last"}}),
              readBack(path));
}

// The target has to be a regular file that the writer can create itself. Folders, links, pipes and
// devices are refused by open, as is a path whose parent folder does not exist.
TEST_F(ZipArchiveWriterTest, CreatesOnlyRegularFiles) {
    const std::string folder = scratchPath("folder");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string target = scratchPath("target");
    ziptest::writeFile(target, "precious");
    const std::string link = scratchPath("link.zip");
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
    const std::string fifo = scratchPath("fifo.zip");
    // A blocking open of a pipe for writing waits until someone reads from it. Nobody does here,
    // so a writer that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));

    std::vector<std::string> paths = {folder, link, fifo, scratchPath("no/such/folder.zip")};
    // The device is tried only where this process may write to it, so that the refusal cannot come
    // from missing permission.
    if (::access("/dev/null", W_OK) == 0)
        paths.push_back("/dev/null");
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        zip::ZipArchiveWriter writer;
        expectFailure(qv::inaccessible, writer.open(writerLocalPath(path)), {"error opening file: filepath->value() = " + path});
        // A failed open leaves nothing to finish, and close then reports success.
        EXPECT_EQ(qv::ok, writer.close());
    }
    // Opening "link.zip" with truncation through the link would have emptied this file, so its
    // content shows that the target was left alone.
    EXPECT_EQ("precious", ziptest::readFile(target)) << "a link is not followed";

    zip::ZipArchiveWriter writer;
    const std::string path = scratchPath("once.zip");
    ASSERT_EQ(qv::ok, writer.open(writerLocalPath(path)));
    // The message names the archive already open, not the one asked for, and the first archive can
    // still be closed normally afterwards.
    expectFailure(qv::alreadyExists, writer.open(writerLocalPath(scratchPath("other.zip"))),
                  {"already holds an archive: filename = " + path});
    ASSERT_EQ(qv::ok, writer.close());
}

// Every failed write, wherever it falls, is reported and poisons the rest:
// the file size limit makes each write past it fail.
TEST_F(ZipArchiveWriterTest, ReportsEveryWriteFailure) {
    // Noise hardly shrinks when deflated, so the archive stays near 150,000 bytes and limits such
    // as 65,536 and 100,000 fall inside this entry's data.
    const std::string payload = ziptest::noise(150000, 3);
    // Runs the same four calls for each limit and keeps their results by position: 0 to 2 are the
    // adds, 3 is close. The calls go on after a failure, since the later results are what the test
    // is about.
    auto writeAll = [&](const std::string& path, std::vector<qv::ECode>& codes,
                        std::vector<std::string>& messages) {
        zip::ZipArchiveWriter writer;
        ASSERT_EQ(qv::ok, writer.open(writerLocalPath(path)));
        codes = {writer.add(writerZipPath("/small"), "small"), qv::ok, qv::ok, qv::ok};
        messages.assign(4, "");
        // Fetches the report right after the call that may have left it, so that each message
        // lands in the slot of its own call. Without a report the slot keeps its empty string.
        auto take = [&](std::size_t i) {
            if (qv::ErrorSPtr report = qv::handleError())
                messages[i] = report->messageStack();
        };
        take(0);
        codes[1] = writer.add(writerZipPath("/payload"), payload);
        take(1);
        codes[2] = writer.add(writerZipPath("/tail"), "tail");
        take(2);
        codes[3] = writer.close();
        take(3);
    };

    // An unlimited run gives the full size, from which the limits near the end of the file are
    // worked out, and the bytes to compare with.
    const std::string reference = scratchPath("reference.zip");
    std::vector<qv::ECode> codes;
    std::vector<std::string> messages;
    writeAll(reference, codes, messages);
    ASSERT_EQ(std::vector<qv::ECode>(4, qv::ok), codes);
    const std::uint64_t size = ziptest::readFile(reference).size();

    // Going past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write call fails with an error instead, and that is the failure the
    // writer must report.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldAction = {};
    ASSERT_EQ(0, ::sigaction(SIGXFSZ, &ignore, &oldAction));
    struct rlimit oldLimit;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_FSIZE, &oldLimit));

    // The limits cut the archive in its first bytes, inside the payload and close to its end. With
    // size - 1 only the last byte is refused, and with size the whole archive just fits and must
    // succeed.
    const std::uint64_t limits[] = {0, 10, 30, 40, 100, 1000, 65536, 100000, size - 200, size - 23, size - 1, size};
    for (const std::uint64_t limit : limits) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        const std::string path = scratchPath("limited-" + std::to_string(limit) + ".zip");
        struct rlimit capped = oldLimit;
        // Only the soft limit is lowered. The hard limit stays as it was, because an ordinary
        // process could not raise it again afterwards.
        capped.rlim_cur = limit;
        ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &capped));
        writeAll(path, codes, messages);
        // The limit holds for the whole process, so it is lifted before the checks, whose output
        // may itself go to a file.
        ASSERT_EQ(0, ::setrlimit(RLIMIT_FSIZE, &oldLimit));

        if (limit >= size) {
            EXPECT_EQ(std::vector<qv::ECode>(4, qv::ok), codes);
            EXPECT_TRUE(ziptest::readFile(path) == ziptest::readFile(reference));
            continue;
        }
        // Finds the first call that failed. It need not be the one whose bytes crossed the limit,
        // as long as close at the latest reports the loss.
        std::size_t first = 0;
        while (first < codes.size() && codes[first] == qv::ok)
            ++first;
        ASSERT_LT(first, codes.size()) << "a failed write was reported as success";
        EXPECT_EQ(qv::systemError, codes[first]);
        EXPECT_NE(std::string::npos, messages[first].find("Cannot write the archive: filename = " + path))
            << messages[first];
        // If the payload was the first to fail, at index 1, then the tail entry and close must
        // fail with the same code, although their own few bytes might have fitted.
        for (std::size_t i = first; i < codes.size(); ++i)
            EXPECT_EQ(qv::systemError, codes[i]) << "call " << i << ": " << messages[i];
    }
    ::sigaction(SIGXFSZ, &oldAction, nullptr);
}

// Text that deflates well, unlike noise.
std::string prose(std::size_t size) {
    // The number in each line starts again after 976, so long texts repeat themselves as a whole
    // as well as line by line.
    std::string text;
    for (int i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i % 977) + " of some text that repeats\n";
    text.resize(size);
    return text;
}

// The closure shares ownership of the data and makes a new reader at each call, so one entry can
// be opened again for each way of adding and by whichever thread gets to it.
zip::EntryToAdd entryOf(const std::string& path, const std::string& content) {
    const primitive::DataSPtr data = primitive::DataFactory::create(content);
    return {writerZipPath(path), content.size(), [data](primitive::ByteReaderUPtr& reader) {
                reader = primitive::readerOf(data);
                return qv::ok;
            }};
}

// Entries deflated ahead (on any thread, by any number of helpers) or while
// they are written give the very bytes that add writes.
TEST_F(ZipArchiveWriterTest, DeflatingAheadOrWhileWritingGivesTheBytesOfAdd) {
    // Empty, tiny, noise, text, and one entry above the size that is
    // deflated while written.
    const std::vector<std::string> contents = {"", "a", ziptest::noise(200000, 3), prose(300000), prose(9 << 20)};
    const boost::posix_time::ptime time = at("2020-02-29 12:34:56");
    std::vector<zip::EntryToAdd> entries;
    for (std::size_t i = 0; i < contents.size(); ++i)
        entries.push_back(entryOf("/e" + std::to_string(i), contents[i]));
    // Many small ones, more than may be deflated ahead at once.
    for (int i = 0; i < 150; ++i)
        entries.push_back(entryOf("/many/" + std::to_string(i), prose(1000 + 97 * i)));

    // Opens, fills and closes one archive and returns its bytes. The ways differ only in the
    // function passed in; entries and time are the same for each, so any difference in the bytes
    // comes from the route taken.
    auto write = [&](const std::string& name, const std::function<qv::ECode(zip::ZipArchiveWriter&)>& adding) {
        zip::ZipArchiveWriter writer;
        EXPECT_EQ(qv::ok, writer.open(writerLocalPath(scratchPath(name))));
        EXPECT_EQ(qv::ok, adding(writer));
        EXPECT_EQ(qv::ok, writer.close());
        return ziptest::readFile(scratchPath(name));
    };
    const std::string expected = write("add.zip", [&](zip::ZipArchiveWriter& writer) {
        for (const zip::EntryToAdd& entry : entries) {
            primitive::ByteReaderUPtr reader;
            QV_TRY(entry.open(reader));
            // The buffer has the declared size and is filled by a single read, then cut to what
            // arrived. For the empty entry, &bytes[0] points at the string's terminator and the
            // capacity is 0.
            std::string bytes(entry.size, '\0');
            std::size_t got = 0;
            QV_TRY(reader->read(&bytes[0], bytes.size(), got));
            QV_TRY(writer.add(entry.path, time, bytes.substr(0, got)));
        }
        return qv::ok;
    });
    // 5 contents and 150 small entries make 155. Without this check, two archives that both lack
    // entries would still compare equal.
    EXPECT_EQ(contents.size() + 150, ziptest::storedNames(scratchPath("add.zip")).size());

    const tpool::ThreadPoolSPtr pool = boost::make_shared<tpool::ThreadPool>(4, 2);
    struct Way {
        const char* name;
        std::function<qv::ECode(zip::ZipArchiveWriter&)> adding;
    };
    // The first two ways deflate each entry ahead or stream it on the calling thread. The other
    // three go through addInOrder with 0, 1 and 4 helpers, the first of them without a pool at
    // all.
    const Way ways[] = {
        {"addDeflated", [&](zip::ZipArchiveWriter& writer) {
             for (const zip::EntryToAdd& entry : entries) {
                 primitive::ByteReaderUPtr reader;
                 QV_TRY(entry.open(reader));
                 zip::DeflatedEntry deflated;
                 QV_TRY(zip::deflateEntry(*reader, deflated));
                 QV_TRY(writer.addDeflated(entry.path, time, deflated));
             }
             return qv::ok;
         }},
        {"addFrom", [&](zip::ZipArchiveWriter& writer) {
             for (const zip::EntryToAdd& entry : entries) {
                 primitive::ByteReaderUPtr reader;
                 QV_TRY(entry.open(reader));
                 QV_TRY(writer.addFrom(entry.path, time, *reader));
             }
             return qv::ok;
         }},
        {"in order, no helper", [&](zip::ZipArchiveWriter& writer) {
             return zip::addInOrder(writer, entries, time, tpool::ThreadPoolSPtr(), 0);
         }},
        {"in order, one helper", [&](zip::ZipArchiveWriter& writer) {
             return zip::addInOrder(writer, entries, time, pool, 1);
         }},
        {"in order, four helpers", [&](zip::ZipArchiveWriter& writer) {
             return zip::addInOrder(writer, entries, time, pool, 4);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        EXPECT_TRUE(expected == write(std::string(way.name) + ".zip", way.adding));
    }
    // The pool is shared by the ways above, so it is finished only after the last of them.
    pool->finish();
}

// The failure reported is that of the first failing entry in entry order,
// whichever helper met it; nothing after it is added, and a reader that
// fails while its entry is written leaves the archive incomplete.
TEST_F(ZipArchiveWriterTest, AddingInOrderReportsTheFirstFailingEntry) {
    const tpool::ThreadPoolSPtr pool = boost::make_shared<tpool::ThreadPool>(4, 2);
    std::vector<zip::EntryToAdd> entries;
    for (int i = 0; i < 40; ++i) {
        entries.push_back(entryOf("/e" + std::to_string(i), prose(5000)));
        // Two entries fail to open, each with its own number in the message. With several helpers,
        // entry 30 may be met while earlier ones are still in work, yet only entry 7 may be
        // reported.
        if (i == 7 || i == 30)
            entries.back().open = [i](primitive::ByteReaderUPtr&) {
                return QV_FAIL(qv::notFound, ("no entry " + std::to_string(i)).c_str());
            };
    }
    // The same result is expected without helpers and with three, so the report does not depend on
    // timing.
    for (int helpers : {0, 3}) {
        SCOPED_TRACE(helpers);
        zip::ZipArchiveWriter writer;
        ASSERT_EQ(qv::ok, writer.open(writerLocalPath(scratchPath("failed.zip"))));
        const qv::ECode code = zip::addInOrder(writer, entries, at("2020-01-01 00:00:00"), pool, helpers);
        EXPECT_EQ(qv::notFound, code);
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ("no entry 7", report->messageStack());
        // Opening failed before anything of entry 7 was written, so the archive is still whole: it
        // closes normally and holds entries 0 to 6, which makes 7.
        EXPECT_EQ(qv::ok, writer.close());
        EXPECT_EQ(7u, ziptest::storedNames(scratchPath("failed.zip")).size());
    }

    // A large entry whose reader fails halfway through.
    class Failing : public primitive::ByteReader {
    public:
        qv::ECode read(char* buffer, std::size_t capacity, std::size_t& got) override {
            // The check comes before the fill, so the call that passes 16 MiB still succeeds and
            // the next one fails. Until then each call fills the whole buffer.
            if (given_ > (16u << 20))
                return QV_FAIL(qv::systemError, "the disk went away");
            got = capacity;
            std::memset(buffer, 'x', got);
            given_ += got;
            return qv::ok;
        }

    private:
        std::size_t given_ = 0;
    };
    std::vector<zip::EntryToAdd> large = {entryOf("/small", "small")};
    // The declared size of 64 MiB is well above the 9 MiB entry that the test before this one
    // counts as deflated while written, so the reader fails when the entry has already been
    // started.
    large.push_back({writerZipPath("/large"), std::uint64_t(64) << 20, [](primitive::ByteReaderUPtr& reader) {
                         reader.reset(new Failing);
                         return qv::ok;
                     }});
    zip::ZipArchiveWriter writer;
    ASSERT_EQ(qv::ok, writer.open(writerLocalPath(scratchPath("broken.zip"))));
    expectFailure(qv::systemError, zip::addInOrder(writer, large, at("2020-01-01 00:00:00"), pool, 2),
                  {"the disk went away", "Cannot add the entry: path = /large"});
    // Unlike a failed open, a half-written entry cannot be taken back, so close must refuse to
    // pass the archive off as complete.
    expectFailure(qv::systemError, writer.close(), {"incomplete after an earlier failure"});
    pool->finish();
}

} // namespace zip_archive_writer_test
