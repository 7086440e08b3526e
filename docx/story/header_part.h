/*
 * Binds the shared header and footer handler to headers by giving its protected constructor a
 * public counterpart that needs no content type, prefix or root.
 */
#ifndef DOVETEL_DOCX_STORY_HEADER_PART_H
#define DOVETEL_DOCX_STORY_HEADER_PART_H

// The handler of a header part (root w:hdr).

#include "docx/story/header_footer_part.h"

namespace docx {

class HeaderPart : public HeaderFooterPart {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    // Hides the base's desc: the shared types are reached as HeaderFooterPart::desc::group, not
    // through HeaderPart::desc.
    struct desc {
        static const orvek::DescriptorPrefixSPtr prefix; // "docx word header"
    };
    struct xelem {
        static const char* const hdr;
    };

    HeaderPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
               const ooxml::PartPathSPtr& path, const ooxml::RelationshipPartSPtr& relationshipPart,
               const DocxMetadataSPtr& metadata, const NumberingRemapSPtr& numberingRemap = NumberingRemapSPtr(),
               const ShapetypeSPtr& shapetype = ShapetypeSPtr());
};

} // namespace docx

#endif
