// Hostile archives from the command line: many entries, entries that inflate
// to gigabytes within the limits, local headers that name another entry.
// Each run ends in bounded time, within bounded memory, with a clear status
// and no result left behind when it fails.

#include "docx-plain/tests/package_fixture.h"
#include "zip/archive/tests/archive_fixture.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = boost::filesystem;

namespace hostile_archive_test {

#if defined(__SANITIZE_ADDRESS__)
const bool theAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool theAddressSanitizer = true;
#else
const bool theAddressSanitizer = false;
#endif
#else
const bool theAddressSanitizer = false;
#endif

// Generous: only a hang or minutes of work fail it.
const double theTimeBound = 120;

struct Outcome {
    int status;
    double seconds;
    std::string log;
};

// Raw deflate data of `mebibytes` MiB of zero bytes: one deflated MiB,
// ended by a full flush so that it stands alone, repeated.
std::string deflatedZeros(std::size_t mebibytes, std::uint32_t& crc) {
    const std::string zeros(1 << 20, '\0');
    z_stream z;
    std::memset(&z, 0, sizeof z);
    EXPECT_EQ(Z_OK, deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY));
    std::string piece(deflateBound(&z, zeros.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    z.avail_in = static_cast<uInt>(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(&piece[0]);
    z.avail_out = static_cast<uInt>(piece.size());
    EXPECT_EQ(Z_OK, deflate(&z, Z_FULL_FLUSH));
    piece.resize(piece.size() - z.avail_out);
    std::string end(64, '\0');
    z.next_out = reinterpret_cast<Bytef*>(&end[0]);
    z.avail_out = static_cast<uInt>(end.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
    end.resize(end.size() - z.avail_out);
    deflateEnd(&z);

    const uLong pieceCrc = crc32(0L, reinterpret_cast<const Bytef*>(zeros.data()), static_cast<uInt>(zeros.size()));
    uLong total = crc32(0L, Z_NULL, 0);
    std::string data;
    data.reserve(piece.size() * mebibytes + end.size());
    for (std::size_t i = 0; i < mebibytes; ++i) {
        data += piece;
        total = crc32_combine(total, pieceCrc, static_cast<z_off_t>(zeros.size()));
    }
    crc = static_cast<std::uint32_t>(total);
    return data + end;
}

// Renames the entry in its local header only (a name of the same length).
void renameLocalHeader(std::string& archive, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    for (std::size_t at = archive.find("PK\x03\x04"); at != std::string::npos; at = archive.find("PK\x03\x04", at + 4)) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(archive.data()) + at;
        const std::size_t length = p[26] | (p[27] << 8);
        if (archive.compare(at + 30, length, from) == 0) {
            archive.replace(at + 30, length, to);
            return;
        }
    }
    FAIL() << "no local header for " << from;
}

class HostileArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / fs::unique_path("dovetel-hostile-%%%%-%%%%");
        fs::create_directories(dir / "tmp");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Runs the program in dir, its address space limited to `limit` bytes
    // when not 0, and times it.
    Outcome run(const std::vector<std::string>& args, std::uint64_t limit = 0) {
        fs::remove_all(dir / "logs");
        std::vector<std::string> all = {DOVETEL_EXE};
        all.insert(all.end(), args.begin(), args.end());
        all.push_back("--log.directory");
        all.push_back((dir / "logs").string());
        std::vector<char*> argv;
        for (std::string& arg : all)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        const std::string tmp = "TMPDIR=" + (dir / "tmp").string();
        const std::string output = (dir / "output.txt").string();

        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            if (limit != 0) {
                const rlimit space = {limit, limit};
                if (::setrlimit(RLIMIT_AS, &space) != 0)
                    ::_exit(126);
            }
            const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd < 0 || ::chdir(dir.c_str()) != 0 || ::putenv(const_cast<char*>(tmp.c_str())) != 0)
                ::_exit(126);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int raw = 0;
        EXPECT_EQ(child, ::waitpid(child, &raw, 0));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // A kill (the kernel's, when memory runs out) is no status.
        EXPECT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
        return Outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, seconds,
                   ziptest::readFile((dir / "logs" / "dovetel_00.log").string())};
    }

    Outcome merge(const std::string& leg1, const std::string& leg2, std::uint64_t limit = 0) {
        return run({"-m", "-p", "zip-vessa-1.0", "-b", "base.zip", "-1", leg1, "-2", leg2, "-r", "result.zip"}, limit);
    }

