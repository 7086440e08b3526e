/*
 * Supplies the footer's fixed values, namely content type, descriptor prefix and root element
 * name, and passes them to HeaderFooterPart, which does all the explaining and packing.
 */
#include "docx/story/footer_part.h"

#include "orvek/descriptor/descriptor_prefix.h"

#include <boost/make_shared.hpp>

namespace docx {

const ooxml::ContentTypeSPtr FooterPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml");
const orvek::DescriptorPrefixSPtr FooterPart::desc::prefix =
    boost::make_shared<orvek::DescriptorPrefix>("docx word footer");
const char* const FooterPart::xelem::ftr = "ftr";

// The content type and the prefix are objects built during static initialisation, so a FooterPart
// must not be constructed from another source file's static initialiser, where both could still be
// empty.
FooterPart::FooterPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                       const ooxml::PartPathSPtr& path, const ooxml::RelationshipPartSPtr& relationshipPart,
                       const DocxMetadataSPtr& metadata, const NumberingRemapSPtr& numberingRemap,
                       const ShapetypeSPtr& shapetype)
    : HeaderFooterPart(document, context, path, relationshipPart, metadata, numberingRemap, shapetype, theContentType,
                       desc::prefix, xelem::ftr) {}

} // namespace docx
