#ifndef DOVETEL_DOCX_OBJECT_DOCX_METADATA_PARTIAL_H
#define DOVETEL_DOCX_OBJECT_DOCX_METADATA_PARTIAL_H

// Field layer of word-processing metadata: the package metadata's
// fields and the input's shapetype templates, which the packing document
// consults for shapes that only a leg has; the builder that the package
// reader fills.

#include "open_xml/object/ooxml_metadata.h"

namespace orvek {
class Set;
typedef boost::shared_ptr<Set> SetSPtr;
} // namespace orvek

namespace docx {

class DocxMetadata;
typedef boost::shared_ptr<DocxMetadata> DocxMetadataSPtr;

#define DOCX_DOCX_METADATA_FIELDS(X)                                       \
    /* The set "docx shapetype set" of the input; not merged with the rest. */ \
    X(FIELD, orvek::SetSPtr, shapetypes, )

class DocxMetadataPartial : public ooxml::OoxmlMetadata {
public:
    class Builder;

protected:
    DocxMetadataPartial() = default;
    DocxMetadataPartial(const DocxMetadataPartial&) = default;

    ORVEK_FIELDS(DOCX_DOCX_METADATA_FIELDS)
};

// Starts a new metadata object with every field unset.
class DocxMetadataPartial::Builder : public ooxml::OoxmlMetadataPartial::Builder {
public:
    Builder();
    OOXML_OOXML_METADATA_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(DocxMetadataPartial, DOCX_DOCX_METADATA_FIELDS)

    // Hands the object out; the builder is empty afterwards.
    DocxMetadataSPtr finalize();
};

} // namespace docx

#endif