    void writeZip(const std::string& name, const std::map<std::string, std::string>& entries) {
        zip::ZipArchiveWriter writer;
        ASSERT_EQ(qv::ok, writer.open(primitive::LocalPathFactory::create(path(name))));
        for (const auto& entry : entries)
            ASSERT_EQ(qv::ok, writer.add(zip::ZipPathFactory::create("/" + entry.first), entry.second));
        ASSERT_EQ(qv::ok, writer.close());
    }

    // The result's entries as listed (nothing is inflated here).
    std::vector<zip::ZipArchiveReader::Files> listResult() {
        zip::ZipArchiveReader reader;
        EXPECT_EQ(qv::ok, reader.open(primitive::LocalPathFactory::create(path("result.zip"))));
        std::vector<zip::ZipArchiveReader::Files> files;
        EXPECT_EQ(qv::ok, reader.getZipFiles(files));
        return files;
    }

    // A failed run: status `status`, the fragments in the log, no result and
    // no temporary file left.
    void expectFailure(const Outcome& r, int status, const std::vector<std::string>& fragments) {
        EXPECT_EQ(status, r.status) << r.log;
        for (const std::string& fragment : fragments)
            EXPECT_NE(std::string::npos, r.log.find(fragment)) << fragment << "\n" << r.log;
        EXPECT_FALSE(fs::exists(dir / "result.zip"));
        EXPECT_FALSE(fs::exists(dir / "result.txt"));
        EXPECT_EQ("", leftovers());
    }

    // Files a run left in the temporary folder (its own folder stays).
    std::string leftovers() const {
        std::string names;
        for (fs::recursive_directory_iterator it(dir / "tmp"), end; it != end; ++it)
            if (fs::is_regular_file(it->symlink_status()))
                names += it->path().filename().string() + " ";
        return names;
    }

    fs::path dir;
};

// A merge of 20,000 entries in which each leg adds one is a matter of
// seconds: the archives are read through buffers, not a field at a time.
TEST_F(HostileArchiveTest, ManyEntriesMergeInBoundedTime) {
    std::map<std::string, std::string> entries;
    for (int i = 0; i < 20000; ++i)
        entries["d" + std::to_string(i % 100) + "/e" + std::to_string(i) + ".txt"] = "entry " + std::to_string(i);
    writeZip("base.zip", entries);
    entries["added/one.txt"] = "one";
    writeZip("leg1.zip", entries);
    entries.erase("added/one.txt");
    entries["added/two.txt"] = "two";
    writeZip("leg2.zip", entries);

    const Outcome r = merge("leg1.zip", "leg2.zip");
    ASSERT_EQ(0, r.status) << r.log;
    EXPECT_LT(r.seconds, theTimeBound);
    EXPECT_EQ(20002u, listResult().size());
    EXPECT_EQ("", leftovers());
}

// Archives of more entries than an end record can count (65,535) are read
// and merged into an archive with Zip64 end records, which other programs
// and the reader take.
TEST_F(HostileArchiveTest, ArchivesOfManyEntriesMerge) {
    std::map<std::string, std::string> entries;
    for (int i = 0; i < 0x10000; ++i)
        entries["d" + std::to_string(i % 100) + "/e" + std::to_string(i)] = std::to_string(i);
    writeZip("base.zip", {{"base.txt", "base"}});
    writeZip("leg1.zip", entries);
    writeZip("leg2.zip", {{"base.txt", "base"}, {"two.txt", "two"}});

    const Outcome r = merge("leg1.zip", "leg2.zip");
    ASSERT_EQ(0, r.status) << r.log;
    const ziptest::EndRecords end = ziptest::endRecordsOf(ziptest::readFile(path("result.zip")));
    EXPECT_TRUE(end.zip64);
    EXPECT_EQ(0x10001u, end.zip64Count);
    const int unzip = ziptest::unzipTest(path("result.zip"));
    if (unzip >= 0) {
        EXPECT_EQ(0, unzip) << "unzip -t";
    }
    EXPECT_EQ(0x10001u, listResult().size());
    zip::ZipArchiveReader reader;
    ASSERT_EQ(qv::ok, reader.open(primitive::LocalPathFactory::create(path("result.zip"))));
    for (const auto& expected : std::map<std::string, std::string>{{"/two.txt", "two"}, {"/d35/e65535", "65535"}}) {
        std::string bytes;
        EXPECT_EQ(qv::ok, reader.uncompress(zip::ZipPathFactory::create(expected.first), bytes)) << expected.first;
        EXPECT_EQ(expected.second, bytes);
    }
    EXPECT_EQ("", leftovers());
}

