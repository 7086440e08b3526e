// Archives written by other tools: malformed and hostile ones are refused
// with the right code and a message, or read correctly; real packages read
// whole and survive a round trip through the writer.

#include "zip/archive/zip_archive_reader.h"

#include "core/error/qverror.h"
#include "core/primitive/system/temp_local_file.h"
#include "core/primitive/tests/corpus_folder.h"
#include "zip/archive/tests/archive_fixture.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace zip_corpus_test {

namespace fs = boost::filesystem;
using ziptest::expectFailure;

primitive::LocalPathSPtr corpusLocalPath(const std::string& text) { return primitive::LocalPathFactory::create(text); }

// Declares a string with the given name in the calling scope and skips the test if it is empty. It
// expands to several statements and GTEST_SKIP returns, so it belongs at the top of a test body.
// The caller's semicolon ends the last statement.
#define REQUIRE_CORPUS(dir)                                                                   \
    const std::string dir = ziptest::corpusDir();                                             \
    if (dir.empty())                                                                          \
        GTEST_SKIP() << "no test corpus at " << dovetel_test::corpusFolder() << ", skipping the corpus tests"

// Uses the error code forms of the directory calls, so a missing folder gives an empty list
// instead of an exception. Callers that need files must check for that themselves.
std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> files;
    boost::system::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        files.push_back(it->path().string());
    // Directory order is unspecified; sorting makes the traces, and the sample picked by the round
    // trip test, the same on each run.
    std::sort(files.begin(), files.end());
    return files;
}

// Opens, lists and reads every entry; the first failure is left pending.
struct Outcome {
    // Starts as "done" and is overwritten only at the step that fails, so a full read needs no
    // extra assignment.
    std::string step = "done"; // "open", "list", "read" or "done"
    qv::ECode code = qv::ok;
    std::string entry;          // the entry that failed to read
    // Keyed by path with the leading slash. After a failed read it still holds the entries read
    // before it.
    std::map<std::string, std::string> contents;
};

// Stops at the first failure and does not fetch the error report, so that the caller can check its
// text with expectFailure or handleError.
Outcome readWhole(const std::string& path, const zip::ZipArchiveReader::Limits& limits = {}) {
    Outcome outcome;
    zip::ZipArchiveReader reader;
    reader.setLimits(limits);
    outcome.code = reader.open(corpusLocalPath(path));
    if (outcome.code != qv::ok) {
        outcome.step = "open";
        return outcome;
    }
    std::vector<zip::ZipArchiveReader::Files> files;
    outcome.code = reader.getZipFiles(files);
    if (outcome.code != qv::ok) {
        outcome.step = "list";
        return outcome;
    }
    for (const auto& file : files) {
        std::string bytes;
        outcome.code = reader.uncompress(file.path, bytes);
        if (outcome.code != qv::ok) {
            outcome.step = "read";
            outcome.entry = file.path->value();
            return outcome;
        }
        // The size in the listing comes from the archive's own records, so it is compared with the
        // number of bytes that really came out.
        EXPECT_EQ(file.uncompressedSize, bytes.size()) << file.path->value();
        outcome.contents[file.path->value()] = std::move(bytes);
    }
    return outcome;
}

