#ifndef DOVETEL_DOCX_STORY_TEXT_PASSAGE_PART_MIXIN_H
#define DOVETEL_DOCX_STORY_TEXT_PASSAGE_PART_MIXIN_H

// The word-by-word side of content sequences: a range of block elements
// that the detailed sequence merge wants merged as text becomes a text
// passage, and a merged passage becomes a sequence of w:p blobs again.
// A base of the content mixin.

#include "docx/story/paragraph_text_passage.h"

namespace docx {

class TextPassagePartMixin {
public:
    // The range (an orvek::SubSequence) as a passage with the range's source
    // and the given descriptor. qv::unexpected when a value of the range is
    // no XML blob; qv::unable when its paragraphs have no text form.
    [[nodiscard]] static qv::ECode subsequenceToTextPassage(const orvek::ObjectSPtr& range,
                                                            const orvek::DescriptorSPtr& descriptor,
                                                            const DocxDocumentContextSPtr& context,
                                                            const orvek::DescriptorSPtr& hyperlinkStyle,
                                                            const orvek::DescriptorSPtr& pPrStyle,
                                                            const orvek::DescriptorSPtr& rPrStyle,
                                                            orvek::ObjectSPtr& out);
    // The merged passage's paragraphs as a sequence (values only) of XML
    // blobs, each holding a detached w:p of packDoc that its wrapper owns
    // (a paragraph the caller leaves out is freed with its blob). The
    // paragraphs are made under the root of packDoc: hold the part's pack
    // lock around the call.
    [[nodiscard]] static qv::ECode textPassageToSequence(const orvek::ObjectSPtr& passage,
                                                         const ParagraphTextPartMixin::ProviderSPtr& provider,
                                                         const orvek::DescriptorSPtr& hyperlinkStyle,
                                                         const orvek::DescriptorSPtr& pPrStyle,
                                                         const orvek::DescriptorSPtr& rPrStyle,
                                                         const DocxDocumentContextSPtr& context,
                                                         const xml::XmlDocSPtr& packDoc, orvek::ObjectSPtr& out);
};

} // namespace docx

#endif
