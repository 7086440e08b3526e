// The zip document: the whole-file object, the entry dictionary, packing a
// dictionary into a new archive and the output document.

#include "zip/zip_document.h"

#include "orvek/document/output_document.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/file_binary.h"
#include "orvek/system/tests/engine_environment.h"
#include "zip/archive/tests/archive_fixture.h"
#include "zip/archive/shared_paths.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/object/zip_binary.h"

#include <boost/filesystem.hpp>

#include <sys/stat.h>

namespace zip_document_test {

using ziptest::ScratchTest;
namespace bfs = boost::filesystem;

// Runs whole documents against archives in a scratch folder, where the temporary files they make
// can be counted as well.
class ZipDocumentTest : public ScratchTest {
protected:
    // The source is set here because the tests expect the dictionary and its entries to carry the
    // document's source on.
    zip::ZipDocumentSPtr document(const std::string& path) {
        auto result = boost::make_shared<zip::ZipDocument>(primitive::LocalPathFactory::create(path));
        result->set_source(orvek::ObjectPartial::ESourceId::base());
        return result;
    }

    // Explaining starts from the whole-file object, so that is fetched first. Failures are
    // recorded without stopping, because the helper returns a value; callers check the result for
    // null before using it where they go on to read it.
    orvek::DictionarySPtr explain(const zip::ZipDocumentSPtr& doc) {
        orvek::ObjectSPtr whole, explained;
        EXPECT_EQ(qv::ok, doc->getObject(whole));
        EXPECT_EQ(qv::ok, doc->explainObject(whole, explained));
        return orvek::DictionaryPartial::downcast(explained);
    }

