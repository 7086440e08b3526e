/*
 * Runs the zip archive reader against files built in a scratch folder, and checks its listings,
 * contents, error codes and message texts. Archives come from the zip library, where a test needs
 * names, sizes or checksums that disagree, or from the program's writer; some are patched as bytes
 * between writing and opening. A typical test writes the file, opens a reader on it, then lists,
 * inflates, streams or compares entries by path. Expected failures go through expectFailure, which
 * also takes the pending report off the thread, so the next check starts without it. The tests of
 * shared paths, shared budgets and threads check what several users of one object see.
 */
#include "zip/archive/zip_archive_reader.h"

#include "core/error/qverror.h"
#include "core/logger/file_logger.h"
#include "zip/archive/tests/archive_fixture.h"
#include "zip/archive/zerror.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <memory>
#include <boost/filesystem.hpp>
#include <boost/log/core/core.hpp>
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace zip_archive_reader_test {

using ziptest::CraftedEntry;
using ziptest::expectFailure;

// Passes the text on as it stands, so tests can also ask for paths the reader has to refuse, such
// as one without the leading slash.
zip::ZipPathSPtr zpath(const std::string& text) { return zip::ZipPathFactory::create(text); }

primitive::LocalPathSPtr lpath(const std::string& text) { return primitive::LocalPathFactory::create(text); }

// Keeps the order of the listing, so comparing the result with a literal vector checks the sorting
// as well as the names.
std::vector<std::string> pathsOf(const std::vector<zip::ZipArchiveReader::Files>& files) {
    std::vector<std::string> paths;
    for (const auto& f : files)
        paths.push_back(f.path->value());
    return paths;
}

// Every test gets a fresh folder, so fixed file names such as "crafted.zip" do not clash between
// tests.
class ZipArchiveReaderTest : public ziptest::ScratchTest {
protected:
    // Writes the entries straight through the zip library and opens them.
    void openCrafted(zip::ZipArchiveReader& reader, const std::vector<CraftedEntry>& entries) {
        // The name is fixed: a second call in one test writes over the archive of the first, so a
        // reader opened earlier should not be used after it.
        const std::string path = scratchPath("crafted.zip");
        ziptest::writeCrafted(path, entries);
        // A fatal assertion leaves only this helper, not the test that called it, so a failed open
        // shows up again in the checks that follow.
        ASSERT_EQ(qv::ok, reader.open(lpath(path)));
    }
};

TEST_F(ZipArchiveReaderTest, ListsFileEntriesSortedByBytesAndSkipsFolders) {
    // Noise hardly shrinks, so the compressed data stays long too and both sides of the inflation
    // take more than one step.
    const std::string big = ziptest::noise(200000, 7);
    zip::ZipArchiveReader reader;
    // The archive order differs from the expected order, so the sorting is visible. A folder "a/"
    // and a file "a" stand side by side, and only the folder may vanish. Month 14 counts from
    // January as 0, so it is month 15, which no calendar has.
    openCrafted(reader, {{"b", "bee"},
                         {"a/x", big},
                         {"a/", ""},
                         {"a", "", true},
                         {"\xc3\xa9t\xc3\xa9.txt", "summer"},
                         {"A", "upper"},
                         {"z-no-date", "x", false, false, 0, 0, 14}});

    std::vector<zip::ZipArchiveReader::Files> files;
    ASSERT_EQ(qv::ok, reader.getZipFiles(files));
    // Upper case before lower case, a prefix before its extensions, bytes of
    // 0x80 and above after every ASCII name.
    EXPECT_EQ((std::vector<std::string>{"/A", "/a", "/a/x", "/b", "/z-no-date", "/\xc3\xa9t\xc3\xa9.txt"}),
              pathsOf(files));
    // Indexes follow the sorted list just checked: 4 is /z-no-date and 2 is /a/x. A change to the
    // entries above has to be carried over here.
    EXPECT_TRUE(files[4].modified.is_not_a_date_time()) << "month 15 is kept as no date";
    const auto& x = files[2];
    EXPECT_EQ(ziptest::crcOf(big), x.crc);
    EXPECT_EQ(big.size(), x.uncompressedSize);
    EXPECT_GT(x.compressedSize, 0u);
    // The fixture's default month 5 counts from January as 0, so it has to come back as June.
    EXPECT_EQ(boost::posix_time::time_from_string("2012-06-24 19:45:10"), x.modified);

    std::string bytes;
    ASSERT_EQ(qv::ok, reader.uncompress(zpath("/a/x"), bytes)) << "larger than one read buffer";
    EXPECT_EQ(big, bytes);
    // The bound is 200000 + 25000 = 225000 bytes: it leaves some slack for rounding, while room
    // far past the size of the entry fails.
    EXPECT_LT(bytes.capacity(), big.size() + big.size() / 8) << "the room of its size, not twice that";
    ASSERT_EQ(qv::ok, reader.uncompress(zpath("/a"), bytes)) << "an empty stored entry";
    EXPECT_EQ("", bytes);
    ASSERT_EQ(qv::ok, reader.uncompress(zpath("/\xc3\xa9t\xc3\xa9.txt"), bytes));
    EXPECT_EQ("summer", bytes);

    // A second listing gives the same records.
    std::vector<zip::ZipArchiveReader::Files> again{files.front()};
    // The vector already holds one record, so equal lists also prove that a listing replaces what
    // was there and does not append.
    ASSERT_EQ(qv::ok, reader.getZipFiles(again));
    EXPECT_EQ(pathsOf(files), pathsOf(again));
    EXPECT_EQ(qv::ok, reader.close());
}

TEST_F(ZipArchiveReaderTest, ArchivesWithoutFileEntriesListEmpty) {
    // Only folders.
    {
        zip::ZipArchiveReader reader;
        openCrafted(reader, {{"a/", ""}, {"a/b/", ""}});
        // Starts with one blank record, so an empty result shows that the listing cleared it.
        std::vector<zip::ZipArchiveReader::Files> files(1);
        EXPECT_EQ(qv::ok, reader.getZipFiles(files));
        EXPECT_TRUE(files.empty());
    }
    // No entry at all: only the end record, as the writer makes it.
    {
        const std::string path = scratchPath("empty.zip");
        zip::ZipArchiveWriter writer;
        ASSERT_EQ(qv::ok, writer.open(lpath(path)));
        ASSERT_EQ(qv::ok, writer.close());
        // A zip end record without a comment is 22 bytes long, so this size means that nothing
        // else was written.
        EXPECT_EQ(22u, ziptest::readFile(path).size());

        zip::ZipArchiveReader reader;
        ASSERT_EQ(qv::ok, reader.open(lpath(path)));
        std::vector<zip::ZipArchiveReader::Files> files(1);
        EXPECT_EQ(qv::ok, reader.getZipFiles(files));
        EXPECT_TRUE(files.empty());
        std::string bytes;
        // An archive without entries is still a valid one: the lookup fails as for any missing
        // name, not with a format error.
        expectFailure(qv::endOf, reader.uncompress(zpath("/a"), bytes), {"No such entry in the archive: path = /a"});
        EXPECT_EQ(qv::ok, reader.close());
    }
}

TEST_F(ZipArchiveReaderTest, LocatesEntriesByExactPath) {
    zip::ZipArchiveReader reader;
    openCrafted(reader, {{"word/document.xml", "<w/>"}});
    struct Row {
        zip::ZipPathSPtr path;
        qv::ECode code;
        std::vector<std::string> message;
    };
    // Case and a trailing slash count, so both variants are ordinary misses with endOf. A path
    // without its leading slash, an empty one and a null one give inaccessible instead, which lets
    // a caller tell an unusable path from a missing entry. Rows with no message check only the
    // code.
    const Row rows[] = {
        {zpath("/word/document.xml"), qv::ok, {}},
        {zpath("/Word/document.xml"), qv::endOf,
         {"zlib library returned an error -100", "No such entry in the archive: path = /Word/document.xml"}},
        {zpath("/word/document.xml/"), qv::endOf, {}},
        {zpath("word/document.xml"), qv::inaccessible, {}},
        {zpath(""), qv::inaccessible, {}},
        {zip::ZipPathSPtr(), qv::inaccessible, {}},
    };
    for (const Row& row : rows) {
        // One row holds a null path, which must not be dereferenced for the trace.
        SCOPED_TRACE(row.path ? "\"" + row.path->value() + "\"" : "null");
        // The old text has to be gone after either outcome: replaced on success, emptied on
        // failure.
        std::string bytes = "stale";
        const qv::ECode code = reader.uncompress(row.path, bytes);
        if (row.code == qv::ok) {
            EXPECT_EQ(qv::ok, code);
            EXPECT_EQ("<w/>", bytes);
            continue;
        }
        EXPECT_EQ("", bytes);
        expectFailure(row.code, code, row.message);
    }
}

TEST_F(ZipArchiveReaderTest, RefusesUnsafeOrDuplicateNames) {
    struct Row {
        std::vector<CraftedEntry> entries;
        std::string named; // the entry as the message names it
        std::string reason;
    };
    // Names are judged as stored, before any path is made of them. The duplicate rows cover a file
    // and a folder, and in the first the two equal names are not neighbours, so comparing each
    // name with the one before it in archive order would not be enough.
    const Row rows[] = {
        {{{"../evil", "x"}}, "../evil", "\"..\" segment"},
        {{{"a/../../b", "x"}}, "a/../../b", "\"..\" segment"},
        {{{"a/..", "x"}}, "a/..", "\"..\" segment"},
        {{{"../", ""}}, "../", "\"..\" segment"}, // folders are checked too
        {{{"/etc/passwd", "x"}}, "/etc/passwd", "absolute"},
        {{{"a\\b", "x"}}, "a\\b", "backslash"},
        {{{"te@t", "x"}}, "te\\x00t", "NUL byte"}, // '@' becomes a zero byte below
        {{{"same", "1"}, {"other", "2"}, {"same", "3"}}, "same", "same entry name twice"},
        {{{"dir/", ""}, {"dir/", ""}}, "dir/", "same entry name twice"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.named);
        const std::string path = scratchPath("names.zip");
        ziptest::writeCrafted(path, row.entries);
        std::string archive = ziptest::readFile(path);
        // The replacement is given its length because a plain literal would end at the zero byte.
        // Being four bytes as well, it leaves all the offsets in the archive valid. It reaches the
        // local and the central header alike; rows without this text pass through unchanged.
        ziptest::replaceAll(archive, "te@t", std::string("te\0t", 4));
        ziptest::writeFile(path, archive);

        zip::ZipArchiveReader reader;
        // Opening succeeds in spite of the bad name; the refusal comes from listing and from
        // reading.
        ASSERT_EQ(qv::ok, reader.open(lpath(path)));
        std::vector<zip::ZipArchiveReader::Files> files;
        expectFailure(qv::invalidDataFormat, reader.getZipFiles(files), {"name = " + row.named, row.reason});
        EXPECT_TRUE(files.empty());
        // Reading any entry is refused the same way.
        std::string bytes;
        // One bad name refuses the archive as a whole. Only one row holds an entry called "other",
        // yet each row fails with the reason for its name and not with endOf.
        expectFailure(qv::invalidDataFormat, reader.uncompress(zpath("/other"), bytes), {row.reason});
    }

    // Look-alikes of refused names are fine.
    zip::ZipArchiveReader reader;
    // Only a segment that is exactly ".." is refused. Two dots within a longer segment, three dots
    // and a single dot are kept as they are, without being resolved.
    openCrafted(reader, {{"..a", "1"}, {"a..", "2"}, {"a/.../b", "3"}, {"./c", "4"}});
    std::vector<zip::ZipArchiveReader::Files> files;
    ASSERT_EQ(qv::ok, reader.getZipFiles(files));
    // The dot (0x2E) sorts just before the slash (0x2F), so "/..a" comes before "/./c" and "/a.."
    // before "/a/.../b".
    EXPECT_EQ((std::vector<std::string>{"/..a", "/./c", "/a..", "/a/.../b"}), pathsOf(files));
}

TEST_F(ZipArchiveReaderTest, RefusesDamagedOrLyingEntries) {
    const std::string text(5000, 'a');
    // Deflated here so that rows can write it raw, together with sizes and checksums of their own
    // choice.
    const std::string deflated = ziptest::rawDeflate(text);
    // A row either lies through the declared values of its entry or has a header field patched
    // afterwards.
    struct Row {
        const char* name;
        CraftedEntry entry;
        qv::ECode code;
        std::string message;
        std::size_t localOffset = 0; // header field to patch, 0 for none
        std::uint16_t value = 0;
    };
    // Where a row lies about the size, its CRC fits the bytes that a trusting reader would end up
    // with, so the checksum cannot catch the lie in place of the size check. With 100 declared it
    // is the CRC of the first 100 bytes; with 3 declared for "hello" it is that of "hel".
    const Row rows[] = {
        {"stored CRC mismatch", {"e", "hello", true, true, 5, 0x12345678}, qv::deserializationFailed,
         "CRC-32 does not match its content: path = /e, : stored = 12345678"},
        {"deflated CRC mismatch", {"e", deflated, false, true, text.size(), 1}, qv::deserializationFailed,
         "CRC-32 does not match"},
        {"declared size too small", {"e", deflated, false, true, 100, ziptest::crcOf(text.substr(0, 100))},
         qv::invalidDataFormat, "inflates past its declared size: path = /e, : declared size = 100"},
        {"declared size too large", {"e", deflated, false, true, 6000, ziptest::crcOf(text)},
         qv::invalidDataFormat, "shorter than its declared size: path = /e, : declared size = 6000, : size = 5000"},
        {"stream cut short", {"e", deflated.substr(0, deflated.size() / 2), false, true, text.size(),
                              ziptest::crcOf(text)},
         qv::invalidDataFormat, "compressed data ends early: path = /e"},
        {"not deflate data", {"e", std::string(64, '\xff'), false, true, 64, 0}, qv::invalidDataFormat,
         "compressed data is damaged: path = /e, : reason = "},
        {"stored sizes disagree", {"e", "hello", true, true, 3, ziptest::crcOf("hel")}, qv::invalidDataFormat,
         "stored entry's sizes disagree: path = /e, : compressed size = 5, : size = 3"},
        {"encrypted", {"e", "hello", true}, qv::invalidDataFormat, "entry is encrypted: path = /e",
         ziptest::kFlagOffset, 1},
        {"LZMA", {"e", "hello", true}, qv::invalidDataFormat,
         "unsupported compression method: path = /e, : method = 14", ziptest::kMethodOffset, 14},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = scratchPath("damaged.zip");
        ziptest::writeCrafted(path, {{"fine", "fine"}, row.entry});
        // Offset 0 is where the signature of a local header stands, so it is free to mean that
        // nothing is patched.
        if (row.localOffset != 0) {
            std::string archive = ziptest::readFile(path);
            // This changes the headers of all entries, "fine" included. That is why patched rows
            // skip the later read of /fine, which would be refused for the same reason.
            ziptest::patchHeaders(archive, row.localOffset, row.value);
            ziptest::writeFile(path, archive);
        }
        zip::ZipArchiveReader reader;
        ASSERT_EQ(qv::ok, reader.open(lpath(path)));
        std::string bytes = "stale";
        // The stack has to hold both levels: the particular cause and the outer message that names
        // the entry being read.
        expectFailure(row.code, reader.uncompress(zpath("/e"), bytes), {row.message, "Cannot read the entry: path = /e"});
        EXPECT_EQ("", bytes) << "no partial content";
        // The reader stays usable.
        if (row.localOffset == 0) {
            // A text with room past the declared size meets the same checks.
            std::string roomy;
            // One mebibyte is far more than the largest declared size here, 6000. The inflation
            // therefore has to stop at the declared size and not where the string runs out of
            // room.
            roomy.reserve(1 << 20);
            expectFailure(row.code, reader.uncompress(zpath("/e"), roomy), {row.message});
            EXPECT_EQ("", roomy);
            // A failed entry must leave no state behind that spoils the next read from the same
            // reader.
            ASSERT_EQ(qv::ok, reader.uncompress(zpath("/fine"), bytes));
            EXPECT_EQ("fine", bytes);
        }
    }
}

TEST_F(ZipArchiveReaderTest, CapsEntrySizeTotalAndEntryCount) {
    const std::string kilo(1200, 'k');
    zip::ZipArchiveReader reader;
    // The sizes are chosen around the limits below: 5000 is over the entry limit of 4000, and 1200
    // fits twice into the total of 3000 but not three times.
    openCrafted(reader, {{"a", kilo}, {"b", kilo}, {"c", kilo}, {"big", std::string(5000, 'b')}});
    zip::ZipArchiveReader::Limits limits;
    limits.maxEntrySize = 4000;
    limits.maxTotalSize = 3000;
    // The limits are set on a reader that is already open, and they hold for the reads that
    // follow.
    reader.setLimits(limits);
    EXPECT_EQ(3000u, reader.limits().maxTotalSize);

    std::string bytes;
    // A refused entry does not use up the total: had its 5000 bytes counted against 3000, the next
    // two reads would fail.
    expectFailure(qv::invalidDataFormat, reader.uncompress(zpath("/big"), bytes),
                  {"larger than the limit: path = /big, : size = 5000, : limit = 4000"});
    ASSERT_EQ(qv::ok, reader.uncompress(zpath("/a"), bytes));
    ASSERT_EQ(qv::ok, reader.uncompress(zpath("/b"), bytes));
    // 3 × 1200 bytes would pass the total, also when the same entry is asked again.
    expectFailure(qv::invalidDataFormat, reader.uncompress(zpath("/a"), bytes),
                  {"inflates to more than the limit: path = /a, : limit = 3000"});

    zip::ZipArchiveReader counted;
    openCrafted(counted, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // Back to the defaults, so that only the entry count can be the reason for the refusal.
    limits = zip::ZipArchiveReader::Limits();
    limits.maxEntries = 2;
    counted.setLimits(limits);
    std::vector<zip::ZipArchiveReader::Files> files;
    expectFailure(qv::invalidDataFormat, counted.getZipFiles(files),
                  {"more entries than the limit", "limit = 2", "Cannot list the archive"});

    // The value is widened before the shift because 4 << 30 does not fit into a 32-bit int.
    EXPECT_EQ(std::uint64_t(1) << 30, zip::ZipArchiveReader::Limits().maxEntrySize);
    EXPECT_EQ(std::uint64_t(4) << 30, zip::ZipArchiveReader::Limits().maxTotalSize);
}

// The zip library writes an archive of exactly 65,535 entries without Zip64
// records and, reading, takes that count for an unknown one: every entry
// is listed, and nothing past the directory is taken for one.
TEST_F(ZipArchiveReaderTest, ReadsAnArchiveOfTheLargestShortEntryCount) {
    // 65535 is the highest count that the 16-bit field of the end record can hold. The same value
    // serves in the zip format as the mark for a count kept in the Zip64 record, which makes it
    // ambiguous.
    const std::size_t count = 0xFFFF;
    std::vector<CraftedEntry> entries(count);
    for (std::size_t i = 0; i < count; ++i)
        entries[i] = {"e" + std::to_string(i), std::to_string(i), true};
    const std::string path = scratchPath("short-count.zip");
    ziptest::writeCrafted(path, entries);
    const ziptest::EndRecords end = ziptest::endRecordsOf(ziptest::readFile(path));
    // These checks guard the fixture: if the library wrote other records for this count, the test
    // would pass without meeting the ambiguous case.
    ASSERT_TRUE(end.found);
    ASSERT_EQ(count, end.count);
    ASSERT_FALSE(end.zip64) << "the fixture has no Zip64 records";

    zip::ZipArchiveReader reader;
    ASSERT_EQ(qv::ok, reader.open(lpath(path)));
    std::vector<zip::ZipArchiveReader::Files> files;
    ASSERT_EQ(qv::ok, reader.getZipFiles(files));
    ASSERT_EQ(count, files.size());
    std::string bytes;
    // Names start at e0, so e65534 is the last of the 65535 entries and is found only if the whole
    // directory was read.
    ASSERT_EQ(qv::ok, reader.uncompress(zpath("/e65534"), bytes));
    EXPECT_EQ("65534", bytes);
}

// An end record whose count is not the number of entries in the directory
// is refused: other programs would list other entries.
TEST_F(ZipArchiveReaderTest, RefusesAnEntryCountUnlikeTheDirectory) {
    const std::string path = scratchPath("counted.zip");
    ziptest::writeArchive(path, {{"/a", "1"}, {"/b", "2"}, {"/c", "3"}});
    const std::string archive = ziptest::readFile(path);
    // The directory holds three entries, so the counts fall below and above the truth. 0xFFFF is
    // the special one: the test above accepts it for a directory of that many entries, but here it
    // must not pass as an unknown count.
    for (const std::uint16_t count : {0, 2, 4, 0xFFFF}) {
        SCOPED_TRACE("count " + std::to_string(count));
        std::string patched = archive;
        ziptest::patchEndRecordCount(patched, count);
        // Each count gets a file of its own, patched from the same untouched copy, so no round
        // builds on an earlier patch.
        const std::string file = scratchPath("count-" + std::to_string(count) + ".zip");
        ziptest::writeFile(file, patched);
        zip::ZipArchiveReader reader;
        ASSERT_EQ(qv::ok, reader.open(lpath(file)));
        std::vector<zip::ZipArchiveReader::Files> files;
        expectFailure(qv::invalidDataFormat, reader.getZipFiles(files),
                      {"The archive's central directory does not match its end records",
                       "entries = " + std::to_string(count), "Cannot list the archive"});
        // The caller gets no partial list, even though the three entries themselves are in order.
        EXPECT_TRUE(files.empty());
    }
}

TEST_F(ZipArchiveReaderTest, RefusesWhatIsNotARegularArchiveFile) {
    const std::string folder = scratchPath("folder.zip");
    ASSERT_EQ(0, ::mkdir(folder.c_str(), 0700));
    const std::string fifo = scratchPath("fifo.zip");
    // Opening a FIFO for reading in the plain way waits for a writer. None ever comes here, so a
    // reader that did not look at the file type first would hang the test.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    const std::string text = scratchPath("text.zip");
    ziptest::writeFile(text, "just some text, no archive\n");
    const std::string empty = scratchPath("empty-file.zip");
    ziptest::writeFile(empty, "");
    const std::string missing = scratchPath("missing.zip");

    struct Row {
        std::string path;
        std::string message;
    };
    // Two messages split the cases. A folder, FIFO or device is named as not regular; a file that
    // is no archive, an empty one and a missing one share the other text.
    const std::string notRegular = "The file is not a regular file: filename = ";
    const std::string notValid = "The file either doesn't exist or is not valid: filename = ";
    std::vector<Row> rows = {
        {folder, notRegular + folder}, {fifo, notRegular + fifo}, {text, notValid + text},
        {empty, notValid + empty},     {missing, notValid + missing},
    };
    // Devices are never read: reading /dev/zero would not end.
    for (const char* device : {"/dev/zero", "/dev/null"}) {
        // A restricted system may lack a device or keep it from being read, and then its row is
        // left out.
        if (::access(device, R_OK) == 0)
            rows.push_back({device, notRegular + device});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        zip::ZipArchiveReader reader;
        expectFailure(qv::inaccessible, reader.open(lpath(row.path)), {row.message});
        std::vector<zip::ZipArchiveReader::Files> files;
        // A failed open leaves the reader as if it had never been opened: listing finds no
        // archive, and closing still succeeds.
        expectFailure(qv::notInitialized, reader.getZipFiles(files), {"No archive is open"});
        EXPECT_EQ(qv::ok, reader.close());
    }
}

TEST_F(ZipArchiveReaderTest, OpensOnceAndClosesIdempotently) {
    const std::string path = scratchPath("once.zip");
    ziptest::writeCrafted(path, {{"a", "1"}});
    zip::ZipArchiveReader reader;
    std::string bytes;
    expectFailure(qv::notInitialized, reader.uncompress(zpath("/a"), bytes), {"No archive is open"});
    ASSERT_EQ(qv::ok, reader.open(lpath(path)));
    // Even the same file is refused while an archive is held. The read after it shows that the
    // first archive stays open and usable.
    expectFailure(qv::alreadyExists, reader.open(lpath(path)), {"already holds an archive: filename = " + path});
    ASSERT_EQ(qv::ok, reader.uncompress(zpath("/a"), bytes));
    EXPECT_EQ(qv::ok, reader.close());
    // Closing twice is no error, so cleanup code need not keep track of whether the reader is
    // open.
    EXPECT_EQ(qv::ok, reader.close());
    expectFailure(qv::notInitialized, reader.uncompress(zpath("/a"), bytes));
    // Reopened after close.
    ASSERT_EQ(qv::ok, reader.open(lpath(path)));
    ASSERT_EQ(qv::ok, reader.uncompress(zpath("/a"), bytes));
    EXPECT_EQ("1", bytes);
}

TEST_F(ZipArchiveReaderTest, ThreadsShareOneReader) {
    std::vector<CraftedEntry> entries;
    for (int i = 0; i < 8; ++i)
        entries.push_back({"e" + std::to_string(i), ziptest::noise(70000 + i * 1000, i)});
    zip::ZipArchiveReader reader;
    openCrafted(reader, entries);

    // Each thread writes only its own slot, so the counters need no lock; they are read after the
    // joins.
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value: by reference, it would change or be gone while
        // the thread still uses it.
        threads.emplace_back([&, t] {
            // Repeated reads count toward the total limit of the reader. Four threads with five
            // rounds of 588,000 bytes make about 12 MB, far below the default of 4 GiB; keep that
            // in mind when raising the numbers.
            for (int round = 0; round < 5; ++round) {
                for (int i = 0; i < 8; ++i) {
                    // Threads start at different entries, so they ask for different data at about
                    // the same time: thread 3 goes 3, 4, ... 7, 0, 1, 2. Each entry has its own
                    // seed and size, so mixed-up bytes would not compare equal.
                    const int e = (i + t) % 8;
                    std::string bytes;
                    if (reader.uncompress(zpath("/e" + std::to_string(e)), bytes) != qv::ok ||
                        bytes != entries[e].content)
                        ++failures[t];
                    std::vector<zip::ZipArchiveReader::Files> files;
                    if (reader.getZipFiles(files) != qv::ok || files.size() != 8)
                        ++failures[t];
                }
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), failures);
}

// Read system calls of this process so far, or -1 where not counted.
long long readCalls() {
    // Linux keeps this file as pairs of a name and a number. Where it cannot be opened, the first
    // extraction fails and the loop is skipped. The counter covers the whole process, and reading
    // the file adds a few calls of its own, for which the bounds in the tests leave room.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    // The colon belongs to the extracted word, as the stream splits at white space only.
    while (io >> key >> value)
        if (key == "syscr:")
            return value;
    return -1;
}

// Listing and reading go through buffers: the central directory is read in
// one piece, not a field at a time.
TEST_F(ZipArchiveReaderTest, ListsManyEntriesInAFewReads) {
    if (readCalls() < 0)
        GTEST_SKIP() << "no read accounting on this system";
    const std::string path = scratchPath("many.zip");
    {
        zip::ZipArchiveWriter writer;
        ASSERT_EQ(qv::ok, writer.open(lpath(path)));
        for (int i = 0; i < 20000; ++i)
            ASSERT_EQ(qv::ok, writer.add(zpath("/d" + std::to_string(i % 50) + "/e" + std::to_string(i)), "x"));
        ASSERT_EQ(qv::ok, writer.close());
    }
    // Taken before the open, so the reads that find the end record count as well.
    const long long before = readCalls();
    zip::ZipArchiveReader reader;
    ASSERT_EQ(qv::ok, reader.open(lpath(path)));
    std::vector<zip::ZipArchiveReader::Files> files;
    ASSERT_EQ(qv::ok, reader.getZipFiles(files));
    ASSERT_EQ(20000u, files.size());
    // With 20000 entries, even one read for each would be 400 times the bound.
    EXPECT_LT(readCalls() - before, 50) << "listing";
    // Entries read in archive order share their reads of the headers.
    const long long listed = readCalls();
    std::string bytes;
    // The names repeat the formula used for writing, so this walks through the first 2000 entries
    // in the order they were added.
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(qv::ok, reader.uncompress(zpath("/d" + std::to_string(i % 50) + "/e" + std::to_string(i)), bytes));
    // The bound is one read for each entry plus 200 in all, so a separate read for each local
    // header would break it.
    EXPECT_LT(readCalls() - listed, 2000 + 200) << "reading";
}

// Comparing the entries of two archives in their order, as a merge does,
// reads each archive's headers and small entries a window at a time.
TEST_F(ZipArchiveReaderTest, ComparesManySmallEntriesInAFewReads) {
    if (readCalls() < 0)
        GTEST_SKIP() << "no read accounting on this system";
    std::map<std::string, std::string> entries;
    // Counting from 10000 gives all the numbers five digits, so the order of the map by text is
    // also the order by number.
    for (int i = 0; i < 2000; ++i)
        entries["/folder/entry" + std::to_string(10000 + i)] = "entry " + std::to_string(i);
    ziptest::writeArchive(scratchPath("one.zip"), entries);
    // This is the entry of i = 7. "changed" has seven bytes, as "entry 7" has, so the uncompressed
    // sizes agree and cannot give the difference away.
    entries["/folder/entry10007"] = "changed";
    ziptest::writeArchive(scratchPath("two.zip"), entries);
    zip::ZipArchiveReader one;
    zip::ZipArchiveReader two;
    ASSERT_EQ(qv::ok, one.open(lpath(scratchPath("one.zip"))));
    ASSERT_EQ(qv::ok, two.open(lpath(scratchPath("two.zip"))));
    std::vector<zip::ZipArchiveReader::Files> files;
    ASSERT_EQ(qv::ok, one.getZipFiles(files));
    ASSERT_EQ(qv::ok, two.getZipFiles(files));
    // Taken after both listings, so only the reads made for comparing are counted.
    const long long before = readCalls();
    int different = 0;
    for (const auto& entry : entries) {
        bool same = false;
        ASSERT_EQ(qv::ok, zip::ZipArchiveReader::sameStoredData(one, zpath(entry.first), two, zpath(entry.first), same));
        different += same ? 0 : 1;
    }
    EXPECT_EQ(1, different);
    // The 2000 comparisons touch 4000 entries, so fewer than 200 reads means at least twenty
    // entries to a read on average.
    EXPECT_LT(readCalls() - before, 200);
}

// Readers that share a table of paths list one path object for a name
// they have in common; a reader of its own makes its own.
TEST_F(ZipArchiveReaderTest, ReadersSharingPathsListOneObjectPerName) {
    ziptest::writeCrafted(scratchPath("one.zip"), {{"a", "1"}, {"d/b", "2"}});
    ziptest::writeCrafted(scratchPath("two.zip"), {{"d/b", "3"}, {"c", "4"}});
    const zip::SharedPathsSPtr paths = std::make_shared<zip::SharedPaths>();
    // The third reader opens the second archive again without the table. It serves as the control:
    // equal names alone must not give equal objects.
    zip::ZipArchiveReader readers[3];
    std::vector<zip::ZipArchiveReader::Files> files[3];
    const char* names[3] = {"one.zip", "two.zip", "two.zip"};
    for (int i = 0; i < 3; ++i) {
        if (i < 2)
            readers[i].sharePaths(paths);
        ASSERT_EQ(qv::ok, readers[i].open(lpath(scratchPath(names[i]))));
        ASSERT_EQ(qv::ok, readers[i].getZipFiles(files[i]));
        ASSERT_EQ(2u, files[i].size());
    }
    EXPECT_EQ((std::vector<std::string>{"/a", "/d/b"}), pathsOf(files[0]));
    EXPECT_EQ((std::vector<std::string>{"/c", "/d/b"}), pathsOf(files[1]));
    // Comparing the shared pointers compares the objects they point to, not the texts, which are
    // equal in both checks.
    EXPECT_EQ(files[0][1].path, files[1][1].path);
    EXPECT_NE(files[1][1].path, files[2][1].path);
    EXPECT_NE(files[1][0].path, files[2][0].path);
    // Entries are read by a path of the same text as well.
    std::string bytes;
    // The path object came from the listing of the first archive, but the content has to come from
    // the reader asked: "3", not the "2" that the first archive holds under this name.
    ASSERT_EQ(qv::ok, readers[1].uncompress(files[0][1].path, bytes));
    EXPECT_EQ("3", bytes);
    ASSERT_EQ(qv::ok, readers[1].uncompress(zpath("/d/b"), bytes));
    EXPECT_EQ("3", bytes);
}

TEST(SharedPathsTest, ThreadsGetOnePathPerText) {
    zip::SharedPaths paths;
    const int kThreads = 4;
    const int kNames = 500;
    // Every thread fills a row of its own, so only the table under test is shared between them.
    std::vector<std::vector<zip::ZipPathSPtr>> got(kThreads, std::vector<zip::ZipPathSPtr>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kNames; ++i) {
                // Each thread starts somewhere else.
                const int n = (i + t * 131) % kNames;
                // The shift only rotates the order, so each thread still visits every name once
                // and leaves no slot empty. With a step of 131, thread 3 starts at 393 and goes on
                // to 0 after 499.
                got[t][n] = paths.path("/name" + std::to_string(n));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int n = 0; n < kNames; ++n) {
        // Only the first row is checked for null and text; the other rows are then compared with
        // it by object.
        ASSERT_TRUE(got[0][n]);
        EXPECT_EQ("/name" + std::to_string(n), got[0][n]->value());
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(got[0][n], got[t][n]);
    }
    EXPECT_NE(got[0][1], got[0][2]);
}

// Entry streams read on their own: many at once, from several threads,
// also once the reader is closed; the end is checked as uncompress does.
TEST_F(ZipArchiveReaderTest, EntryStreamsReadInParallelAndOutliveTheReader) {
    std::vector<CraftedEntry> entries;
    // Even numbers are deflated and odd ones stored, so both kinds of stream are covered, each
    // with a length of its own.
    for (int i = 0; i < 6; ++i)
        entries.push_back({"e" + std::to_string(i), ziptest::noise(90000 + i * 7000, i), i % 2 == 1});
    const std::string text(5000, 'a');
    entries.push_back({"lying", ziptest::rawDeflate(text), false, true, text.size(), 1});
    zip::ZipArchiveReader reader;
    openCrafted(reader, entries);
    std::vector<primitive::ByteReaderUPtr> streams(entries.size());
    // All the streams are open before the first one is read. The lying entry opens without
    // complaint, since its checksum can only be judged once its bytes have been read.
    for (std::size_t i = 0; i < entries.size(); ++i)
        ASSERT_EQ(qv::ok, reader.openEntry(zpath("/" + entries[i].name), streams[i]));
    // From here on the streams have to work without the reader, so each needs to keep what it
    // reads from for itself.
    ASSERT_EQ(qv::ok, reader.close());

    std::vector<std::string> read(entries.size());
    std::vector<qv::ECode> codes(entries.size(), qv::ok);
    std::vector<std::string> messages(entries.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        threads.emplace_back([&, i] {
            // The block sizes differ by one byte from thread to thread, so block borders fall at
            // different places in the streams.
            std::vector<char> block(4096 + i);
            std::size_t got = 0;
            // Success with zero bytes marks the end, and it takes that extra call to learn whether
            // the checksum was right.
            do {
                codes[i] = streams[i]->read(block.data(), block.size(), got);
                read[i].append(block.data(), got);
            } while (codes[i] == qv::ok && got > 0);
            // Error reports belong to the thread that met the failure, so the text is fetched
            // here, before the thread ends; the main thread would find none.
            if (const qv::ErrorSPtr report = qv::handleError())
                messages[i] = report->messageStack();
        });
    }
    for (std::thread& t : threads)
        t.join();
    // Stops one short because the last entry is the lying one, checked separately below.
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(qv::ok, codes[i]);
        // Compared as a condition, so that a failure does not print some 100,000 binary bytes.
        EXPECT_TRUE(entries[i].content == read[i]);
    }
    EXPECT_EQ(qv::deserializationFailed, codes.back());
    EXPECT_NE(std::string::npos, messages.back().find("CRC-32 does not match its content: path = /lying"))
        << messages.back();
}

// Entries stored alike (same method and compressed bytes) are equal without
// inflating; otherwise nothing is concluded.
TEST_F(ZipArchiveReaderTest, ComparesStoredData) {
    // The noise keeps the compressed data long, and the run of one letter makes the deflated form
    // clearly shorter than the stored one.
    const std::string content = ziptest::noise(100000, 5) + std::string(50000, 'z');
    // Small entries are read with their local headers, large ones apart.
    const std::string small = ziptest::noise(300, 6);
    ziptest::writeCrafted(scratchPath("one.zip"), {{"a", content},
                                                   {"b", content, true},
                                                   {"c", content + "!"},
                                                   {"s", small},
                                                   {"t", small, true},
                                                   {"v", ""}});
    ziptest::writeCrafted(scratchPath("two.zip"),
                          {{"x", "other"}, {"a", content}, {"s", small}, {"u", small + "?"}, {"v", ""}});
    zip::ZipArchiveReader one;
    zip::ZipArchiveReader two;
    ASSERT_EQ(qv::ok, one.open(lpath(scratchPath("one.zip"))));
    ASSERT_EQ(qv::ok, two.open(lpath(scratchPath("two.zip"))));
    struct Row {
        const char* mine;
        zip::ZipArchiveReader* reader;
        const char* path;
        bool same;
    };
    // False means only that equality was not shown: /b holds the same text as /a and /t the same
    // as /s, but stored instead of deflated. Position plays no part, as /a is the first entry in
    // one archive and the second in the other. An entry also equals itself, and two empty entries
    // are equal.
    const Row rows[] = {{"/a", &two, "/a", true},  {"/a", &one, "/a", true},  {"/a", &one, "/b", false},
                        {"/a", &one, "/c", false}, {"/s", &two, "/s", true},  {"/s", &one, "/t", false},
                        {"/s", &two, "/u", false}, {"/s", &two, "/a", false}, {"/v", &two, "/v", true},
                        {"/t", &one, "/t", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.mine) + " " + row.path);
        // Starts as the opposite of the expected answer, so a call that leaves it unset fails.
        bool same = !row.same;
        ASSERT_EQ(qv::ok, zip::ZipArchiveReader::sameStoredData(one, zpath(row.mine), *row.reader, zpath(row.path), same));
        EXPECT_EQ(row.same, same);
    }
    bool same = true;
    // A missing entry is an error and not merely a difference, so callers must look at the code
    // before the flag.
    expectFailure(qv::endOf, zip::ZipArchiveReader::sameStoredData(one, zpath("/a"), two, zpath("/b"), same),
                  {"No such entry in the archive: path = /b"});
}

// A local header that stores another name than the central directory is
// refused whenever the entry is read or compared, naming both; other
// entries stay readable.
TEST_F(ZipArchiveReaderTest, RefusesALocalHeaderNamingAnotherEntry) {
    const std::string path = scratchPath("renamed.zip");
    ziptest::writeCrafted(path, {{"a.txt", "alpha"}, {"dir/b.txt", "beta"}});
    std::string archive = ziptest::readFile(path);
    // The local header comes first.
    archive.replace(archive.find("dir/b.txt"), 9, "../evil!!");
    ziptest::writeFile(path, archive);

    zip::ZipArchiveReader reader;
    ASSERT_EQ(qv::ok, reader.open(lpath(path)));
    std::vector<zip::ZipArchiveReader::Files> files;
    // Listing goes by the central directory alone, so the mismatch does not show until the entry
    // itself is used.
    ASSERT_EQ(qv::ok, reader.getZipFiles(files));
    EXPECT_EQ((std::vector<std::string>{"/a.txt", "/dir/b.txt"}), pathsOf(files));
    const std::vector<std::string> message = {
        "The entry's local header names another entry: name = dir/b.txt, : local name = ../evil!!",
        "Cannot read the entry: path = /dir/b.txt"};
    std::string bytes;
    expectFailure(qv::invalidDataFormat, reader.uncompress(zpath("/dir/b.txt"), bytes), message);
    primitive::ByteReaderUPtr stream;
    // The stream is refused at once on opening, unlike one with a wrong checksum, which fails at
    // its end.
    expectFailure(qv::invalidDataFormat, reader.openEntry(zpath("/dir/b.txt"), stream), message);
    bool same = false;
    // Comparing must not settle for "different" here: the data of the two entries does differ, but
    // the bad header is reported all the same.
    expectFailure(qv::invalidDataFormat,
                  zip::ZipArchiveReader::sameStoredData(reader, zpath("/a.txt"), reader, zpath("/dir/b.txt"), same),
                  message);
    ASSERT_EQ(qv::ok, reader.uncompress(zpath("/a.txt"), bytes));
    EXPECT_EQ("alpha", bytes);
}

// Readers sharing a budget count what they inflate together.
TEST_F(ZipArchiveReaderTest, ReadersSharingABudgetCountTogether) {
    const std::string kilo(1200, 'k');
    ziptest::writeCrafted(scratchPath("one.zip"), {{"a", kilo}, {"b", kilo}});
    ziptest::writeCrafted(scratchPath("two.zip"), {{"c", kilo}});
    // Each entry takes 1200 bytes, so two fit into the 3000 and a third would make 3600, whichever
    // reader asks for it.
    const zip::InflationBudgetSPtr budget = std::make_shared<zip::InflationBudget>(3000);
    zip::ZipArchiveReader one;
    zip::ZipArchiveReader two;
    one.shareBudget(budget);
    two.shareBudget(budget);
    ASSERT_EQ(qv::ok, one.open(lpath(scratchPath("one.zip"))));
    ASSERT_EQ(qv::ok, two.open(lpath(scratchPath("two.zip"))));
    std::string bytes;
    ASSERT_EQ(qv::ok, one.uncompress(zpath("/a"), bytes));
    primitive::ByteReaderUPtr stream;
    ASSERT_EQ(qv::ok, two.openEntry(zpath("/c"), stream));
    // Nothing has been read from the stream yet, so its 1200 bytes were charged when it was
    // opened. The first reader alone would be at 2400 now and within the budget.
    expectFailure(qv::invalidDataFormat, one.uncompress(zpath("/b"), bytes),
                  {"The archive inflates to more than the limit: path = /b, : limit = 3000"});
    // Comparing stored data inflates nothing.
    bool same = false;
    // Only 600 bytes of the budget are left, too few to inflate either entry, and still the
    // comparison succeeds.
    ASSERT_EQ(qv::ok, zip::ZipArchiveReader::sameStoredData(one, zpath("/b"), two, zpath("/c"), same));
    EXPECT_TRUE(same);
}

TEST(ZipErrorTest, TranslatesLibraryResults) {
    struct Row {
        int zcode;
        qv::ECode code;
    };
    const Row rows[] = {{-105, qv::deserializationFailed}, {-104, qv::unexpected}, {-103, qv::invalidDataFormat},
                        {-102, qv::invalidArgument},       {-100, qv::endOf},      {-1, qv::unknown}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zcode);
        EXPECT_EQ(row.code, qv::translate_zcode(row.zcode));
    }

    // Any other value is logged once as a Warning.
    const std::string dir = (boost::filesystem::temp_directory_path() /
                             boost::filesystem::unique_path("dovetel-zerror-%%%%-%%%%")).string();
    std::ostringstream console;
    // The old buffer has to be put back before the local stream is destroyed, or std::clog would
    // write into freed memory.
    std::streambuf* saved = std::clog.rdbuf(console.rdbuf());
    lgr::FileLogger::init(true, dir + "/dovetel_%02N.log", 0);
    lgr::FileLogger::setSeverityFilter(lgr::Warning);
    EXPECT_EQ(qv::unknown, qv::translate_zcode(-3));
    // A result from the table must log nothing; the comparison of the whole console text at the
    // end would show a second line.
    EXPECT_EQ(qv::deserializationFailed, qv::translate_zcode(-105));
    // Flushed while the buffer is still swapped, so that a record held back by a sink reaches the
    // captured text.
    boost::log::core::get()->flush();
    std::clog.rdbuf(saved);
    // Sinks live in the global logging core, so they would outlast this test and take in the
    // records of later ones. Removing them comes before the deletion of the folder they log to.
    boost::log::core::get()->remove_all_sinks();
    boost::system::error_code ec;
    // This overload reports through the error code instead of throwing, so a failed cleanup does
    // not fail the test.
    boost::filesystem::remove_all(dir, ec);
    EXPECT_EQ("|Warning|: unhandled zcode -3\n", console.str());
}

} // namespace zip_archive_reader_test