// Entries that inflate to far more than the memory the program may use
// merge within it: entries are compared and written block by block.
TEST_F(HostileArchiveTest, LargeEntriesMergeWithinBoundedMemory) {
    if (theAddressSanitizer)
        GTEST_SKIP() << "the address sanitizer reserves more address space than the limit of this test";
    const std::size_t mebibytes = 384;
    std::uint32_t crc = 0;
    const std::string zeros = deflatedZeros(mebibytes, crc);
    ziptest::CraftedEntry small{"small.txt", "small"};
    ziptest::CraftedEntry big1{"big/one.bin", zeros, false, true, std::uint64_t(mebibytes) << 20, crc};
    ziptest::CraftedEntry big2{"big/two.bin", zeros, false, true, std::uint64_t(mebibytes) << 20, crc};
    ziptest::writeCrafted(path("base.zip"), {small});
    ziptest::writeCrafted(path("leg1.zip"), {small, big1});
    ziptest::writeCrafted(path("leg2.zip"), {big2, small});

    // Holding either entry whole would pass the limit.
    const Outcome r = merge("leg1.zip", "leg2.zip", std::uint64_t(512) << 20);
    ASSERT_EQ(0, r.status) << r.log;
    EXPECT_LT(r.seconds, theTimeBound);
    const std::vector<zip::ZipArchiveReader::Files> files = listResult();
    ASSERT_EQ(3u, files.size());
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i].path->value());
        EXPECT_EQ(std::uint64_t(mebibytes) << 20, files[i].uncompressedSize);
        EXPECT_EQ(crc, files[i].crc);
    }
    EXPECT_EQ("/small.txt", files[2].path->value());
    EXPECT_EQ("", leftovers());
}

// The inflation limit counts all inputs together: legs that each stay
// below it but pass it together are refused at once, before any entry is
// inflated.
TEST_F(HostileArchiveTest, InflationLimitCountsAllInputsTogether) {
    const std::size_t mebibytes = 900;
    std::uint32_t crc = 0;
    const std::string zeros = deflatedZeros(mebibytes, crc);
    const std::uint64_t size = std::uint64_t(mebibytes) << 20;
    std::vector<ziptest::CraftedEntry> leg1 = {{"small.txt", "small"}};
    std::vector<ziptest::CraftedEntry> leg2 = leg1;
    for (int i = 0; i < 3; ++i) {
        leg1.push_back({"one/" + std::to_string(i), zeros, false, true, size, crc});
        leg2.push_back({"two/" + std::to_string(i), zeros, false, true, size, crc});
    }
    ziptest::writeCrafted(path("base.zip"), {leg1[0]});
    ziptest::writeCrafted(path("leg1.zip"), leg1);
    ziptest::writeCrafted(path("leg2.zip"), leg2);

    const Outcome r = merge("leg1.zip", "leg2.zip", theAddressSanitizer ? 0 : std::uint64_t(512) << 20);
    expectFailure(r, 2,
                  {"invalidDataFormat(403)", "The merged archive would inflate to more than the limit",
                   "limit = " + std::to_string(zip::ZipArchiveReader::theDefaultMaxTotalSize)});
    EXPECT_LT(r.seconds, theTimeBound);
}

// A local header that names another entry than the central directory does
// is refused in both modes, naming both names: other programs would see
// another entry.
TEST_F(HostileArchiveTest, LocalHeaderNamingAnotherEntryIsRefused) {
    writeZip("base.zip", {{"a.txt", "alpha"}, {"b.txt", "beta"}});
    writeZip("leg1.zip", {{"a.txt", "alpha one"}, {"b.txt", "beta"}});
    writeZip("leg2.zip", {{"a.txt", "alpha"}, {"b.txt", "beta two"}});
    std::string archive = ziptest::readFile(path("leg2.zip"));
    renameLocalHeader(archive, "b.txt", "x.txt");
    ziptest::writeFile(path("leg2.zip"), archive);
    expectFailure(merge("leg1.zip", "leg2.zip"), 2,
                  {"invalidDataFormat(403)", "The entry's local header names another entry: name = b.txt, : local name = x.txt"});

    ASSERT_TRUE(docx::test::writePackage(path("one.docx"),
                                         {{"/word/document.xml", docx::test::document(docx::test::paragraph("one"))}}));
    archive = ziptest::readFile(path("one.docx"));
    renameLocalHeader(archive, "word/document.xml", "word/documenX.xml");
    ziptest::writeFile(path("two.docx"), archive);
    const Outcome r = run({"-c", "-p", "docx-plain-1.0", "-1", "one.docx", "-2", "two.docx", "-r", "result.txt"});
    expectFailure(r, 1, {"local header names another entry: name = word/document.xml, : local name = word/documenX.xml"});
}

} // namespace hostile_archive_test