    // Files in the scratch folder's private temporary folders.
    std::size_t temporaryFiles() const {
        std::size_t count = 0;
        // Walks the subfolders too, as the temporary files lie in folders of their own. Only
        // regular files whose name begins with the prefix count, so the archives a test writes
        // itself are left out.
        for (bfs::recursive_directory_iterator it(scratch_), end; it != end; ++it)
            if (bfs::is_regular_file(it->status()) && it->path().filename().string().rfind("temp-vorla-file-", 0) == 0)
                ++count;
        return count;
    }
};

TEST_F(ZipDocumentTest, ExplainsFileEntriesInPathOrder) {
    // Stored out of order and with a folder entry, so the test shows both the sorting and the
    // dropping of "a/": three stored entries become two pairs. The stored names have no leading
    // '/', but the keys do.
    ziptest::writeCrafted(scratchPath("in.zip"), {{"b.txt", "bee"}, {"a/", ""}, {"a/x.txt", "ex"}});
    const auto doc = document(scratchPath("in.zip"));
    const orvek::DictionarySPtr dictionary = explain(doc);
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(zip::ZipDocument::desc::zipDictionary, dictionary->descriptor());
    EXPECT_EQ(orvek::ObjectPartial::ESourceId::base(), dictionary->source());
    ASSERT_EQ(2u, dictionary->pairs().size());
    const char* keys[] = {"/a/x.txt", "/b.txt"};
    const char* contents[] = {"ex", "bee"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(keys[i]);
        const orvek::DictionaryPairSPtr& pair = dictionary->pairs()[i];
        EXPECT_EQ(keys[i], pair->key());
        const zip::ZipBinarySPtr entry = zip::ZipBinaryPartial::downcast(pair->value());
        EXPECT_EQ(zip::ZipDocument::desc::zipInternalFile, entry->descriptor());
        EXPECT_EQ(orvek::ObjectPartial::ESourceId::base(), entry->source());
        EXPECT_EQ(keys[i], entry->path()->value());
        // Checksum and size are compared before the bytes are asked for, so they must come from
        // the archive's listing and not from an inflation.
        EXPECT_EQ(ziptest::crcOf(contents[i]), entry->crc());
        EXPECT_EQ(std::string(contents[i]).size(), entry->size());
        primitive::DataSPtr data;
        ASSERT_EQ(qv::ok, entry->obtainData(data));
        EXPECT_EQ(contents[i], data->bytes());
    }
    // A conflicting entry is not broken down further.
    orvek::ObjectSPtr none;
    ziptest::expectFailure(qv::unable, doc->explainObject(dictionary->pairs()[0]->value(), none));
}

// Documents sharing a table of paths explain a name they have in common to
// one path, whose text is also the key; they let the table go once listed.
TEST_F(ZipDocumentTest, VersionsSharingPathsHoldEachNameOnce) {
    // Both archives hold same/b.txt but with different contents, "2" and "3", so a shared path can
    // be told from shared data.
    ziptest::writeCrafted(scratchPath("base.zip"), {{"a.txt", "1"}, {"same/b.txt", "2"}});
    ziptest::writeCrafted(scratchPath("leg.zip"), {{"same/b.txt", "3"}, {"c.txt", "4"}});
    const zip::SharedPathsSPtr paths = std::make_shared<zip::SharedPaths>();
    const zip::ZipDocumentSPtr documents[2] = {document(scratchPath("base.zip")), document(scratchPath("leg.zip"))};
    // The table has to be handed over before the documents are explained, since that is when the
    // paths are made.
    for (const zip::ZipDocumentSPtr& doc : documents)
        doc->sharePaths(paths);
    const orvek::DictionarySPtr base = explain(documents[0]);
    const orvek::DictionarySPtr leg = explain(documents[1]);
    ASSERT_TRUE(base && leg);
    // Only the local pointer is left: both documents have dropped theirs, though the dictionaries
    // and their paths live on.
    EXPECT_EQ(1, paths.use_count());
    ASSERT_EQ(2u, base->pairs().size());
    ASSERT_EQ(2u, leg->pairs().size());
    // Index 1 is /same/b.txt in both dictionaries: it sorts after /a.txt in the first and after
    // /c.txt in the second.
    const zip::ZipBinarySPtr fromBase = zip::ZipBinaryPartial::downcast(base->pairs()[1]->value());
    const zip::ZipBinarySPtr fromLeg = zip::ZipBinaryPartial::downcast(leg->pairs()[1]->value());
    EXPECT_EQ("/same/b.txt", fromBase->path()->value());
    // Compares the pointers, so two separate paths with equal text would fail.
    EXPECT_EQ(fromBase->path(), fromLeg->path());
    for (const orvek::DictionarySPtr& dictionary : {base, leg}) {
        for (const orvek::DictionaryPairSPtr& pair : dictionary->pairs()) {
            SCOPED_TRACE(pair->key());
            // Equal data addresses mean that the key and the path use one buffer; a copied key
            // would have the same text at another address.
            EXPECT_EQ(zip::ZipBinaryPartial::downcast(pair->value())->path()->value().data(), pair->key().data());
        }
    }
    primitive::DataSPtr data;
    ASSERT_EQ(qv::ok, fromLeg->obtainData(data));
    // The path is shared but the reader is not: the entry still inflates from its own archive,
    // giving "3" and not the "2" of the other.
    EXPECT_EQ("3", data->bytes());
}

TEST_F(ZipDocumentTest, RefusesMissingAndIrregularInputs) {
    ASSERT_TRUE(bfs::create_directory(scratchPath("folder")));
    // Opening a fifo for reading normally blocks until a writer appears, so this case would hang,
    // not just fail, if the document opened the file before checking its type.
    ASSERT_EQ(0, ::mkfifo(scratchPath("fifo").c_str(), 0600));
    struct Case {
        std::string path;
        qv::ECode code;
        std::string message;
    };
    const Case cases[] = {
        {scratchPath("missing.zip"), qv::notFound, "File not found: filename = " + scratchPath("missing.zip")},
        {scratchPath("folder"), qv::inaccessible, "The file is not a regular file: filename = " + scratchPath("folder")},
        {scratchPath("fifo"), qv::inaccessible, "The file is not a regular file: filename = " + scratchPath("fifo")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        orvek::ObjectSPtr whole;
        // The message is checked along with the code, because the folder and the fifo share one
        // code and the path in the text shows which file was refused.
        ziptest::expectFailure(c.code, document(c.path)->getObject(whole), {c.message});
        EXPECT_FALSE(whole);
    }
    // Not an archive: the reader's code.
    ziptest::writeFile(scratchPath("plain.zip"), "not an archive");
    const auto doc = document(scratchPath("plain.zip"));
    orvek::ObjectSPtr whole, explained;
    // Fetching the whole file succeeds for any regular file; its contents are first read as an
    // archive when it is explained, so the failure belongs to the next call.
    ASSERT_EQ(qv::ok, doc->getObject(whole));
    ziptest::expectFailure(qv::inaccessible, doc->explainObject(whole, explained));
}

TEST_F(ZipDocumentTest, PacksTheDictionaryIntoATemporaryArchive) {
    ziptest::writeCrafted(scratchPath("in.zip"), {{"b.txt", "bee"}, {"a/x.txt", "ex"}});
    {
        // The inner scope ends the document's life before the last count, which checks that its
        // temporary archive is deleted with it.
        const auto doc = document(scratchPath("in.zip"));
        const orvek::DictionarySPtr dictionary = explain(doc);
        orvek::ObjectSPtr packed;
        ASSERT_EQ(qv::ok, doc->packObject(dictionary, packed));
        const orvek::FileBinarySPtr file = orvek::FileBinaryPartial::downcast(packed);
        // The names lose their leading '/' when stored and follow the dictionary's order, not that
        // of the input archive, where b.txt came first.
        EXPECT_EQ(std::vector<std::string>({"a/x.txt", "b.txt"}), ziptest::storedNames(file->path()->value()));
        EXPECT_EQ(1u, temporaryFiles());

        orvek::OutputDocumentSPtr output;
        ASSERT_EQ(qv::ok, doc->createOutputDocument(packed, output));
        ASSERT_EQ(qv::ok, output->save(primitive::LocalPathFactory::create(scratchPath("out.zip"))));
        // Saving must copy the packed archive byte for byte, not pack it again.
        EXPECT_EQ(ziptest::readFile(file->path()->value()), ziptest::readFile(scratchPath("out.zip")));

        // An empty dictionary packs into a valid empty archive, replacing the first.
        orvek::ObjectSPtr empty;
        // The descriptor is set even though there are no pairs, because it marks the dictionary as
        // one of this format.
        ASSERT_EQ(qv::ok,
                  doc->packObject(orvek::DictionaryPartial::Builder().set_descriptor(zip::ZipDocument::desc::zipDictionary).finalize(),
                                  empty));
        // Reading the result back shows that an archive without entries still has a directory the
        // reader accepts.
        zip::ZipArchiveReader reader;
        ASSERT_EQ(qv::ok, reader.open(orvek::FileBinaryPartial::downcast(empty)->path()));
        std::vector<zip::ZipArchiveReader::Files> files;
        ASSERT_EQ(qv::ok, reader.getZipFiles(files));
        EXPECT_TRUE(files.empty());
        // Still one file after two packings: the second archive took the place of the first, so
        // the path held in file must not be read from here on.
        EXPECT_EQ(1u, temporaryFiles());
    }
    // The temporary archive goes with the document.
    EXPECT_EQ(0u, temporaryFiles());
}

TEST_F(ZipDocumentTest, FailedPackingLeavesNothingBehind) {
    ziptest::writeCrafted(scratchPath("in.zip"), {{"x.txt", "ex"}});
    const auto doc = document(scratchPath("in.zip"));
    orvek::ObjectSPtr whole, packed;
    ASSERT_EQ(qv::ok, doc->getObject(whole));
    // Not a dictionary of this format.
    ziptest::expectFailure(qv::notImplemented, doc->packObject(whole, packed));

    // An entry that cannot be inflated.
    const orvek::DictionarySPtr dictionary = explain(doc);
    // The ghost borrows the reader of a real entry. Without one it would fail with qv::null before
    // any lookup; with it, the archive is searched and the missing name gives qv::endOf.
    zip::ZipBinarySPtr ghost = zip::ZipBinaryPartial::Builder().set_path(zip::ZipPathFactory::create("/ghost")).finalize();
    ghost->setReader(zip::ZipBinaryPartial::downcast(dictionary->pairs()[0]->value())->reader());
    // Starts from a copy of the explained dictionary, so the good /x.txt pair stands before the
    // ghost and the dictionary keeps the descriptor that packObject accepts.
    orvek::DictionaryPartial::Builder builder(*dictionary);
    builder.mutable_pairs()->push_back(orvek::DictionaryPair::Builder().set_key("/ghost").set_value(ghost).finalize());
    ziptest::expectFailure(qv::endOf, doc->packObject(builder.finalize(), packed));
    EXPECT_FALSE(packed);
    // The count covers the half-made archive: a failed packing removes its temporary file at once,
    // while the document is still alive.
    EXPECT_EQ(0u, temporaryFiles());

    orvek::OutputDocumentSPtr output;
    // A null object is answered with an error code, so callers need not check for it first.
    ziptest::expectFailure(qv::unexpected, doc->createOutputDocument(orvek::ObjectSPtr(), output));
    orvek::ObjectSPtr metadata;
    // Metadata is refused even though the document itself is readable and has been explained.
    ziptest::expectFailure(qv::unexpected, doc->getMetadata(metadata));
}

} // namespace zip_document_test
