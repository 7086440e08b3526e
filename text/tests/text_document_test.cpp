// The plain-text document: lines in, lines out, line ends kept as bytes.

#include "text/text_document.h"

#include "text/shared_lines.h"

#include "core/error/qverror.h"
#include "orvek/document/output_document.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/file_binary.h"
#include "orvek/object/inline_binary.h"
#include "orvek/object/sequence.h"
#include "orvek/results/merged_blob.h"
#include "orvek/system/tests/engine_environment.h"

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace fs = boost::filesystem;

namespace text_document_test {

// Fixture giving a test its own scratch directory and helpers that go from bytes to a document, to
// lines, and back to packed bytes. A test that provokes an error must take or reset the report
// itself, or TearDown fails it.
class TextDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears a report left by earlier code, so that the check in TearDown concerns this test
        // alone.
        qv::resetError();
        // The random part of the name keeps runs at the same time out of each other's files.
        dir = fs::temp_directory_path() / fs::unique_path("dovetel-text-%%%%-%%%%");
        fs::create_directories(dir);
    }
    void TearDown() override {
        fs::remove_all(dir);
        EXPECT_FALSE(qv::handleError()) << "a report was left behind";
    }

    // Writes the bytes to a file in the scratch directory and makes a document on its path.
    text::TextDocumentSPtr document(const std::string& name, const std::string& bytes) {
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before a document can read it. Binary mode keeps '\n' and '\r' as given.
        std::ofstream((dir / name).string(), std::ios::binary) << bytes;
        return boost::make_shared<text::TextDocument>(primitive::LocalPathFactory::create((dir / name).string()));
    }

    // Copies the line values into strings for comparison, checking on the way that the size
    // reported for a line agrees with its bytes and that no CRC is present.
    static std::vector<std::string> lines(const orvek::ObjectSPtr& sequence) {
        std::vector<std::string> result;
        for (const orvek::BlobSPtr& value : orvek::SequencePartial::downcast(sequence)->values()) {
            const orvek::InlineBinarySPtr line = orvek::InlineBinary::downcast(value);
            EXPECT_EQ(line->bytes().size(), line->size());
            EXPECT_FALSE(line->exist_crc());
            result.emplace_back(line->bytes());
        }
        return result;
    }

    // Wraps each line as a merge result with the action.
    static orvek::SequenceSPtr merged(const orvek::ObjectSPtr& sequence, const std::vector<orvek::EMergeAction>& actions) {
        orvek::SequencePartial::Builder builder;
        const auto& values = orvek::SequencePartial::downcast(sequence)->values();
        for (std::size_t i = 0; i < values.size(); ++i) {
            orvek::MergedBlobPartial::Builder item;
            item.set_blob(values[i]);
            // An empty list marks each line with the action no, so packing keeps them all.
            // Otherwise actions pair with lines by position, and the list must be at least as long
            // as the sequence, since the index is not checked.
            item.mutable_detail()->set_action(actions.empty() ? orvek::EMergeAction::no() : actions[i]);
            builder.mutable_values()->push_back(item.finalize());
        }
        return builder.finalize();
    }

    // Packs the sequence and reads the result in one go through obtainData, where
    // PackedBytesReadTheSameInAnyBlocks also reads it through a reader.
    static std::string pack(const text::TextDocumentSPtr& doc, const orvek::ObjectSPtr& sequence) {
        orvek::ObjectSPtr packed;
        EXPECT_EQ(qv::ok, doc->packObject(sequence, packed));
        primitive::DataSPtr bytes;
        EXPECT_EQ(qv::ok, orvek::BinaryPartial::downcast(packed)->obtainData(bytes));
        return bytes ? bytes->bytes() : std::string();
    }

    fs::path dir;
};

