#ifndef DOVETEL_ZIP_ARCHIVE_TESTS_ARCHIVE_FIXTURE_H
#define DOVETEL_ZIP_ARCHIVE_TESTS_ARCHIVE_FIXTURE_H

// Scratch folders, crafted archives and error checks for the archive tests.

#include "core/error/object/error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ziptest {

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// Bytes that deflate hardly at all, the same for the same seed.
std::string noise(std::size_t size, std::uint32_t seed);
// Raw deflate data (no zlib header) of the bytes.
std::string rawDeflate(const std::string& bytes);
std::uint32_t crcOf(const std::string& bytes);

// One entry of an archive written straight through the zip library, so that
// tests can store what our writer refuses or lie about sizes and checksums.
struct CraftedEntry {
    std::string name;
    std::string content;          // deflated by the library unless raw
    bool stored = false;          // method 0 instead of deflate
    bool raw = false;             // content is written as is, with the values below
    std::uint64_t declaredSize = 0;
    std::uint32_t declaredCrc = 0;
    unsigned month = 5;           // stored month, 0 for January
};
void writeCrafted(const std::string& path, const std::vector<CraftedEntry>& entries);
// An archive of the entries ("/name" to bytes) written by our writer.
void writeArchive(const std::string& path, const std::map<std::string, std::string>& entries);

// Sets a 16-bit field of every local and central header: the offsets are
// those of the local header; the central header's are two bytes further.
void patchHeaders(std::string& archive, std::size_t localOffset, std::uint16_t value);
const std::size_t kFlagOffset = 6;
const std::size_t kMethodOffset = 8;
// Replaces every occurrence of from (same length) in the bytes.
void replaceAll(std::string& bytes, const std::string& from, const std::string& to);

// What the end records at the end of an archive (no comment) declare.
struct EndRecords {
    bool found = false;      // an end record ends the bytes
    std::uint64_t count = 0; // entries in the end record (16 bits)
    std::uint64_t size = 0;  // of the directory, in the end record
    std::uint64_t offset = 0;
    bool zip64 = false;      // a Zip64 locator and record stand before it
    std::uint64_t zip64Count = 0;
    std::uint64_t zip64Size = 0;
    std::uint64_t zip64Offset = 0;
    std::uint64_t zip64Position = 0; // of the Zip64 record, as the locator says
};
EndRecords endRecordsOf(const std::string& archive);
// Sets the entry counts of the end record at the end of the archive.
void patchEndRecordCount(std::string& archive, std::uint16_t count);

// Exit status of `unzip -tqq` on the archive, or -1 when unzip is not installed.
int unzipTest(const std::string& path);

// Stored names in archive order, read straight through the zip library.
std::vector<std::string> storedNames(const std::string& path);

// Folder of the third-party test archives, or empty when absent.
std::string corpusDir();

// Expects a failure with the code, a pending report with that code, and a
// message stack holding every fragment; takes the report off the thread.
void expectFailure(qv::ECode expected, qv::ECode actual, const std::vector<std::string>& fragments = {});

// A fresh scratch folder that is also the system temporary folder.
class ScratchTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string scratchPath(const std::string& name) const { return scratch_ + "/" + name; }

    std::string scratch_;

private:
    std::string oldTmpdir_;
    bool hadTmpdir_ = false;
};

} // namespace ziptest

#endif
