#include "docx/object/docx_metadata-partial.h"

#include "docx/object/docx_metadata.h"

namespace docx {

DocxMetadataPartial::Builder::Builder() : ooxml::OoxmlMetadataPartial::Builder(new DocxMetadata) {}

DocxMetadataPartial::Builder& DocxMetadataPartial::Builder::set_modifiedDate(const boost::posix_time::ptime& value) {
    ooxml::OoxmlMetadataPartial::Builder::set_modifiedDate(value);
    return *this;
}

DocxMetadataPartial::Builder& DocxMetadataPartial::Builder::set_author(const std::string& value) {
    ooxml::OoxmlMetadataPartial::Builder::set_author(value);
    return *this;
}

DocxMetadataPartial::Builder& DocxMetadataPartial::Builder::set_documentRevision(const std::string& value) {
    ooxml::OoxmlMetadataPartial::Builder::set_documentRevision(value);
    return *this;
}

DocxMetadataPartial::Builder& DocxMetadataPartial::Builder::set_shapetypes(const orvek::SetSPtr& value) {
    DocxMetadataPartial* fields = static_cast<DocxMetadata*>(object_.get());
    fields->shapetypes_ = value;
    fields->hasBits_ |= bitmask_shapetypes;
    return *this;
}

DocxMetadataSPtr DocxMetadataPartial::Builder::finalize() {
    return boost::static_pointer_cast<DocxMetadata>(orvek::ObjectPartial::Builder::finalize());
}

} // namespace docx
