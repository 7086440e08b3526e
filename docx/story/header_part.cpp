/*
 * Supplies the header's fixed values, namely content type, descriptor prefix and root element
 * name, and passes them to HeaderFooterPart, which does all the explaining and packing.
 */
#include "docx/story/header_part.h"

#include "orvek/descriptor/descriptor_prefix.h"

#include <boost/make_shared.hpp>

namespace docx {

const ooxml::ContentTypeSPtr HeaderPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml");
const orvek::DescriptorPrefixSPtr HeaderPart::desc::prefix =
    boost::make_shared<orvek::DescriptorPrefix>("docx word header");
const char* const HeaderPart::xelem::hdr = "hdr";

// theContentType and desc::prefix are filled during static initialisation, so a HeaderPart must
// not be constructed from another source file's static initialiser, where both could still be
// empty.
HeaderPart::HeaderPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                       const ooxml::PartPathSPtr& path, const ooxml::RelationshipPartSPtr& relationshipPart,
                       const DocxMetadataSPtr& metadata, const NumberingRemapSPtr& numberingRemap,
                       const ShapetypeSPtr& shapetype)
    : HeaderFooterPart(document, context, path, relationshipPart, metadata, numberingRemap, shapetype, theContentType,
                       desc::prefix, xelem::hdr) {}

} // namespace docx
