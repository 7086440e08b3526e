// Archive entries as binaries: lazy inflation, the shared cache, clones and
// equality by checksum, size and bytes.

#include "zip/object/zip_binary.h"

#include "orvek/object/object_factory.h"
#include "orvek/system/tests/engine_environment.h"
#include "zip/archive/tests/archive_fixture.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/make_shared.hpp>

#include <cstdio>

namespace zip_binary_test {

using ziptest::ScratchTest;

class ZipBinaryTest : public ScratchTest {
protected:
    // Writes an archive of name/content pairs and opens a reader on it.
    zip::ZipArchiveReaderSPtr archive(const std::string& name,
                                      const std::vector<std::pair<std::string, std::string>>& entries) {
        // The expectations here are EXPECT, not ASSERT: a fatal assertion returns without a value,
        // which a helper returning a reader cannot do.
        const primitive::LocalPathSPtr path = primitive::LocalPathFactory::create(scratchPath(name));
        zip::ZipArchiveWriter writer;
        EXPECT_EQ(qv::ok, writer.open(path));
        for (const auto& entry : entries)
            EXPECT_EQ(qv::ok, writer.add(zip::ZipPathFactory::create(entry.first), entry.second));
        // The writer must be closed before the reader opens the file, since the central directory
        // is written only then.
        EXPECT_EQ(qv::ok, writer.close());
        auto reader = boost::make_shared<zip::ZipArchiveReader>();
        EXPECT_EQ(qv::ok, reader->open(path));
        return reader;
    }

