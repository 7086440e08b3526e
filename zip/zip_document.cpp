/*
 * Turns a zip file into a dictionary of entries that can be merged, and writes a merged dictionary
 * out as a new zip. Control runs from a binary for the whole file, through explainObject, which
 * lists the archive, to packObject, which writes the entries into a temporary file, and on to an
 * output document over that result. Listing records size, CRC and path; packing gets the contents
 * through each entry's openReader. The document holds the temporary file, so it must outlive any
 * use of the packed binary.
 */
#include "zip/zip_document.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/primitive/system/temp_local_file.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/document/file_output_document.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/file_binary.h"
#include "orvek/object/object_factory.h"
#include "orvek/system/global_thread_pool.h"
#include "zip/archive/add_in_order.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_archive_writer.h"
#include "zip/object/zip_binary.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/make_shared.hpp>


namespace zip {

// These are compared as shared pointers in explainObject and packObject, so an object qualifies by
// carrying the same descriptor instance, not by having equal text.
const orvek::DescriptorSPtr ZipDocument::desc::wholeZipFile = orvek::DescriptorFactory::create("whole zip file");
const orvek::DescriptorSPtr ZipDocument::desc::zipDictionary = orvek::DescriptorFactory::create("zip dictionary");
const orvek::DescriptorSPtr ZipDocument::desc::zipInternalFile =
    orvek::DescriptorFactory::create("zip internal file");

ZipDocument::ZipDocument(const primitive::LocalPathSPtr& file, const InflationBudgetSPtr& budget)
    : filePath_(file), budget_(budget) {}

ZipDocument::~ZipDocument() = default;

qv::ECode ZipDocument::getObject(orvek::ObjectSPtr& object) {
    // The descriptor attached here is what explainObject tests before it opens the archive.
    QV_TRY(orvek::FileBinary::wholeFile(filePath_, source(), desc::wholeZipFile, object));
    return qv::ok;
}

qv::ECode ZipDocument::getMetadata(orvek::ObjectSPtr&) { return QV_FAIL(qv::unexpected, nullptr); }

qv::ECode ZipDocument::explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& explained) {
    // Only the whole file breaks down; a conflicting entry stays whole.
    if (!object || object->descriptor() != desc::wholeZipFile)
        return QV_FAIL(qv::unable, nullptr);

    reader_ = boost::make_shared<ZipArchiveReader>();
    if (budget_)
        reader_->shareBudget(budget_);
    // The table is let go once listed: it lives only while the versions list.
    const SharedPathsSPtr paths = std::move(paths_);
    // The move has already emptied the member, even if opening fails below, so a later
    // explainObject runs without a table unless sharePaths is called again.
    if (paths)
        reader_->sharePaths(paths);
    // The archive is opened from filePath_; the object passed in contributes only its descriptor.
    QV_TRY(reader_->open(filePath_));
    LGR_LOG(lgr::Analyze) << "Opened Archive File : " << filePath_->value();
    std::vector<ZipArchiveReader::Files> files;
    QV_TRY(reader_->getZipFiles(files));
    // The reader stays in a member after this call, so it has to be detached or it would keep the
    // table alive.
    reader_->sharePaths(SharedPathsSPtr());

    orvek::DictionaryPartial::Builder dictionary;
    dictionary.set_source(source()).set_descriptor(desc::zipDictionary);
    std::vector<orvek::DictionaryPairSPtr>& pairs = *dictionary.mutable_pairs();
    pairs.reserve(files.size());
    for (const ZipArchiveReader::Files& file : files) {
        ZipBinarySPtr entry = ZipBinaryPartial::Builder()
                                  .set_source(source())
                                  .set_descriptor(desc::zipInternalFile)
                                  .set_size(static_cast<unsigned long>(file.uncompressedSize))
                                  .set_crc(file.crc)
                                  .set_path(file.path)
                                  .finalize();
        entry->setReader(reader_);
        // The key is the path's own text.
        const orvek::SharedKey key(file.path, &file.path->value());
        pairs.push_back(orvek::DictionaryPair::Builder().set_sharedKey(key).set_value(entry).finalize());
        LGR_LOG(lgr::Analyze) << "Path : " << file.path->value() << " | crc : " << file.crc;
    }
    explained = dictionary.finalize();
    return qv::ok;
}

