#ifndef DOVETEL_ORVEK_TESTS_WHOLE_FILE_DOCUMENT_H
#define DOVETEL_ORVEK_TESTS_WHOLE_FILE_DOCUMENT_H

// A minimal format plug-in for tests and benchmarks: each input is one file
// binary of the whole file, nothing is ever explained (qv::notInterested), and the merged
// file binary becomes the output document.

#include "orvek/document/document.h"

#include <atomic>
#include <string>

namespace orvek_test {

class WholeFileDocument : public orvek::Document {
public:
    explicit WholeFileDocument(const std::string& path) : path_(path) {}

    // The descriptor of every whole-file object ("whole file").
    static const orvek::DescriptorSPtr wholeFile;

    // qv::notFound "File not found" when the path does not exist.
    qv::ECode getObject(orvek::ObjectSPtr& result) override;
    // No metadata: qv::unexpected.
    qv::ECode getMetadata(orvek::ObjectSPtr& result) override;
    // Not this format's business: qv::notInterested.
    qv::ECode explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    // A file binary wrapped as a file output document; anything else: qv::unexpected.
    qv::ECode createOutputDocument(const orvek::ObjectSPtr& merged, orvek::OutputDocumentSPtr& result) override;

    // When set, the whole-file object asks to be preprocessed, and
    // preprocessing rejects it with qv::reject: an input check that fails.
    void rejectInput() { reject_ = true; }
    qv::ECode preprocessObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;

    std::atomic<int> produced{0};
    std::atomic<int> explained{0};
    std::atomic<int> outputs{0};

private:
    std::string path_;
    bool reject_ = false;
};

} // namespace orvek_test

#endif
