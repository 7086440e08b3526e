/*
 * Tests how blobs compare, load, dump and clone, for plain blobs as well as data, file and inline
 * binaries. Small helpers build the blobs, and temporary files supply content that a test can
 * delete to show whether bytes come from disk or from memory. Failing calls leave a report that
 * qv::handleError fetches, so tests that provoke a failure fetch it before going on, and others
 * check that none was left.
 */
#include "orvek/object/blob.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/file_binary.h"
#include "orvek/object/inline_binary.h"
#include "orvek/object/object_blocks.h"
#include "orvek/object/object_factory.h"
#include "orvek/system/tests/engine_environment.h"

#include "core/error/qverror.h"
#include "core/thread_pool/thread_pool.h"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace blob_test {

using orvek::BlobSPtr;

// A null crc leaves the checksum unset, which differs from a checksum of 0. The text is read as
// decimal.
BlobSPtr blob(const char* crc) {
    orvek::BlobPartial::Builder builder;
    if (crc)
        builder.set_crc(std::stoull(crc));
    return builder.finalize();
}

// The size stays unset unless asked for, so that a binary with a size can be compared with one
// that has none.
BlobSPtr bytes(const std::string& text, bool withSize = false) {
    orvek::DataBinaryPartial::Builder builder;
    builder.set_data(primitive::DataFactory::create(text));
    if (withSize)
        builder.set_size(text.size());
    return builder.finalize();
}

BlobSPtr inlineBytes(const std::string& text) { return orvek::InlineBinary::Builder(text).finalize(); }

