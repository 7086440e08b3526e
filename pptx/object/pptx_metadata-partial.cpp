#include "pptx/object/pptx_metadata-partial.h"

#include "pptx/object/pptx_metadata.h"

namespace pptx {

PptxMetadataPartial::Builder::Builder() : ooxml::OoxmlMetadataPartial::Builder(new PptxMetadata) {}

PptxMetadataPartial::Builder& PptxMetadataPartial::Builder::set_modifiedDate(const boost::posix_time::ptime& value) {
    ooxml::OoxmlMetadataPartial::Builder::set_modifiedDate(value);
    return *this;
}

PptxMetadataPartial::Builder& PptxMetadataPartial::Builder::set_author(const std::string& value) {
    ooxml::OoxmlMetadataPartial::Builder::set_author(value);
    return *this;
}

PptxMetadataPartial::Builder& PptxMetadataPartial::Builder::set_documentRevision(const std::string& value) {
    ooxml::OoxmlMetadataPartial::Builder::set_documentRevision(value);
    return *this;
}

PptxMetadataSPtr PptxMetadataPartial::Builder::finalize() {
    return boost::static_pointer_cast<PptxMetadata>(orvek::ObjectPartial::Builder::finalize());
}

} // namespace pptx