// The table fixes not just the code but the step at which each archive is refused. Damage to the
// overall structure shows at open, bad names and counts when listing, and bad entry data only when
// that entry is read.
TEST(ZipCorpusTest, MalformedArchivesAreRefusedOrReadCorrectly) {
    REQUIRE_CORPUS(corpus);
    // The texts in message must be found in the report; the rows that read to the end leave them
    // empty.
    struct Row {
        const char* file;
        const char* step;
        qv::ECode code;
        std::vector<std::string> message;
    };
    const std::string notValid = "The file either doesn't exist or is not valid";
    const Row rows[] = {
        {"libzip__bogus.zip", "open", qv::inaccessible, {notValid}},
        {"libzip__testfile-truncated.zip", "open", qv::inaccessible, {notValid}},
        {"poi__truncated62886.docx", "open", qv::inaccessible, {notValid}},
        {"poi__bug53475-password-is-pass.docx", "open", qv::inaccessible, {notValid}}, // not an archive
        {"libzip__filename_duplicate.zip", "list", qv::invalidDataFormat,
         {"same entry name twice: name = test1", "Cannot list the archive"}},
        {"poi__duplicate-filename.xlsx", "list", qv::invalidDataFormat,
         {"same entry name twice: name = xl/worksheets/sheet1.xml"}},
        {"libzip__incons-filename-nul-byte.zip", "list", qv::invalidDataFormat,
         {"name = te\\x00t, : reason = the name holds a NUL byte"}},
        {"libzip__incons-file-count-overflow.zip", "list", qv::invalidDataFormat,
         {"The archive holds more entries than the limit", "Cannot list the archive"}},
        {"libzip__incons-central-compsize-larger-toolarge.zip", "read", qv::invalidDataFormat,
         {"zlib library returned an error -103", "Cannot read the entry: path = /a"}},
        {"libzip__incons-local-filename-long.zip", "read", qv::invalidDataFormat,
         {"Cannot read the entry: path = /a"}},
        {"libzip__testfile-lzma.zip", "read", qv::invalidDataFormat,
         {"unsupported compression method: path = /abac-repeat.txt, : method = 14"}},
        // Read correctly: junk in front, Zip64 records, a large entry.
        {"libzip__junk-at-start.zip", "done", qv::ok, {}},
        {"libzip__zip64.zip", "done", qv::ok, {}},
        {"libzip__incons-eocd64.zip", "done", qv::ok, {}},
        {"libzip__bigzero-zip.zip", "done", qv::ok, {}},
        {"poi__duplicate-filename-case-insensitive.xlsx", "done", qv::ok, {}}, // names differ in case only
        {"poi__invalid.xlsx", "done", qv::ok, {}},                              // an empty archive
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const Outcome outcome = readWhole(corpus + "/bad/" + row.file);
        EXPECT_EQ(row.step, outcome.step) << outcome.entry;
        // The report is dereferenced only when the comparison fails, since gtest evaluates the
        // streamed part only then. On success there need not be a report.
        if (row.code == qv::ok)
            EXPECT_EQ(qv::ok, outcome.code) << qv::describe(*qv::getError());
        else
            expectFailure(row.code, outcome.code, row.message);
    }

    // Reaching "done" does not prove that the right bytes were read, so two of the accepted
    // archives are read again and compared entry by entry.
    const std::map<std::string, std::string> junk = readWhole(corpus + "/bad/libzip__junk-at-start.zip").contents;
    EXPECT_EQ((std::map<std::string, std::string>{{"/test", "test\n"}, {"/testdir/test2", "test\n"}}), junk);
    EXPECT_EQ((std::map<std::string, std::string>{{"/-", "a\n"}}),
              readWhole(corpus + "/bad/libzip__zip64.zip").contents);
}

// Covers whatever the folder holds, including files without a row in the table above. The exact
// result is left open, but it must be one of the expected codes, and a failure must come with
// text.
TEST(ZipCorpusTest, EveryBadFileEndsCleanly) {
    REQUIRE_CORPUS(corpus);
    const std::vector<qv::ECode> allowed = {qv::ok, qv::inaccessible, qv::invalidDataFormat,
                                            qv::deserializationFailed, qv::endOf};
    for (const std::string& file : filesIn(corpus + "/bad")) {
        SCOPED_TRACE(file);
        const Outcome outcome = readWhole(file);
        EXPECT_NE(allowed.end(), std::find(allowed.begin(), allowed.end(), outcome.code)) << outcome.code;
        // Fetched after each file, whatever the outcome, so that a report is looked at next to the
        // file that caused it.
        qv::ErrorSPtr report = qv::handleError();
        if (outcome.code != qv::ok) {
            ASSERT_TRUE(report);
            EXPECT_FALSE(report->messageStack().empty());
        }
    }
}

// Reads the same archive under the default limits and under a smaller one, which shows that the
// refusal comes from the limit and not from the file.
TEST(ZipCorpusTest, LargeEntriesAreCapped) {
    REQUIRE_CORPUS(corpus);
    const std::string bigzero = corpus + "/bad/libzip__bigzero-zip.zip";
    Outcome outcome = readWhole(bigzero);
    ASSERT_EQ(qv::ok, outcome.code);
    // Fatal, because operator[] on the next line would insert an empty entry if the path were
    // missing.
    ASSERT_EQ(1u, outcome.contents.count("/bigzero.zip"));
    EXPECT_EQ(4168377u, outcome.contents["/bigzero.zip"].size());

    zip::ZipArchiveReader::Limits limits;
    // 1 << 20 is 1,048,576 bytes, about a quarter of the entry's 4,168,377. Open and listing still
    // succeed, and the limit takes effect when the entry is read.
    limits.maxEntrySize = 1 << 20;
    outcome = readWhole(bigzero, limits);
    EXPECT_EQ("read", outcome.step);
    expectFailure(qv::invalidDataFormat, outcome.code,
                  {"larger than the limit: path = /bigzero.zip, : size = 4168377, : limit = 1048576"});
}

