/*
 * The base builder holds the DocxMetadata made in the constructor, so finalize can downcast
 * without a runtime check.
 */
#include "docx/object/docx_metadata-partial.h"

#include "docx/object/docx_metadata.h"

namespace docx {

DocxMetadataPartial::Builder::Builder() : ooxml::OoxmlMetadataPartial::Builder(new DocxMetadata) {}

DocxMetadataSPtr DocxMetadataPartial::Builder::finalize() {
    return boost::static_pointer_cast<DocxMetadata>(orvek::ObjectPartial::Builder::finalize());
}

} // namespace docx
