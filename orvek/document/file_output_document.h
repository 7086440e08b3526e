#ifndef DOVETEL_ORVEK_DOCUMENT_FILE_OUTPUT_DOCUMENT_H
#define DOVETEL_ORVEK_DOCUMENT_FILE_OUTPUT_DOCUMENT_H

// An output document over the merged whole file, an orvek::Binary.

#include "orvek/document/output_document.h"
#include "orvek/object/binary.h"

namespace orvek {

class FileOutputDocument : public OutputDocument {
public:
    explicit FileOutputDocument(const BinarySPtr& merged) : merged_(merged) {}

    // Writes the merged bytes to `path`, creating missing folders. The bytes
    // go to a new file beside the result, which replaces the result only
    // once every byte is written and the file is closed: a failed save
    // leaves no partial result and an existing result untouched.
    // qv::invalidArgument for a root path; qv::systemError when a folder cannot be made ("Unable to
    // create output directory"), when the result cannot be written ("Result
    // file is open and can not be saved.") or when writing fails.
    [[nodiscard]] qv::ECode save(const primitive::LocalPathSPtr& path) override;

    const BinarySPtr& merged() const { return merged_; }

private:
    const BinarySPtr merged_;
};

} // namespace orvek

#endif