TEST(ZipCorpusTest, RealPackagesReadWhole) {
    REQUIRE_CORPUS(corpus);
    // Counts the packages that were read whole. The folder listing is empty when a folder is
    // missing, and without the final check the test would then pass without reading anything.
    std::size_t packages = 0;
    for (const char* kind : {"docx", "pptx"}) {
        for (const std::string& file : filesIn(corpus + "/" + kind)) {
            SCOPED_TRACE(file);
            const Outcome outcome = readWhole(file);
            EXPECT_EQ(qv::ok, outcome.code) << outcome.step << " " << outcome.entry;
            if (outcome.code != qv::ok) {
                qv::ErrorSPtr report = qv::handleError();
                ADD_FAILURE() << (report ? qv::describe(*report) : "no report");
                continue;
            }
            // Both parts are required in any package of these formats, so their presence shows
            // that the listing found the real content.
            EXPECT_EQ(1u, outcome.contents.count("/[Content_Types].xml"));
            EXPECT_EQ(1u, outcome.contents.count("/_rels/.rels"));
            ++packages;
        }
    }
    EXPECT_GT(packages, 0u);
}

// A suite name of its own is needed because gtest does not allow TEST and TEST_F to share one.
class ZipCorpusRoundTripTest : public ziptest::ScratchTest {};

TEST_F(ZipCorpusRoundTripTest, PackagesSurviveTheWriterByteForByte) {
    REQUIRE_CORPUS(corpus);
    const std::vector<std::string> docx = filesIn(corpus + "/docx");
    ASSERT_FALSE(docx.empty());
    // A few packages of different shapes.
    for (std::size_t i = 0; i < docx.size(); i += std::max<std::size_t>(1, docx.size() / 5)) {
        // The step is a fifth of the file count but at least 1, since a step of 0 would never end
        // the loop. With 12 files the step is 2 and six are taken; with 3 files all are.
        const std::string& input = docx[i];
        SCOPED_TRACE(input);
        zip::ZipArchiveReader reader;
        ASSERT_EQ(qv::ok, reader.open(corpusLocalPath(input)));
        std::vector<zip::ZipArchiveReader::Files> files;
        ASSERT_EQ(qv::ok, reader.getZipFiles(files));
        std::vector<std::string> contents;
        for (const auto& file : files) {
            // Contents are kept by position, so contents[k] belongs to files[k] in the loops
            // below.
            contents.emplace_back();
            ASSERT_EQ(qv::ok, reader.uncompress(file.path, contents.back()));
        }

        std::vector<std::string> written;
        std::vector<std::string> tempPaths;
        // Writes the package twice from the same data, so the two results can be compared with
        // each other as well as with the original.
        for (int copy = 0; copy < 2; ++copy) {
            // Declared inside the loop so that the temporary file is given up at the end of each
            // pass. Only its path, kept as plain text, outlives it for the check at the end.
            primitive::TempLocalFileSPtr temp;
            ASSERT_EQ(qv::ok, primitive::TempLocalFile::createByPattern("temp-vorla-file-%%%%%.zip", temp));
            const primitive::LocalPathSPtr path = temp->localPath();
            tempPaths.push_back(path->value());
            zip::ZipArchiveWriter writer;
            ASSERT_EQ(qv::ok, writer.open(path));
            for (std::size_t k = 0; k < files.size(); ++k)
                ASSERT_EQ(qv::ok, writer.add(files[k].path, contents[k]));
            ASSERT_EQ(qv::ok, writer.close());

            zip::ZipArchiveReader back;
            ASSERT_EQ(qv::ok, back.open(path));
            std::vector<zip::ZipArchiveReader::Files> backFiles;
            ASSERT_EQ(qv::ok, back.getZipFiles(backFiles));
            // Fatal, because the loop below uses one index for both listings.
            ASSERT_EQ(files.size(), backFiles.size());
            for (std::size_t k = 0; k < files.size(); ++k) {
                EXPECT_EQ(files[k].path->value(), backFiles[k].path->value());
                EXPECT_EQ(files[k].crc, backFiles[k].crc);
                std::string bytes;
                ASSERT_EQ(qv::ok, back.uncompress(backFiles[k].path, bytes));
                EXPECT_TRUE(bytes == contents[k]) << files[k].path->value();
            }
            // The bytes must be taken here, while temp still holds the file.
            written.push_back(ziptest::readFile(path->value()));
        }
        // The entries are added without a time, so the writer's fixed time applies and the two
        // copies have no reason to differ.
        EXPECT_TRUE(written[0] == written[1]) << "the same entries gave different archives";
        for (const std::string& path : tempPaths)
            EXPECT_FALSE(fs::exists(path)) << "temporary archive left behind: " << path;
    }
}

} // namespace zip_corpus_test
