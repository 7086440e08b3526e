#ifndef DOVETEL_DOCX_OBJECT_DOCX_METADATA_PARTIAL_H
#define DOVETEL_DOCX_OBJECT_DOCX_METADATA_PARTIAL_H

// Generated layer of word-processing metadata: no fields of its own (they
// are the package metadata's), the builder that the package reader fills.

#include "open_xml/object/ooxml_metadata.h"

namespace docx {

class DocxMetadata;
typedef boost::shared_ptr<DocxMetadata> DocxMetadataSPtr;

class DocxMetadataPartial : public ooxml::OoxmlMetadata {
public:
    class Builder;

protected:
    DocxMetadataPartial() = default;
    DocxMetadataPartial(const DocxMetadataPartial&) = default;
};

// Starts a new metadata object with every field unset.
class DocxMetadataPartial::Builder : public ooxml::OoxmlMetadataPartial::Builder {
public:
    Builder();

    Builder& set_modifiedDate(const boost::posix_time::ptime& value);
    Builder& set_author(const std::string& value);
    Builder& set_documentRevision(const std::string& value);

    // Hands the object out; the builder is empty afterwards.
    DocxMetadataSPtr finalize();
};

} // namespace docx

#endif
