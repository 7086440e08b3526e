#ifndef DOVETEL_TEXT_TEXT_DOCUMENT_H
#define DOVETEL_TEXT_TEXT_DOCUMENT_H

// A plain text file as a merge input: the whole file is one file binary,
// which explains into a sequence of its lines, so that the versions merge
// line by line. Text is bytes: no decoding, line ends kept as they are.

#include "core/primitive/system/local_path.h"
#include "orvek/document/document.h"

namespace text {

class SharedLines;
typedef boost::shared_ptr<SharedLines> SharedLinesSPtr;

class TextDocument : public orvek::Document {
public:
    struct desc {
        static const orvek::DescriptorSPtr wholeTextFile; // "whole text file"
        static const orvek::DescriptorSPtr textDocument;  // "text document"
    };

    explicit TextDocument(const primitive::LocalPathSPtr& file);
    ~TextDocument() override;

    // Lines equal to those of the other versions of the merge that share the
    // table become the same objects; each document uses it for one explanation.
    void shareLines(const SharedLinesSPtr& lines);

    // A file binary of the input, not read yet. qv::null without a path; qv::notFound
    // "File not found" when nothing is there; qv::inaccessible when it is not a regular
    // file (a folder, a FIFO, a device is never read).
    [[nodiscard]] qv::ECode getObject(orvek::ObjectSPtr& object) override;
    // No metadata: qv::unexpected.
    [[nodiscard]] qv::ECode getMetadata(orvek::ObjectSPtr& object) override;
    // The line sequence of a binary: one value per line without its '\n'
    // (a '\r' stays); no empty line after a final '\n'. qv::unable for a line
    // sequence and for anything that is not a binary.
    [[nodiscard]] qv::ECode explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& explained) override;
    // The bytes of a merged line sequence, every line written with a '\n'
    // except lines a leg removed, made block by block as they are read.
    // qv::unexpected for anything else, or for a value that is no line.
    [[nodiscard]] qv::ECode packObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& packed) override;
    // A file output document over the merged binary; qv::unexpected when it is empty
    // or not a binary.
    [[nodiscard]] qv::ECode createOutputDocument(const orvek::ObjectSPtr& object,
                                                 orvek::OutputDocumentSPtr& output) override;

    // Splits bytes into lines as explainObject does.
    static std::vector<std::string> splitLines(const std::string& bytes);

private:
    primitive::LocalPathSPtr filePath_;
    SharedLinesSPtr sharedLines_;
    // The merged line sequence packed, kept while the document lives: the
    // merge then drops no tree of lines on its way out, and it goes with the
    // document. The explained sequences are not kept: by the time the
    // result is packed and written only the merged lines are read.
    orvek::ObjectSPtr packed_;
};

typedef boost::shared_ptr<TextDocument> TextDocumentSPtr;

} // namespace text

#endif