// A file in the test's temporary folder, removed at the end of the scope.
class TempFile {
public:
    explicit TempFile(const std::string& content) {
        static int counter = 0;
        // The process id keeps parallel test runs apart, and the counter keeps the files of one
        // run apart.
        path_ = ::testing::TempDir() + "orvek_blob_test_" + std::to_string(::getpid()) + "_" +
                std::to_string(++counter);
        // The unnamed stream is closed at the end of this statement, so the content is written out
        // before a test opens the path. Binary mode keeps the bytes as given.
        std::ofstream(path_, std::ios::binary) << content;
    }
    // The result is ignored, so a test may delete the file itself before the scope ends.
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// A negative size means that none is set, while 0 is a real size. The path need not exist:
// building the binary does not open it.
orvek::FileBinarySPtr fileBinary(const std::string& path, long size = -1) {
    orvek::FileBinaryPartial::Builder builder;
    builder.set_path(primitive::LocalPathFactory::create(path));
    if (size >= 0)
        builder.set_size(static_cast<unsigned long>(size));
    return builder.finalize();
}

struct EqualityCase {
    const char* name;
    BlobSPtr first, second;
    bool equal;
};

TEST(BlobEquality, TypeThenChecksumsThenContent) {
    // The files are declared before the cases so that they still exist when the loop compares
    // them.
    TempFile abc("abc");
    TempFile abc2("abc");
    TempFile abd("abd");
    TempFile empty1("");
    TempFile empty2("");
    // A checksum decides only when both sides have one: 5 against none is equal, 5 against 6 is
    // not, even for two inline binaries that both hold abc. The type comes before that, so a plain
    // blob and a data binary that share checksum 5 are unequal.
    const EqualityCase cases[] = {
        {"checksum and none", blob("5"), blob(nullptr), true},
        {"neither has a checksum", blob(nullptr), blob(nullptr), true},
        {"same checksums", blob("5"), blob("5"), true},
        {"different checksums", blob("5"), blob("6"), false},
        {"different types, same checksum", blob("5"), orvek::DataBinaryPartial::Builder()
                                                          .set_crc(5)
                                                          .set_data(primitive::DataFactory::create(""))
                                                          .finalize(),
         false},
        {"data and file binary with the same bytes", bytes("abc"), fileBinary(abc.path()), false},
        {"two files with the same bytes", fileBinary(abc.path()), fileBinary(abc2.path()), true},
        {"two files with other bytes", fileBinary(abc.path()), fileBinary(abd.path()), false},
        {"empty files", fileBinary(empty1.path()), fileBinary(empty2.path()), true},
        {"a size and none compare by bytes", bytes("abc", true), bytes("abc"), true},
        {"equal sizes, other bytes", bytes("abc", true), bytes("abd", true), false},
        {"bytes of other lengths", bytes("abc"), bytes("abcd"), false},
        {"other bytes of the same length", bytes("abc"), bytes("abd"), false},
        {"inline binaries with the same bytes", inlineBytes("abc"), inlineBytes("abc"), true},
        {"inline binaries, empty", inlineBytes(""), inlineBytes(""), true},
        {"inline binaries of other lengths", inlineBytes("abc"), inlineBytes("abcd"), false},
        {"inline binaries, other bytes", inlineBytes("abc"), inlineBytes("abd"), false},
        {"inline and data binary with the same bytes", inlineBytes("abc"), bytes("abc", true), false},
        {"inline binaries, same bytes, different checksums",
         orvek::InlineBinary::Builder("abc").set_crc(5).finalize(),
         orvek::InlineBinary::Builder("abc").set_crc(6).finalize(), false},
    };
    for (const EqualityCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Starts from the opposite of the expected answer, so a call that never writes the flag
        // fails the check below.
        bool equal = !row.equal;
        ASSERT_EQ(qv::ok, row.first->isEqual(row.second, equal));
        EXPECT_EQ(row.equal, equal);
        // Unequal is an ordinary outcome, not a failure, so no report may be left in either case.
        EXPECT_FALSE(qv::handleError());
    }
}

TEST(BlobEquality, FailuresAndShortCuts) {
    bool equal = true;
    // A null partner is an error, not merely unequal.
    EXPECT_EQ(qv::null, blob(nullptr)->isEqual(BlobSPtr(), equal));
    EXPECT_TRUE(qv::handleError());

    // Sizes tell binaries apart without reading: neither file exists.
    equal = true;
    // The sizes 3 and 4 settle the answer; an attempt to read either file would have given
    // systemError instead.
    EXPECT_EQ(qv::ok, fileBinary("/nonexistent/a", 3)->isEqual(fileBinary("/nonexistent/b", 4), equal));
    EXPECT_FALSE(equal);
    // So does identity.
    const BlobSPtr missing = fileBinary("/nonexistent/a", 3);
    // The flag is false from the step before, so true shows that this call wrote it.
    EXPECT_EQ(qv::ok, missing->isEqual(missing, equal));
    EXPECT_TRUE(equal);
    // Equal sizes need the bytes, and a missing file has none.
    EXPECT_EQ(qv::systemError, missing->isEqual(fileBinary("/nonexistent/b", 3), equal));
    qv::ErrorSPtr report = qv::handleError();
    // Stops the test here on a missing report, which the next lines would dereference.
    ASSERT_TRUE(report);
    EXPECT_NE(std::string::npos, report->locationStack().find("file_binary.cpp"));
    EXPECT_NE(std::string::npos, report->locationStack().find("binary.cpp"));
}

TEST(FileBinary, ReadsTheFileOnceAndServesEveryLaterRequestFromTheCache) {
    TempFile file("content");
    const orvek::FileBinarySPtr binary = fileBinary(file.path());
    // One slot for each thread, allocated before any of them starts, so no two threads write to
    // the same slot and the vector does not move while they run.
    std::vector<primitive::DataSPtr> seen(8);
    std::vector<std::thread> readers;
    // The index is captured by value because the loop goes on changing i while the threads run. A
    // failed ASSERT leaves only the lambda, not the test.
    for (std::size_t i = 0; i < seen.size(); ++i)
        readers.emplace_back([&, i] { ASSERT_EQ(qv::ok, binary->obtainData(seen[i])); });
    // After the joins the slots can be read without a lock, as no thread writes to them any more.
    for (std::thread& reader : readers)
        reader.join();
    ASSERT_TRUE(seen[0]);
    EXPECT_EQ("content", seen[0]->bytes());
    // Compares pointers, not bytes: all the threads must have been given the one cached data
    // object.
    for (const primitive::DataSPtr& data : seen)
        EXPECT_EQ(seen[0], data);

    // The file is not read again: gone, it still gives the same bytes, and
    // so does a clone made after the read.
    std::remove(file.path().c_str());
    primitive::DataSPtr later;
    EXPECT_EQ(qv::ok, binary->obtainData(later));
    EXPECT_EQ(seen[0], later);
    // The file is gone by now, so the clone can only have its data from the original's cache.
    const orvek::FileBinarySPtr clone = orvek::FileBinaryPartial::Builder(*binary).finalize();
    EXPECT_EQ(qv::ok, clone->obtainData(later));
    EXPECT_EQ(seen[0], later);
}

// Only regular files are read: a folder, a FIFO or a device is refused at
// once, without blocking on the FIFO or reading the device forever.
TEST(FileBinary, RefusesWhatIsNotARegularFile) {
    const std::string fifo = ::testing::TempDir() + "orvek_blob_test_fifo";
    // Clears away a FIFO left by an interrupted run, which would make mkfifo fail.
    std::remove(fifo.c_str());
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    // The result of mkdir is not checked, so a folder left by an earlier run serves as well.
    const std::string folder = ::testing::TempDir() + "orvek_blob_test_folder";
    ::mkdir(folder.c_str(), 0700);
    for (const std::string& path : {fifo, std::string("/dev/zero"), folder}) {
        SCOPED_TRACE(path);
        primitive::DataSPtr data;
        EXPECT_EQ(qv::inaccessible, fileBinary(path)->obtainData(data));
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ("The file is not a regular file: filename = " + path, report->messageStack());
        // A refusal must leave the caller's pointer null.
        EXPECT_FALSE(data);
    }
    std::remove(fifo.c_str());
    ::rmdir(folder.c_str());
}

TEST(FileBinary, FailuresLeaveTheCacheEmpty) {
    primitive::DataSPtr data;
    // A binary without a path reports null, unlike one whose file is missing, which reports
    // systemError below.
    EXPECT_EQ(qv::null, orvek::FileBinaryPartial::Builder().finalize()->obtainData(data));
    EXPECT_TRUE(qv::handleError());

    const std::string path = ::testing::TempDir() + "orvek_blob_test_appears_later";
    // Makes sure that the first attempt finds no file, even after an interrupted run.
    std::remove(path.c_str());
    const orvek::FileBinarySPtr binary = fileBinary(path);
    EXPECT_EQ(qv::systemError, binary->obtainData(data));
    EXPECT_TRUE(qv::handleError());
    EXPECT_FALSE(data);
    // A later call tries again.
    std::ofstream(path) << "now";
    // This is the same object that failed before, so success shows that the failure was not
    // remembered.
    EXPECT_EQ(qv::ok, binary->obtainData(data));
    ASSERT_TRUE(data);
    EXPECT_EQ("now", data->bytes());
    std::remove(path.c_str());
}

TEST(FileBinary, PresetDataIsNeverFetched) {
    // The path does not exist, so a successful call can only be answered from the preset data.
    const orvek::FileBinarySPtr binary = fileBinary("/nonexistent/file");
    const primitive::DataSPtr preset = primitive::DataFactory::create("preset");
    binary->presetData(preset);
    primitive::DataSPtr data;
    EXPECT_EQ(qv::ok, binary->obtainData(data));
    // The pointers are equal: the preset object itself is handed out, not a copy of its bytes.
    EXPECT_EQ(preset, data);
}

TEST(Blob, Dumps) {
    std::ostringstream raw;
    // The length 3 is given explicitly because a string made from the literal alone would end at
    // the zero byte.
    EXPECT_EQ(qv::ok, bytes(std::string("a\0b", 3))->dump(raw));
    EXPECT_EQ(std::string("a\0b", 3), raw.str());
    std::ostringstream plain;
    // Unknown contents are no failure: the dump succeeds and writes a warning in place of the
    // bytes.
    EXPECT_EQ(qv::ok, blob(nullptr)->dump(plain));
    EXPECT_EQ("(warning: blob contents unknown)\n", plain.str());
    std::ostringstream complex;
    EXPECT_EQ(qv::ok, orvek::ComplexBlob::Builder().finalize()->dump(complex));
    EXPECT_EQ("(warning: blob contents unknown)\n", complex.str());
}

// The bytes live in the object: a clone, the data, the reader and the dump
// give them all, zero bytes included, and the size field counts them.
TEST(InlineBinary, KeepsItsBytesThroughClonesAndEveryReader) {
    // The first bytes fit in the object's last word, the rest run past it.
    for (const std::string& text : {std::string(), std::string("a\0b", 3), std::string("abcd"), std::string("abcde"),
                                    std::string(1000, 'x')}) {
        SCOPED_TRACE(text.size());
        const orvek::InlineBinarySPtr original =
            orvek::InlineBinary::Builder(text).set_source(orvek::ObjectPartial::ESourceId::leg1()).finalize();
        EXPECT_EQ(text, original->bytes());
        ASSERT_TRUE(original->exist_size());
        EXPECT_EQ(text.size(), original->size());

        // The cast hides the concrete type, so the general builder has to clone an inline binary
        // through a plain Object reference. The checks below show that the copy is still an
        // InlineBinary with all its bytes.
        orvek::ObjectPartial::Builder builder(static_cast<const orvek::Object&>(*original));
        builder.set_source(orvek::ObjectPartial::ESourceId::merger());
        const orvek::ObjectSPtr copy = builder.finalize();
        ASSERT_TRUE(orvek::ObjectFactory::isA(copy, orvek::BinaryPartial::staticInprocId()));
        ASSERT_EQ(orvek::InlineBinary::staticInprocId(), copy->runtimeInprocId());
        const orvek::InlineBinarySPtr typed = orvek::InlineBinary::downcast(copy);
        EXPECT_EQ(text, typed->bytes());
        // The addresses differ because each object holds its own bytes; a shared address would
        // leave the copy depending on the original's lifetime.
        EXPECT_NE(original->bytes().data(), typed->bytes().data());
        EXPECT_EQ(orvek::ObjectPartial::ESourceId::merger(), typed->source());
        // Setting the source on the copy must leave the original at leg1.
        EXPECT_EQ(orvek::ObjectPartial::ESourceId::leg1(), original->source());
        // The clone must refer to its own owner; a self reference taken over from the original
        // would return the wrong object.
        EXPECT_EQ(copy, typed->shared_from_this());

        primitive::DataSPtr data;
        ASSERT_EQ(qv::ok, typed->obtainData(data));
        ASSERT_TRUE(data);
        EXPECT_EQ(text, data->bytes());
        primitive::ByteReaderUPtr reader;
        ASSERT_EQ(qv::ok, typed->openReader(reader));
        std::string read;
        char buffer[256];
        // got starts at 1 only to enter the loop, and a read of 0 bytes ends it. The text of 1000
        // bytes needs at least four reads with the 256-byte buffer, while the empty text ends at
        // the first.
        for (std::size_t got = 1; got != 0;) {
            ASSERT_EQ(qv::ok, reader->read(buffer, sizeof buffer, got));
            // Appending by count keeps zero bytes, which would cut short a C string.
            read.append(buffer, got);
        }
        EXPECT_EQ(text, read);
        std::ostringstream dumped;
        EXPECT_EQ(qv::ok, typed->dump(dumped));
        EXPECT_EQ(text, dumped.str());
    }
}

TEST(InlineBinary, MadeInBlocksOutlivesTheBlocksAndTheOtherObjects) {
    // Sizes that fit the last word, run past it, and pass the largest object
    // a block takes; enough of them to fill several blocks.
    std::vector<std::string> texts;
    // Every seventh text has i % 40 letters and the others i % 3: 35 gives 35 letters, 36 gives
    // none and 37 gives one. The letter changes with i, so mixed-up neighbours of the same length
    // show.
    for (std::size_t i = 0; i < 3000; ++i)
        texts.push_back(std::string(i % 7 == 0 ? i % 40 : i % 3, static_cast<char>('a' + i % 26)));
    texts.push_back(std::string(orvek::ObjectBlocks::theMaxObjectBytes, 'x'));
    // A short text after the oversized one checks that small objects can still be made afterwards.
    texts.push_back(std::string(5, 'y'));
    std::vector<orvek::InlineBinarySPtr> made;
    // A first block of the default size, of a few objects, and too small for one.
    for (const std::size_t expected : {orvek::ObjectBlocks::theBlockBytes, std::size_t(300), std::size_t(1)}) {
        SCOPED_TRACE(expected);
        made.clear();
        {
            // The inner scope destroys the block maker before the checks, so the objects
            // themselves must keep their memory alive.
            orvek::ObjectBlocks blocks(&orvek::InlineBinary::footprint, expected);
            for (const std::string& text : texts)
                made.push_back(orvek::InlineBinary::make(text, blocks));
        }
        for (std::size_t i = 0; i < texts.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(texts[i], made[i]->bytes());
            ASSERT_TRUE(made[i]->exist_size());
            EXPECT_EQ(texts[i].size(), made[i]->size());
            // Objects made in blocks must also know their shared owner, as those from a builder
            // do.
            EXPECT_EQ(made[i], made[i]->shared_from_this());
        }
    }
    // One object keeps its own bytes when all the others have gone.
    const orvek::InlineBinarySPtr kept = made[1500];
    // The clone comes back as a raw pointer that the caller has to delete, so a unique_ptr takes
    // it. No shared pointer owns it, which is why its bytes are read through a cast further down
    // and not through shared_from_this.
    const std::unique_ptr<orvek::Object> copy(orvek::ObjectFactory::cloneObject(*kept));
    made.clear();
    EXPECT_EQ(texts[1500], kept->bytes());
    EXPECT_EQ(texts[1500], orvek::InlineBinary::downcast(kept->shared_from_this())->bytes());
    EXPECT_EQ(texts[1500], static_cast<const orvek::InlineBinary&>(*copy).bytes());
}

// The comparer returns a plain bool and so has no way to pass on an error code.
TEST(Blob, CompareCountsAFailureAsUnequalAndLeavesNoReport) {
    const orvek::Blob::Compare compare;
    EXPECT_TRUE(compare(bytes("x"), bytes("x")));
    EXPECT_FALSE(compare(bytes("x"), bytes("y")));
    EXPECT_FALSE(compare(bytes("x"), BlobSPtr()));
    // Neither binary has a size, so the comparison needs the bytes, and both files are missing.
    EXPECT_FALSE(compare(fileBinary("/nonexistent/a"), fileBinary("/nonexistent/b")));
    // The null partner and the missing files both failed inside the comparer, which has to clear
    // such reports itself.
    EXPECT_FALSE(qv::handleError());
}

TEST(Blob, AbandonableEqualityWritesOnlyAFlagThatIsStillHeld) {
    // Starts as false, so true after the wait proves that the task wrote it.
    auto flag = boost::make_shared<bool>(false);
    orvek::TaskFuture done = bytes("x")->abandonable_async_isEqual(bytes("x"), flag);
    // The wait must come before the flag is read, as the task may still be running until then.
    EXPECT_EQ(qv::ok, tpool::waitForReport(done));
    EXPECT_TRUE(*flag);

    // Nobody holds the flag any more: the outcome goes nowhere.
    boost::weak_ptr<bool> gone;
    {
        auto dropped = boost::make_shared<bool>(false);
        gone = dropped;
    }
    // An expired flag is not an error: the call still returns ok.
    EXPECT_EQ(qv::ok, bytes("x")->abandonable_isEqual(bytes("x"), gone));

    // A failed test travels through the future.
    orvek::TaskFuture failed = fileBinary("/nonexistent/a")->abandonable_async_isEqual(
        fileBinary("/nonexistent/b"), boost::make_shared<bool>(false));
    // The flag was a temporary that the test does not keep, yet the error code still reaches the
    // waiting caller.
    EXPECT_EQ(qv::systemError, tpool::waitForReport(failed));
    // The report arrives along with the code and can be fetched here, after the wait.
    EXPECT_TRUE(qv::handleError());
}

} // namespace blob_test
