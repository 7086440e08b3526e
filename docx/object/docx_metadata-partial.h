#ifndef DOVETEL_DOCX_OBJECT_DOCX_METADATA_PARTIAL_H
#define DOVETEL_DOCX_OBJECT_DOCX_METADATA_PARTIAL_H

// Generated layer of word-processing metadata: the package metadata's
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

class DocxMetadataPartial : public ooxml::OoxmlMetadata {
public:
    class Builder;

    static const std::uint32_t bitmask_shapetypes = 0x1u;

    // The set "docx shapetype set" of the input; not merged with the rest.
    const orvek::SetSPtr& shapetypes() const { return shapetypes_; }
    bool exist_shapetypes() const { return (hasBits_ & bitmask_shapetypes) != 0; }

protected:
    DocxMetadataPartial() = default;
    DocxMetadataPartial(const DocxMetadataPartial&) = default;

private:
    std::uint32_t hasBits_ = 0;
    orvek::SetSPtr shapetypes_;
};

// Starts a new metadata object with every field unset.
class DocxMetadataPartial::Builder : public ooxml::OoxmlMetadataPartial::Builder {
public:
    Builder();

    Builder& set_modifiedDate(const boost::posix_time::ptime& value);
    Builder& set_author(const std::string& value);
    Builder& set_documentRevision(const std::string& value);
    Builder& set_shapetypes(const orvek::SetSPtr& value);

    // Hands the object out; the builder is empty afterwards.
    DocxMetadataSPtr finalize();
};

} // namespace docx

#endif
