#ifndef DOVETEL_DOCX_STORY_PARAGRAPH_TEXT_PASSAGE_H
#define DOVETEL_DOCX_STORY_PARAGRAPH_TEXT_PASSAGE_H

// Paragraphs as text for the word-level merge, and back: the text side of
// the paragraph mixin, above the text styles.

#include "docx/part/paragraph_part-mixin.h"

#include "core/xml/xml_element.h"
#include "open_xml/configuration/ooxml_document_context.h"
#include "orvek/object/object-partial.h"

#include <string>
#include <vector>

namespace nfr {
template <class IListener> class LightWeakNotifier;
} // namespace nfr

namespace orvek {
class IMetadataProvider;
class MergeDetail;
class TextParagraph;
class TextParagraphStyle;
class TextPassage;
typedef boost::shared_ptr<TextParagraph> TextParagraphSPtr;
typedef boost::shared_ptr<TextParagraphStyle> TextParagraphStyleSPtr;
typedef boost::shared_ptr<TextPassage> TextPassageSPtr;
} // namespace orvek

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;

class ParagraphTextPartMixin : public ParagraphPartMixin {
public:
    typedef boost::shared_ptr<nfr::LightWeakNotifier<orvek::IMetadataProvider>> ProviderSPtr;

    // The paragraphs, in order, as one passage. qv::unable for a paragraph
    // that has no text form (anything but properties, runs of text, tabs,
    // line breaks and HYPERLINK fields; a page or column break; a section's
    // last paragraph); the caller then merges them as XML.
    [[nodiscard]] static qv::ECode getTextPassage(const ooxml::OoxmlDocumentContext::Locales& locales,
                                                  const std::vector<xml::XmlElementSPtr>& paragraphs,
                                                  const orvek::DescriptorSPtr& hyperlinkStyle,
                                                  const orvek::DescriptorSPtr& pPrStyle,
                                                  const orvek::DescriptorSPtr& rPrStyle,
                                                  const orvek::ObjectPartial::ESourceId& source,
                                                  const orvek::DescriptorSPtr& descriptor,
                                                  orvek::TextPassageSPtr& out);
    // One w:p: its text, a run style per run with text (its w:rPr borrowed),
    // a hyperlink style per HYPERLINK field over its display text, the
    // paragraph style over the whole text and the mark's w:rPr as a mark
    // style (both detached copies). The input is not changed.
    [[nodiscard]] static qv::ECode getTextParagraph(const ooxml::OoxmlDocumentContext::Locales& locales,
                                                    const xml::XmlElementSPtr& paragraph,
                                                    const orvek::DescriptorSPtr& hyperlinkStyle,
                                                    const orvek::DescriptorSPtr& pPrStyle,
                                                    const orvek::DescriptorSPtr& rPrStyle,
                                                    const orvek::ObjectPartial::ESourceId& source,
                                                    orvek::TextParagraphSPtr& out);
    // Appends the run's text and a run style over it holding rPr (none: a
    // style without properties).
    [[nodiscard]] static qv::ECode appendToTextParagraph(const std::string& runText, xmlNode* rPr,
                                                         xml::XmlObject::Ownership ownership,
                                                         const xml::XmlDocSPtr& doc,
                                                         const orvek::DescriptorSPtr& rPrStyle,
                                                         const orvek::ObjectPartial::ESourceId& source,
                                                         std::string& text,
                                                         std::vector<orvek::TextParagraphStyleSPtr>& styles);

    // Appends one w:p per paragraph of a merged passage to parent (whose
    // namespace must be bound to "w", else qv::unexpected) and lists them.
    [[nodiscard]] static qv::ECode makeParagraphs(const orvek::TextPassageSPtr& passage,
                                                  const ProviderSPtr& provider,
                                                  const orvek::DescriptorSPtr& hyperlinkStyle,
                                                  const orvek::DescriptorSPtr& pPrStyle,
                                                  const orvek::DescriptorSPtr& rPrStyle, xmlNode* parent,
                                                  const DocxDocumentContextSPtr& context,
                                                  std::vector<xmlNode*>& paragraphs);
    // The runs of one merged paragraph, cut wherever a style changes.
    [[nodiscard]] static qv::ECode addRuns(const orvek::TextParagraphSPtr& paragraph, const ProviderSPtr& provider,
                                           const orvek::DescriptorSPtr& hyperlinkStyle,
                                           const orvek::DescriptorSPtr& rPrStyle, xmlNode* p,
                                           const DocxDocumentContextSPtr& context);
    // Marks each run as inserted (its own w:ins) or deleted for an added or
    // removed detail; see the module for what is written without tracked changes.
    [[nodiscard]] static qv::ECode applyMergeDetail(const orvek::MergeDetail& detail, const ProviderSPtr& provider,
                                                    const std::vector<xmlNode*>& runs,
                                                    const DocxDocumentContextSPtr& context);
    [[nodiscard]] static qv::ECode applyMergeDetail(const orvek::MergeDetail& detail, const ProviderSPtr& provider,
                                                    xmlNode* run, const DocxDocumentContextSPtr& context);
};

} // namespace docx

#endif
