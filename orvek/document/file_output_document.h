#ifndef DOVETEL_ORVEK_DOCUMENT_FILE_OUTPUT_DOCUMENT_H
#define DOVETEL_ORVEK_DOCUMENT_FILE_OUTPUT_DOCUMENT_H

// An output document over the merged whole file, an orvek::Binary.

#include "orvek/document/output_document.h"
#include "orvek/object/binary.h"

namespace orvek {

class FileOutputDocument : public OutputDocument {
public:
    explicit FileOutputDocument(const BinarySPtr& merged) : merged_(merged) {}

    // Writes the merged bytes to `path`, creating missing folders, through
    // primitive::writeResultFile: a failed save leaves no partial result and
    // an existing result untouched; a link is followed, and a path that is
    // not a regular file is refused. qv::invalidArgument for a root path; qv::systemError when a folder
    // cannot be made ("Unable to create output directory"), for a folder in
    // the result's place ("Result file is open and can not be saved.") and
    // for the failures of writeResultFile.
    [[nodiscard]] qv::ECode save(const primitive::LocalPathSPtr& path) override;

    const BinarySPtr& merged() const { return merged_; }

private:
    const BinarySPtr merged_;
};

} // namespace orvek

#endif