TEST_F(TextDocumentTest, SplitsAndPacksLines) {
    struct Case {
        const char* name;
        std::string input;
        std::vector<std::string> lines;
        std::string packed;
    };
    // Packing ends each kept line with '\n', so input without a final one grows by a byte: "x\ny"
    // gives the lines x and y and packs to "x\ny\n". The binary case passes its length, 6, because
    // a plain literal would end at the NUL.
    const Case cases[] = {
        {"crlf", "x\r\ny\r\n", {"x\r", "y\r"}, "x\r\ny\r\n"},
        {"no final line feed", "x\ny", {"x", "y"}, "x\ny\n"},
        {"empty line between", "a\n\nb", {"a", "", "b"}, "a\n\nb\n"},
        {"one line feed", "\n", {""}, "\n"},
        {"empty", "", {}, ""},
        {"one line", "only", {"only"}, "only\n"},
        {"binary bytes", std::string("a\0b\n\xff\n", 6), {std::string("a\0b", 3), "\xff"}, std::string("a\0b\n\xff\n", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = document("in.txt", c.input);
        // The explained sequence takes its source from the document, so it is set before the calls
        // whose results are checked below.
        doc->set_source(orvek::ObjectPartial::ESourceId::base());
        orvek::ObjectSPtr whole, explained;
        ASSERT_EQ(qv::ok, doc->getObject(whole));
        EXPECT_EQ(text::TextDocument::desc::wholeTextFile, whole->descriptor());
        ASSERT_EQ(qv::ok, doc->explainObject(whole, explained));
        EXPECT_EQ(text::TextDocument::desc::textDocument, explained->descriptor());
        EXPECT_EQ(orvek::ObjectPartial::ESourceId::base(), explained->source());
        EXPECT_EQ(c.lines, lines(explained));
        EXPECT_EQ(c.packed, pack(doc, merged(explained, {})));
        // The file still reads whole once its lines are made.
        primitive::DataSPtr bytes;
        // Explaining drops the bytes cached in the file binary, so this call has to obtain them
        // again instead of finding an empty result.
        ASSERT_EQ(qv::ok, orvek::BinaryPartial::downcast(whole)->obtainData(bytes));
        EXPECT_EQ(c.input, bytes->bytes());

        // A line sequence is not explained again.
        orvek::ObjectSPtr again;
        // The text document descriptor on the sequence is enough for the refusal; no reader is
        // opened.
        EXPECT_EQ(qv::unable, doc->explainObject(explained, again));
        // Taking the report here also clears it, which the next case and TearDown rely on.
        EXPECT_EQ(qv::unable, qv::handleError()->code());
    }
}

// A file past the size that file binaries cache is read in blocks: lines
// that span blocks, longer than a block, empty, or last without a '\n' come
// out as they are in the bytes.
TEST_F(TextDocumentTest, SplitsAFileReadInBlocks) {
    std::string bytes;
    std::vector<std::string> expected;
    // Growing until the limit is passed keeps the file above it whatever its value. The i % 97
    // padding varies the line lengths, so line ends fall at shifting places within the read
    // blocks.
    for (std::size_t i = 0; bytes.size() <= orvek::FileBinary::theCachedSizeLimit; ++i) {
        std::string line = "line " + std::to_string(i) + std::string(i % 97, 'x');
        if (i % 1000 == 7)
            line.clear();
        // Index 11 is the first such line. With 200001 bytes it is longer than three 65536-byte
        // blocks, so the splitter must carry it over several reads before its '\n' arrives.
        if (i % 5000 == 11)
            line = std::string(200000, 'l') + "\r";
        bytes += line + "\n";
        expected.push_back(line);
    }
    // With no '\n' after it, this line stays in the splitter's carry and comes out only when
    // finish is called.
    bytes += "last";
    expected.push_back("last");
    // splitLines feeds the same splitter all the bytes at once, while explainObject feeds it block
    // by block. Checking the simple route first leaves the block handling as what the comparison
    // below tests.
    ASSERT_EQ(expected, text::TextDocument::splitLines(bytes));

    const auto doc = document("large.txt", bytes);
    orvek::ObjectSPtr whole, explained;
    ASSERT_EQ(qv::ok, doc->getObject(whole));
    ASSERT_EQ(qv::ok, doc->explainObject(whole, explained));
    // Comparing inside EXPECT_TRUE prints this message on failure rather than the two very long
    // lists.
    EXPECT_TRUE(expected == lines(explained)) << "the lines differ from the file's";
}

// Lines a leg removed stay out of the result; added and kept lines are written.
TEST_F(TextDocumentTest, PackingSkipsRemovedLines) {
    const auto doc = document("in.txt", "keep\ngone\nnew\n");
    orvek::ObjectSPtr whole, explained;
    ASSERT_EQ(qv::ok, doc->getObject(whole));
    ASSERT_EQ(qv::ok, doc->explainObject(whole, explained));
    // Actions match lines by position: keep has no, gone has removed, new has added. A removed
    // line loses its '\n' too, so no empty line is left in its place.
    EXPECT_EQ("keep\nnew\n",
              pack(doc, merged(explained, {orvek::EMergeAction::no(), orvek::EMergeAction::removed(),
                                           orvek::EMergeAction::added()})));
}

// The packed bytes come out the same whatever the block size of the reads:
// a line longer than a block, empty lines, a '\n' that waits for the next
// block; lines read from elsewhere (a file) as well as in memory. The size
// is known, and counts down, when every line is in memory.
TEST_F(TextDocumentTest, PackedBytesReadTheSameInAnyBlocks) {
    // At 5000 bytes the line crosses a 4096-byte read and many of the smaller ones, yet fits whole
    // into the largest buffer.
    const std::string longLine(5000, 'x');
    const auto doc = document("in.txt", "\na\n" + longLine + "\nb\r\ngone\nplain\n");
    orvek::ObjectSPtr whole, explained;
    ASSERT_EQ(qv::ok, doc->getObject(whole));
    ASSERT_EQ(qv::ok, doc->explainObject(whole, explained));
    // The input has six lines, the first of them empty; the removed action at index 4 falls on
    // "gone".
    const orvek::SequenceSPtr inMemory =
        merged(explained, {orvek::EMergeAction::no(), orvek::EMergeAction::added(), orvek::EMergeAction::no(),
                           orvek::EMergeAction::no(), orvek::EMergeAction::removed(), orvek::EMergeAction::no()});
    const std::string expected = "\na\n" + longLine + "\nb\r\nplain\n";

    // The same lines, one of them a file's whole bytes and one not merged.
    std::ofstream((dir / "line.txt").string(), std::ios::binary) << "from a file";
    orvek::ObjectSPtr fileLine;
    ASSERT_EQ(qv::ok, orvek::FileBinary::wholeFile(primitive::LocalPathFactory::create((dir / "line.txt").string()),
                                                   orvek::ObjectPartial::ESourceId::base(), nullptr, fileLine));
    orvek::SequencePartial::Builder mixed;
    *mixed.mutable_values() = inMemory->values();
    // This value and the next go in without a merge result around them. Packing writes such plain
    // binaries as kept lines and adds the '\n' that the file does not have.
    mixed.mutable_values()->push_back(orvek::BinaryPartial::downcast(fileLine));
    // Index 1 is the line "a", because the file starts with an empty line at index 0.
    mixed.mutable_values()->push_back(orvek::SequencePartial::downcast(explained)->values()[1]);

    struct Case {
        const char* name;
        orvek::SequenceSPtr sequence;
        std::string bytes;
        // Whether the reader can tell its remaining size; false for the mixed sequence, which has
        // a line in a file.
        bool sized;
    };
    // Lines held in data blocks, as other documents make them, are in memory too.
    orvek::SequencePartial::Builder dataLines;
    for (const char* line : {"x", "", "yz"})
        dataLines.mutable_values()->push_back(orvek::DataBinaryPartial::Builder()
                                                  .set_size(std::strlen(line))
                                                  .set_data(primitive::DataFactory::create(line))
                                                  .finalize());
    const orvek::SequenceSPtr inData = merged(dataLines.finalize(), {});

    const Case cases[] = {
        {"in memory", inMemory, expected, true},
        {"in data blocks", inData, "x\n\nyz\n", true},
        {"mixed", mixed.finalize(), expected + "from a file\na\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        orvek::ObjectSPtr packed;
        ASSERT_EQ(qv::ok, doc->packObject(c.sequence, packed));
        const orvek::BinarySPtr binary = orvek::BinaryPartial::downcast(packed);
        ASSERT_TRUE(binary);
        // One byte at a time splits each line from its '\n'; the largest size can take the whole
        // result in one read.
        for (const std::size_t block : {std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(4096),
                                        std::size_t(1) << 20}) {
            SCOPED_TRACE(block);
            primitive::ByteReaderUPtr reader;
            // A new reader on the same packed binary must start again at the first byte for each
            // block size.
            ASSERT_EQ(qv::ok, binary->openReader(reader));
            std::string bytes;
            std::vector<char> buffer(block);
            for (;;) {
                std::uint64_t left = 0;
                EXPECT_EQ(c.sized, reader->knownSize(left));
                if (c.sized) {
                    // The size left is asked before each read, the last included. For "x\n\nyz\n",
                    // 6 bytes, it must be 4 after two bytes are read and 0 at the end.
                    EXPECT_EQ(c.bytes.size() - bytes.size(), left);
                }
                std::size_t got = 0;
                ASSERT_EQ(qv::ok, reader->read(buffer.data(), buffer.size(), got));
                if (got == 0)
                    break;
                // A read may return fewer bytes than the buffer holds, so just the count it
                // reports is appended; zero means the end.
                bytes.append(buffer.data(), got);
            }
            EXPECT_EQ(c.bytes, bytes);
        }
        primitive::DataSPtr data;
        ASSERT_EQ(qv::ok, binary->obtainData(data));
        EXPECT_EQ(c.bytes, data->bytes());
    }
}

// A value that is no binary, merged or not, is not packed.
TEST_F(TextDocumentTest, PackingRefusesValuesThatAreNoLines) {
    orvek::MergedBlobPartial::Builder empty;
    empty.mutable_detail()->set_action(orvek::EMergeAction::no());
    // The two ways a line can be absent: a null value in the sequence itself, and a merge result
    // with an action but no blob.
    const orvek::BlobSPtr values[] = {orvek::BlobSPtr(), empty.finalize()};
    const auto doc = document("in.txt", "");
    for (const orvek::BlobSPtr& value : values) {
        orvek::SequencePartial::Builder sequence;
        sequence.mutable_values()->push_back(value);
        orvek::ObjectSPtr packed;
        EXPECT_EQ(qv::unexpected, doc->packObject(sequence.finalize(), packed));
        // packObject assigns its output after the line binary is made, so a refusal leaves it
        // null.
        EXPECT_FALSE(packed);
        qv::resetError();
    }
}

// Three versions explained at once over one shared table: every version
// reads its own lines; the k-th line of some bytes is one object in every
// version that has it, and a version's own lines are all distinct objects,
// repeated lines included.
TEST_F(TextDocumentTest, VersionsShareEqualLinesAndKeepTheirOwnApart) {
    std::string files[3] = {"a\nb\na\n\n\nsame\n", "a\na\nc\n\nsame\n", "b\na\nsame"};
    // Enough lines, many repeated, to grow the table while it is shared.
    for (int i = 0; i < 40000; ++i)
        for (int v = 0; v < 3; ++v)
            if ((i + v) % 7 != 0)
                files[v] += "line " + std::to_string((i * (v + 1)) % 30011) + "\n";
    const orvek::ObjectPartial::ESourceId sources[3] = {orvek::ObjectPartial::ESourceId::base(),
                                                        orvek::ObjectPartial::ESourceId::leg1(),
                                                        orvek::ObjectPartial::ESourceId::leg2()};
    const text::SharedLinesSPtr table = boost::make_shared<text::SharedLines>();
    text::TextDocumentSPtr docs[3];
    orvek::ObjectSPtr wholes[3], explained[3];
    for (int v = 0; v < 3; ++v) {
        docs[v] = document("v" + std::to_string(v) + ".txt", files[v]);
        // explainObject derives the version number it gives the shared table from this source, so
        // it must be set, and differ between the documents, before the threads start.
        docs[v]->set_source(sources[v]);
        docs[v]->shareLines(table);
        ASSERT_EQ(qv::ok, docs[v]->getObject(wholes[v]));
    }
    qv::ECode codes[3] = {qv::unknown, qv::unknown, qv::unknown};
    std::vector<std::thread> threads;
    // The loop variable v is captured by value because it changes while the threads run. Each
    // thread writes only its own elements of codes and explained, so these arrays need no lock.
    for (int v = 0; v < 3; ++v)
        threads.emplace_back([&, v] { codes[v] = docs[v]->explainObject(wholes[v], explained[v]); });
    for (std::thread& thread : threads)
        thread.join();

    // (bytes, occurrence) -> the object standing for it.
    std::map<std::pair<std::string, int>, const orvek::Blob*> objects;
    std::set<const orvek::Blob*> all;
    for (int v = 0; v < 3; ++v) {
        SCOPED_TRACE(v);
        ASSERT_EQ(qv::ok, codes[v]);
        EXPECT_TRUE(lines(explained[v]) == text::TextDocument::splitLines(files[v])) << "lines differ";
        std::map<std::string, int> seen;
        std::set<const orvek::Blob*> own;
        for (const orvek::BlobSPtr& line : orvek::SequencePartial::downcast(explained[v])->values()) {
            const std::string bytes(orvek::InlineBinary::downcast(line)->bytes());
            // The count before the increment numbers the occurrences from 0: the lines a, b, a
            // give the keys (a, 0), (b, 0) and (a, 1).
            const auto key = std::make_pair(bytes, seen[bytes]++);
            // emplace leaves an existing entry alone, so found.first holds the object of the first
            // version that had this key, and the next check compares with that one.
            const auto found = objects.emplace(key, line.get());
            EXPECT_EQ(found.first->second, line.get()) << "occurrence " << key.second << " of '" << bytes << "'";
            EXPECT_TRUE(own.insert(line.get()).second) << "a line repeated within one version is one object";
            if (found.second) {
                EXPECT_TRUE(all.insert(line.get()).second) << "different lines share an object";
            }
        }
    }
    // Each new key should have added one new object, so equal counts mean that no object stands
    // for two keys.
    EXPECT_EQ(objects.size(), all.size());
    // The first lines, by hand: "a" twice in base and leg 1, once in leg 2.
    const auto value = [&](int v, std::size_t i) {
        return orvek::SequencePartial::downcast(explained[v])->values()[i].get();
    };
    // Base starts a, b, a; leg 1 starts a, a; leg 2 starts b, a. The first "a" is therefore at
    // index 0, 0 and 1, and the second at index 2 in base and 1 in leg 1.
    EXPECT_EQ(value(0, 0), value(1, 0));
    EXPECT_EQ(value(0, 0), value(2, 1));
    EXPECT_EQ(value(0, 2), value(1, 1));
    EXPECT_NE(value(0, 0), value(0, 2));
    EXPECT_EQ(value(0, 1), value(2, 0));
}

TEST_F(TextDocumentTest, RefusesMissingAndIrregularInputs) {
    fs::create_directory(dir / "folder");
    // Opening a FIFO to read normally blocks until a writer comes, so the document must refuse it
    // by file type or this test would hang.
    ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
    struct Case {
        std::string path;
        qv::ECode code;
        std::string message;
    };
    const Case cases[] = {
        {(dir / "missing").string(), qv::notFound, "File not found: filename = " + (dir / "missing").string()},
        {(dir / "folder").string(), qv::inaccessible, "The file is not a regular file: filename = " + (dir / "folder").string()},
        {(dir / "fifo").string(), qv::inaccessible, "The file is not a regular file: filename = " + (dir / "fifo").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Made directly on the path, since the document helper would create the file.
        text::TextDocument doc(primitive::LocalPathFactory::create(c.path));
        orvek::ObjectSPtr whole;
        EXPECT_EQ(c.code, doc.getObject(whole));
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        // The message is looked for within the stack, which may hold other text around it.
        EXPECT_NE(std::string::npos, report->messageStack().find(c.message)) << report->messageStack();
    }
    text::TextDocument doc(primitive::LocalPathFactory::create((dir / "missing").string()));
    orvek::OutputDocumentSPtr output;
    // The null object is refused before the path matters, and getMetadata below fails for any
    // document. Each report is reset so that none reaches TearDown.
    EXPECT_EQ(qv::unexpected, doc.createOutputDocument(orvek::ObjectSPtr(), output));
    qv::resetError();
    orvek::ObjectSPtr metadata;
    EXPECT_EQ(qv::unexpected, doc.getMetadata(metadata));
    qv::resetError();
}

} // namespace text_document_test
