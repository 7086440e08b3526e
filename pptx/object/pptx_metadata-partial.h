#ifndef DOVETEL_PPTX_OBJECT_PPTX_METADATA_PARTIAL_H
#define DOVETEL_PPTX_OBJECT_PPTX_METADATA_PARTIAL_H

// Field layer of presentation metadata: no fields of its own (they are
// the package metadata's), the builder that the package reader fills.

#include "open_xml/object/ooxml_metadata.h"

namespace pptx {

class PptxMetadata;
typedef boost::shared_ptr<PptxMetadata> PptxMetadataSPtr;

class PptxMetadataPartial : public ooxml::OoxmlMetadata {
public:
    class Builder;

protected:
    PptxMetadataPartial() = default;
    PptxMetadataPartial(const PptxMetadataPartial&) = default;
};

// Starts a new metadata object with every field unset.
class PptxMetadataPartial::Builder : public ooxml::OoxmlMetadataPartial::Builder {
public:
    Builder();
    OOXML_OOXML_METADATA_BUILDER_SETTERS

    // Hands the object out; the builder is empty afterwards.
    PptxMetadataSPtr finalize();
};

} // namespace pptx

#endif
