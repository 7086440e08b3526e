/*
 * Makes the input of the archive tests and inspects what they produce. Archives come from minizip
 * directly, when a test needs odd headers, or from ZipArchiveWriter; the patch functions then
 * overwrite fields in an archive held in memory, keeping its length so that recorded offsets stay
 * right. Helpers that use ASSERT return nothing, as googletest demands, and a failure there leaves
 * only the helper, so the calling test runs on unless it checks. ScratchTest points TMPDIR at a
 * new folder for the time of a test and puts the old value back afterwards.
 */
#include "zip/archive/tests/archive_fixture.h"

#include "core/error/qverror.h"
#include "core/primitive/tests/corpus_folder.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/filesystem.hpp>
#include <minizip/unzip.h>
#include <minizip/zip.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <sys/wait.h>

namespace ziptest {

// A file that cannot be opened gives an empty string, just like an empty file.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
}

// The same size and seed give the same bytes, so a failing test can be repeated, and deflate can
// hardly shrink them.
std::string noise(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    // The added 1 keeps seed 0 from starting at state 0, from which the shifts below would yield
    // nothing but zeros.
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& c : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state & 0xFF);
    }
    return bytes;
}

std::string rawDeflate(const std::string& bytes) {
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // The negative window bits leave out the zlib header and trailer, because a zip entry holds
    // the bare deflate stream.
    EXPECT_EQ(Z_OK, deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
    // Asked after the init, since the bound depends on the stream's settings. With that much room
    // a single call with Z_FINISH reaches the end.
    std::string out(deflateBound(&z, bytes.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::uint32_t crcOf(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

void writeCrafted(const std::string& path, const std::vector<CraftedEntry>& entries) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(nullptr, zf) << path;
    for (const CraftedEntry& e : entries) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info);
        info.tmz_date.tm_year = 2012;
        // Handed on as it is; minizip counts months from 0.
        info.tmz_date.tm_mon = e.month;
        info.tmz_date.tm_mday = 24;
        info.tmz_date.tm_hour = 19;
        info.tmz_date.tm_min = 45;
        info.tmz_date.tm_sec = 10;
        const int method = e.stored ? 0 : Z_DEFLATED;
        ASSERT_EQ(ZIP_OK, zipOpenNewFileInZip2(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                               e.stored ? 0 : Z_DEFAULT_COMPRESSION, e.raw ? 1 : 0))
            << e.name;
        ASSERT_EQ(ZIP_OK, zipWriteInFileInZip(zf, e.content.data(), static_cast<unsigned>(e.content.size())));
        // For raw entries minizip writes the content untouched and cannot work out its size and
        // checksum, so the entry declares them, and they may disagree with the content on purpose.
        if (e.raw)
            ASSERT_EQ(ZIP_OK, zipCloseFileInZipRaw(zf, static_cast<uLong>(e.declaredSize), e.declaredCrc));
        else
            ASSERT_EQ(ZIP_OK, zipCloseFileInZip(zf));
    }
    ASSERT_EQ(ZIP_OK, zipClose(zf, nullptr));
}

void writeArchive(const std::string& path, const std::map<std::string, std::string>& entries) {
    zip::ZipArchiveWriter writer;
    ASSERT_EQ(qv::ok, writer.open(primitive::LocalPathFactory::create(path)));
    // The map hands out its names in sorted order, so that is the order of the entries in the
    // archive.
    for (const auto& entry : entries)
        ASSERT_EQ(qv::ok, writer.add(zip::ZipPathFactory::create(entry.first), entry.second));
    ASSERT_EQ(qv::ok, writer.close());
}

void patchHeaders(std::string& archive, std::size_t localOffset, std::uint16_t value) {
    const char bytes[2] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
    // The directory header has one more 2-byte field before those it shares with the local header,
    // so each lies 2 further on: local offset 8 is 10 there. The signatures are searched through
    // all bytes, so one that occurs inside an entry's data is patched too.
    const std::pair<std::string, std::size_t> headers[] = {{std::string("PK\x03\x04", 4), localOffset},
                                                           {std::string("PK\x01\x02", 4), localOffset + 2}};
    for (const auto& header : headers) {
        for (std::size_t pos = archive.find(header.first); pos != std::string::npos;
             pos = archive.find(header.first, pos + 4))
            archive.replace(pos + header.second, 2, bytes, 2);
    }
}

void replaceAll(std::string& bytes, const std::string& from, const std::string& to) {
    // Another length would move everything behind it and break the offsets in the archive's
    // records.
    ASSERT_EQ(from.size(), to.size());
    for (std::size_t pos = bytes.find(from); pos != std::string::npos; pos = bytes.find(from, pos + to.size()))
        bytes.replace(pos, from.size(), to);
}

namespace {

// Reads a little-endian number from its last byte down: 0x34 0x12 gives 0x12 first and then
// 0x1234. The size may be at most 8.
std::uint64_t field(const std::string& bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

} // namespace

// Looks for the end record at exactly the last 22 bytes, so an archive with a comment counts as
// not found. The Zip64 position is filled in once a locator stands before it, even if no Zip64
// record is found there and zip64 stays false.
EndRecords endRecordsOf(const std::string& archive) {
    EndRecords records;
    if (archive.size() < 22 || archive.compare(archive.size() - 22, 4, "PK\x05\x06", 4) != 0)
        return records;
    const std::size_t end = archive.size() - 22;
    records.found = true;
    records.count = field(archive, end + 10, 2);
    records.size = field(archive, end + 12, 4);
    records.offset = field(archive, end + 16, 4);
    if (end < 20 || archive.compare(end - 20, 4, "PK\x06\x07", 4) != 0)
        return records;
    records.zip64Position = field(archive, end - 20 + 8, 8);
    const std::size_t record = static_cast<std::size_t>(records.zip64Position);
    if (record > archive.size() - 56 || archive.compare(record, 4, "PK\x06\x06", 4) != 0)
        return records;
    records.zip64 = true;
    records.zip64Count = field(archive, record + 32, 8);
    records.zip64Size = field(archive, record + 40, 8);
    records.zip64Offset = field(archive, record + 48, 8);
    return records;
}

void patchEndRecordCount(std::string& archive, std::uint16_t count) {
    ASSERT_TRUE(endRecordsOf(archive).found);
    const char bytes[2] = {static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
    // The record holds the count twice, for this disk and for the whole archive; both change
    // together so that it does not look like one part of a split archive.
    archive.replace(archive.size() - 22 + 8, 2, bytes, 2);
    archive.replace(archive.size() - 22 + 10, 2, bytes, 2);
}

// Returns -1 when the tool is not installed, which a test must tell apart from a failure, else its
// exit status, with 0 for a good archive. 128 stands for an end without an exit status, such as by
// a signal.
int unzipTest(const std::string& path) {
    if (std::system("command -v unzip >/dev/null 2>&1") != 0)
        return -1;
    const int status = std::system(("unzip -tqq '" + path + "' >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::vector<std::string> storedNames(const std::string& path) {
    std::vector<std::string> names;
    unzFile uf = unzOpen64(path.c_str());
    EXPECT_NE(nullptr, uf) << path;
    if (!uf)
        return names;
    // Stops at any result other than UNZ_OK, so a damaged directory gives a shorter list and not
    // only the regular end does.
    for (int r = unzGoToFirstFile(uf); r == UNZ_OK; r = unzGoToNextFile(uf)) {
        char name[1024];
        unz_file_info64 info;
        EXPECT_EQ(UNZ_OK, unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0));
        names.push_back(name);
    }
    unzClose(uf);
    return names;
}

// Empty when the folder is missing. With the error code passed in, the check does not throw.
std::string corpusDir() {
    const std::string dir = dovetel_test::corpusFolder();
    boost::system::error_code ec;
    return boost::filesystem::is_directory(dir, ec) ? dir : std::string();
}

void expectFailure(qv::ECode expected, qv::ECode actual, const std::vector<std::string>& fragments) {
    EXPECT_EQ(expected, actual);
    qv::ErrorSPtr report = qv::handleError();
    // Fatal, because the lines below use the report.
    ASSERT_TRUE(report) << "no report pending";
    EXPECT_EQ(expected, report->code());
    for (const std::string& fragment : fragments)
        EXPECT_NE(std::string::npos, report->messageStack().find(fragment))
            << "missing \"" << fragment << "\" in: " << report->messageStack();
}

// The order matters: the scratch folder is made under the old temporary folder before TMPDIR is
// pointed at it. The old value is copied because setenv may invalidate the pointer from getenv. It
// is recorded before the folder is made, since googletest runs TearDown after a failed SetUp too.
void ScratchTest::SetUp() {
    qv::resetError();
    const char* old = std::getenv("TMPDIR");
    hadTmpdir_ = old != nullptr;
    if (old)
        oldTmpdir_ = old;
    std::string pattern = (boost::filesystem::temp_directory_path() / "dovetel-zip-test-XXXXXX").string();
    // mkdtemp fills in the Xs within the string itself, so the real path is known only after this
    // call.
    ASSERT_NE(nullptr, ::mkdtemp(&pattern[0]));
    scratch_ = pattern;
    ::setenv("TMPDIR", scratch_.c_str(), 1);
}

void ScratchTest::TearDown() {
    if (hadTmpdir_)
        ::setenv("TMPDIR", oldTmpdir_.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    // A folder that cannot be removed is ignored here instead of throwing out of the cleanup.
    boost::system::error_code ec;
    boost::filesystem::remove_all(scratch_, ec);
    qv::resetError();
}

} // namespace ziptest
