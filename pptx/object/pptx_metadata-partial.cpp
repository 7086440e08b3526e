/*
 * Starts the package metadata builder on a new PptxMetadata, which is why finalize can cast the
 * finished object back statically.
 */
#include "pptx/object/pptx_metadata-partial.h"

#include "pptx/object/pptx_metadata.h"

namespace pptx {

PptxMetadataPartial::Builder::Builder() : ooxml::OoxmlMetadataPartial::Builder(new PptxMetadata) {}

PptxMetadataSPtr PptxMetadataPartial::Builder::finalize() {
    return boost::static_pointer_cast<PptxMetadata>(orvek::ObjectPartial::Builder::finalize());
}

} // namespace pptx