qv::ECode ZipDocument::packObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& packed) {
    // Cleared first, so a null input and every failure below leave the caller with an empty
    // result.
    packed.reset();
    if (!object)
        return qv::ok;
    // Both tests are needed: the descriptor tells what the object stands for, while the type check
    // makes the downcast below valid.
    if (object->descriptor() != desc::zipDictionary || !orvek::ObjectFactory::isA(object, orvek::DictionaryPartial::staticInprocId()))
        return QV_FAIL(qv::notImplemented, nullptr);
    const orvek::DictionarySPtr dictionary = orvek::DictionaryPartial::downcast(object);

    std::vector<EntryToAdd> entries;
    entries.reserve(dictionary->pairs().size());
    std::uint64_t total = 0;
    for (const orvek::DictionaryPairSPtr& pair : dictionary->pairs()) {
        const orvek::BlobSPtr& value = pair->value();
        if (!orvek::ObjectFactory::isA(value, ZipBinaryPartial::staticInprocId()))
            return QV_FAIL(qv::unexpected, qv::withDetails("Not an archive entry", {{"key", pair->key()}}).c_str());
        const ZipBinarySPtr entry = ZipBinaryPartial::downcast(value);
        // An entry without a recorded size counts as 0, so sizes of 5, none and 7 give a total of
        // 12 for the budget check.
        const std::uint64_t size = entry->exist_size() ? entry->size() : 0;
        total += size;
        // The lambda holds its own reference to the entry and opens it only when called, so
        // collecting the entries here reads no contents.
        entries.push_back({entry->path(), size, [entry](primitive::ByteReaderUPtr& reader) {
                               QV_TRY(entry->openReader(reader));
                               return qv::ok;
                           }});
    }
    // Refused before any work when the entries cannot all be inflated.
    if (budget_ && !budget_->fits(total)) {
        const std::string message = qv::withDetails("The merged archive would inflate to more than the limit",
                                                    {{"size", std::to_string(total)},
                                                     {"limit", std::to_string(budget_->limit())}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }

    primitive::TempLocalFileSPtr file;
    QV_TRY(primitive::TempLocalFile::createByPattern("temp-vorla-file-%%%%%.zip", file));
    // Replacing the previous archive removes it; a failure below drops the
    // new one with `file`.
    tempFile_.reset();
    {
        // Declared after `file`, the writer is destroyed before it on an early return, so the
        // writer is gone by the time the temporary file is dropped.
        ZipArchiveWriter writer;
        QV_TRY(writer.open(file->localPath()));
        // Read once, so all entries of the archive get the same local time, in whole seconds.
        const boost::posix_time::ptime now = boost::posix_time::second_clock::local_time();
        QV_TRY(addInOrder(writer, entries, now, orvek::gThreadPool, theDeflateHelpers));
        // Closed explicitly so that an error in finishing the archive is returned before the file
        // is kept.
        QV_TRY(writer.close());
    }
    // The packed binary is given just a path; this member is what keeps the file on disk after the
    // local reference goes.
    tempFile_ = file;
    packed = orvek::FileBinaryPartial::Builder().set_path(file->localPath()).finalize();
    return qv::ok;
}

qv::ECode ZipDocument::createOutputDocument(const orvek::ObjectSPtr& object, orvek::OutputDocumentSPtr& output) {
    // Only the type is tested, so the result of packObject, which is given no descriptor, is
    // accepted.
    if (!object || !orvek::ObjectFactory::isA(object, orvek::BinaryPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    output = boost::make_shared<orvek::FileOutputDocument>(orvek::BinaryPartial::downcast(object));
    return qv::ok;
}

} // namespace zip
