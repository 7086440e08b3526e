#ifndef DOVETEL_ZIP_ZIP_DOCUMENT_H
#define DOVETEL_ZIP_ZIP_DOCUMENT_H

// A zip archive as a merge input: the whole file is one file binary, which
// explains into a dictionary of the archive's file entries keyed by path;
// a merged dictionary packs into a new archive in a private temporary file
// that lives as long as the document.

#include "core/primitive/system/local_path.h"
#include "orvek/document/document.h"

#include <memory>

namespace primitive {
class TempLocalFile;
typedef boost::shared_ptr<TempLocalFile> TempLocalFileSPtr;
} // namespace primitive

namespace zip {

class ZipArchiveReader;
typedef boost::shared_ptr<ZipArchiveReader> ZipArchiveReaderSPtr;
class InflationBudget;
typedef std::shared_ptr<InflationBudget> InflationBudgetSPtr;
class SharedPaths;
typedef std::shared_ptr<SharedPaths> SharedPathsSPtr;

class ZipDocument : public orvek::Document {
public:
    struct desc {
        static const orvek::DescriptorSPtr wholeZipFile;    // "whole zip file"
        static const orvek::DescriptorSPtr zipDictionary;   // "zip dictionary"
        static const orvek::DescriptorSPtr zipInternalFile; // "zip internal file"
    };

    // With a budget, what the document inflates counts against it, together
    // with what the other documents sharing it inflate; without, the
    // archive has a budget of its own.
    explicit ZipDocument(const primitive::LocalPathSPtr& file,
                         const InflationBudgetSPtr& budget = InflationBudgetSPtr());
    ~ZipDocument() override;

    const primitive::LocalPathSPtr& filePath() const { return filePath_; }

    // Entry paths equal to those of the other versions of the merge that
    // share the table become the same objects; the document keeps the
    // table for its next explanation only.
    void sharePaths(const SharedPathsSPtr& paths) { paths_ = paths; }

    // A file binary of the input, not read yet. qv::null without a path; qv::notFound
    // "File not found" when nothing is there; qv::inaccessible when it is not a regular
    // file (a folder, a FIFO, a device is never read).
    [[nodiscard]] qv::ECode getObject(orvek::ObjectSPtr& object) override;
    // No metadata: qv::unexpected.
    [[nodiscard]] qv::ECode getMetadata(orvek::ObjectSPtr& object) override;
    // The dictionary of the file entries of a "whole zip file" object, in
    // path order; qv::unable for any other object; the reader's code when the
    // archive cannot be opened or listed.
    [[nodiscard]] qv::ECode explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& explained) override;
    // A new archive of the entries of a "zip dictionary", in its order, as
    // a file binary, each entry freshly deflated (on the engine pool) and
    // stamped with the time of packing; qv::notImplemented for any other object; qv::invalidDataFormat when
    // the entries would inflate past the budget; an empty object packs to
    // nothing. A failure leaves no temporary archive behind.
    [[nodiscard]] qv::ECode packObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& packed) override;
    // A file output document over the merged binary; qv::unexpected when it is empty
    // or not a binary.
    [[nodiscard]] qv::ECode createOutputDocument(const orvek::ObjectSPtr& object,
                                                 orvek::OutputDocumentSPtr& output) override;

protected:
    primitive::LocalPathSPtr filePath_;
    ZipArchiveReaderSPtr reader_;
    primitive::TempLocalFileSPtr tempFile_;
    InflationBudgetSPtr budget_;
    SharedPathsSPtr paths_;
};

typedef boost::shared_ptr<ZipDocument> ZipDocumentSPtr;

} // namespace zip

#endif