    // Checksum and size are what the caller claims, not values looked up in the archive. A test
    // can therefore claim wrong ones, such as checksum 7 for "abc", to steer the comparison.
    static zip::ZipBinarySPtr entry(const zip::ZipArchiveReaderSPtr& reader, const std::string& path,
                                    std::uint64_t crc, unsigned long size) {
        zip::ZipBinarySPtr binary =
            zip::ZipBinaryPartial::Builder().set_path(zip::ZipPathFactory::create(path)).set_crc(crc).set_size(size).finalize();
        // The reader is not a builder field, so it is set once the object is finalized.
        binary->setReader(reader);
        return binary;
    }
};

TEST_F(ZipBinaryTest, InflatesOnceAndSharesTheCacheWithClones) {
    const auto reader = archive("a.zip", {{"/dir/x.txt", "hello"}});
    const zip::ZipBinarySPtr binary = entry(reader, "/dir/x.txt", ziptest::crcOf("hello"), 5);
    EXPECT_TRUE(orvek::ObjectFactory::isA(binary, orvek::BinaryPartial::staticInprocId()));

    primitive::DataSPtr first, second;
    ASSERT_EQ(qv::ok, binary->obtainData(first));
    EXPECT_EQ("hello", first->bytes());
    // The archive is closed and gone: the cache answers.
    ASSERT_EQ(qv::ok, reader->close());
    ASSERT_EQ(0, std::remove(scratchPath("a.zip").c_str()));
    ASSERT_EQ(qv::ok, binary->obtainData(second));
    // Comparing pointers, not text, shows that the second call returned the cached object; a fresh
    // inflation would give equal bytes at another address.
    EXPECT_EQ(first.get(), second.get());

    // Cloned after the archive file was removed, so the clone can only get its bytes from the
    // cache it shares with the original.
    boost::shared_ptr<orvek::Object> copy(orvek::ObjectFactory::cloneObject(*binary));
    const zip::ZipBinarySPtr clone = zip::ZipBinaryPartial::downcast(copy);
    primitive::DataSPtr cloned;
    ASSERT_EQ(qv::ok, clone->obtainData(cloned));
    EXPECT_EQ(first.get(), cloned.get());
    EXPECT_TRUE(clone->path()->isEqual(binary->path()));
    EXPECT_EQ(reader, clone->reader());
}

TEST_F(ZipBinaryTest, FailuresLeaveTheCacheEmpty) {
    const auto reader = archive("a.zip", {{"/x.txt", "hello"}});
    primitive::DataSPtr data;
    // Path and reader are both set, so the call gets as far as the lookup in the archive, and the
    // reader's own code for a name it does not hold comes back.
    ziptest::expectFailure(qv::endOf, entry(reader, "/y.txt", 0, 0)->obtainData(data));
    EXPECT_FALSE(data);

    // The two objects below each lack one of the two things inflation needs: first the path, then
    // the reader. Either gap alone gives qv::null.
    const zip::ZipBinarySPtr noPath = zip::ZipBinaryPartial::Builder().finalize();
    noPath->setReader(reader);
    ziptest::expectFailure(qv::null, noPath->obtainData(data));
    ziptest::expectFailure(qv::null, zip::ZipBinaryPartial::Builder()
                                         .set_path(zip::ZipPathFactory::create("/x.txt"))
                                         .finalize()
                                         ->obtainData(data));
}

// Bytes preset on an entry built in memory are read without any archive.
TEST_F(ZipBinaryTest, PresetBytesNeedNoReader) {
    const zip::ZipBinarySPtr built =
        zip::ZipBinaryPartial::Builder().set_path(zip::ZipPathFactory::create("/x.txt")).finalize();
    // With no reader set, obtainData would fail with qv::null if it did not look at the cache
    // first.
    built->presetData(primitive::DataFactory::create("made"));
    primitive::DataSPtr data;
    ASSERT_EQ(qv::ok, built->obtainData(data));
    EXPECT_EQ("made", data->bytes());
}

// Released bytes of an entry are inflated again when asked for; preset
// bytes, which no archive holds, stay.
TEST_F(ZipBinaryTest, ReleasedBytesAreInflatedAgainPresetOnesStay) {
    const auto reader = archive("a.zip", {{"/x.txt", "hello"}});
    const zip::ZipBinarySPtr binary = entry(reader, "/x.txt", ziptest::crcOf("hello"), 5);
    primitive::DataSPtr first, again;
    ASSERT_EQ(qv::ok, binary->obtainData(first));
    binary->releaseData();
    ASSERT_EQ(qv::ok, binary->obtainData(again));
    // The test still holds first, so its address cannot be reused and differing pointers prove a
    // second inflation.
    EXPECT_NE(first.get(), again.get());
    EXPECT_EQ("hello", again->bytes());
    EXPECT_EQ("hello", first->bytes()) << "bytes given out stay with their holder";

    // This replaces the inflated bytes in the cache. releaseData drops the cache only while it
    // still holds the object that obtainData inflated, so the preset bytes survive the next call.
    binary->presetData(primitive::DataFactory::create("made"));
    binary->releaseData();
    primitive::DataSPtr preset;
    ASSERT_EQ(qv::ok, binary->obtainData(preset));
    EXPECT_EQ("made", preset->bytes());
}

TEST_F(ZipBinaryTest, EqualityByChecksumSizeAndBytes) {
    // "abc" and "abd" have the same length, so size cannot tell the two /x.txt entries apart; the
    // /same.txt entries match in every respect.
    const auto one = archive("one.zip", {{"/x.txt", "abc"}, {"/same.txt", "same"}});
    const auto two = archive("two.zip", {{"/x.txt", "abd"}, {"/same.txt", "same"}});
    struct Case {
        const char* name;
        zip::ZipBinarySPtr a, b;
        bool equal;
    };
    const Case cases[] = {
        // Equal checksums and sizes claimed: the bytes decide.
        {"same claims, other bytes", entry(one, "/x.txt", 7, 3), entry(two, "/x.txt", 7, 3), false},
        {"same bytes", entry(one, "/same.txt", ziptest::crcOf("same"), 4),
         entry(two, "/same.txt", ziptest::crcOf("same"), 4), true},
        // Different checksums are unequal without inflating: the path is missing.
        {"different checksums", entry(one, "/missing", 1, 3), entry(two, "/missing", 2, 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected answer, so a call that returns ok without setting
        // the result fails the test.
        bool equal = !c.equal;
        // For the /missing pair, ok also shows that nothing was read: inflating either entry would
        // have failed.
        EXPECT_EQ(qv::ok, c.a->isEqual(c.b, equal));
        EXPECT_EQ(c.equal, equal);
    }
}

} // namespace zip_binary_test
