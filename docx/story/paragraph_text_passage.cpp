// Paragraphs into text passages: the plain subset of paragraph markup
// (properties, runs of text, tabs, breaks and HYPERLINK fields) becomes text
// with run, paragraph and hyperlink styles over byte ranges. Anything else
// answers qv::unable: the caller merges such paragraphs as XML.

#include "docx/story/paragraph_text_passage.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/part/field_part-mixin.h"
#include "docx/part/revision_part-mixin.h"
#include "docx/part/run_part-mixin.h"
#include "docx/part/w_names.h"
#include "docx/text/docx_text_style.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_passage.h"

#include <libxml/tree.h>

#include <cstring>

namespace docx {

namespace {

using wnames::isNamed;
typedef orvek::ObjectPartial::ESourceId Source;

// A break that is not a plain line break (a page or column break, or one
// that clears floating objects) has no text form.
bool isPlainLineBreak(const xmlNode* br) {
    // Both attributes are looked up in the namespace of the break itself. A missing type counts as
    // a text wrapping break, so a bare w:br passes, type "page" or "column" fails, and a clear
    // attribute of whatever value fails too.
    const xmlChar* const type = wnames::attribute(br, br->ns, "type");
    if (type && !xmlStrEqual(type, wnames::bad("textWrapping")))
        return false;
    return !wnames::attribute(br, br->ns, "clear");
}

// One paragraph under conversion.
struct Conversion {
    // The locales, both style descriptors, text and styles are held by reference: they belong to
    // getTextParagraph or its caller and must outlive the conversion. The text grows as runs are
    // read, so its size at a given moment is the byte offset at which the next run's text will
    // start.
    Conversion(const ooxml::OoxmlDocumentContext::Locales& locales, const xml::XmlDocSPtr& doc, xmlNs* w,
               const orvek::DescriptorSPtr& hyperlinkStyle, const orvek::DescriptorSPtr& rPrStyle,
               const Source& source, std::string& text, std::vector<orvek::TextParagraphStyleSPtr>& styles)
        : locales(locales), doc(doc), w(w), hyperlinkStyle(hyperlinkStyle), rPrStyle(rPrStyle), source(source),
          text(text), styles(styles) {}

    const ooxml::OoxmlDocumentContext::Locales& locales;
    xml::XmlDocSPtr doc;
    xmlNs* w;
    const orvek::DescriptorSPtr& hyperlinkStyle;
    const orvek::DescriptorSPtr& rPrStyle;
    Source source;
    std::string& text;
    std::vector<orvek::TextParagraphStyleSPtr>& styles;
    // Stays empty until a run with text has been read; getTextParagraph hands it to the paragraph
    // after the last child.
    std::string locale;

    // The HYPERLINK field open in this paragraph.
    bool open = false;
    // Set by openField and compared by address with the children of the paragraph in
    // getTextParagraph. The comparison counts only while open is true, so old values left by a
    // closed field do no harm.
    xmlNode* separate = nullptr;
    xmlNode* end = nullptr;
    xmlNode* instrText = nullptr;
    // Byte offset in text where the display text of the field begins.
    std::size_t start = 0;

    // Reads the whole field ahead from its begin run: the delimiters, the type and the
    // instruction. The flag open is set last, so a field that fails one of the checks is not taken
    // for an open one.
    qv::ECode openField(xmlNode* begin) {
        if (open) // a field inside the open one
            return QV_FAIL(qv::unable, nullptr);
        ETrackChangesType tracked;
        QV_TRY(FieldPartMixin::detectMatchingDelimiters(begin, separate, end, tracked));
        if (tracked != ETrackChangesType::no())
            return QV_FAIL(qv::unexpected, nullptr);
        // Without a separate run there is no display text to put a style over, and without an end
        // run the range would never be closed.
        if (!separate || !end)
            return QV_FAIL(qv::unable, nullptr);
        std::string type;
        QV_TRY(FieldPartMixin::getFieldType(begin, type));
        if (type != FieldPartMixin::xval::HYPERLINK) // no other field has a text form
            return QV_FAIL(qv::unable, nullptr);
        QV_TRY(FieldPartMixin::getInstrText(begin, instrText));
        if (!instrText)
            return QV_FAIL(qv::unable, nullptr);
        open = true;
        // The text of a run is appended when the run is finished, so this is the offset before
        // anything the begin run itself may add. Instruction runs add no text, and the range
        // therefore begins at the display text.
        start = text.size();
        return qv::ok;
    }

    // Puts one style over everything appended since openField. With "See " already read (4 bytes)
    // and a field showing "here", the range is 4 to 8. The run styles inside the range are already
    // in the list and overlap it.
    void closeField() {
        // The instruction is borrowed, not copied: the style points into the tree of the input
        // document, so that node must not be freed while the style is in use.
        const orvek::TextStyleSPtr style =
            DocxHyperlinkStylePartial::Builder()
                .set_descriptor(hyperlinkStyle)
                .set_source(source)
                .set_instrTextElement(xml::XmlElementFactory::create(instrText, doc, xml::XmlObject::borrowed))
                .finalize();
        styles.push_back(orvek::TextParagraphStylePartial::Builder()
                             .set_start(orvek::TextPosition(start))
                             .set_end(orvek::TextPosition(text.size()))
                             .set_style(style)
                             .finalize());
        // Lets a later field in the same paragraph open; a second one is refused only while the
        // first is open.
        open = false;
    }

    // Gathers the text of all children first and appends it once at the end, so a run gives one
    // style however many w:t, w:tab or w:br elements it has. A failure partway leaves the
    // paragraph's text as it was before the run.
    qv::ECode run(xmlNode* r) {
        std::string runText;
        xmlNode* rPr = nullptr;
        const bool begins = FieldPartMixin::isFieldCharRun(w, r, FieldPartMixin::xval::begin);
        for (xmlNode* child = r->children; child; child = child->next) {
            if (isNamed(child, "rPr")) {
                if (rPr)
                    return QV_FAIL(qv::unexpected, nullptr);
                rPr = child;
            } else if (isNamed(child, "t")) {
                std::string content;
                QV_TRY(xml::XmlElement::getTextContent(child, content));
                runText += content;
            } else if (isNamed(child, "tab")) {
                runText += ParagraphPartMixin::xtext::tab;
            } else if (isNamed(child, "br")) {
                if (!isPlainLineBreak(child)) // a page break never becomes a line break
                    return QV_FAIL(qv::unable, nullptr);
                runText += ParagraphPartMixin::xtext::br;
            } else if (isNamed(child, "cr")) {
                runText += ParagraphPartMixin::xtext::cr;
            } else if (begins) {
                // A child of the begin run that is neither properties nor text is taken for the
                // field character and opens the field. Another such child in the same run finds
                // the field open and gets qv::unable from openField.
                QV_TRY(openField(r));
            } else if (!isNamed(child, "instrText")) {
                // Drawings, references and the like end here, and so does a field character in a
                // run that does not begin a field. That is why getTextParagraph must keep the
                // separate and end runs away from this method.
                return QV_FAIL(qv::unable, nullptr);
            } else if (!open) {
                return QV_FAIL(qv::unexpected, nullptr);
            } // the instruction lives on in the hyperlink style
        }
        // The begin and instruction runs of a field usually leave here: they yield no text, so
        // they get no style and have no say in the locale.
        if (runText.empty())
            return qv::ok; // with its properties
        // The languages of later runs are not looked at: a paragraph has one locale, whatever
        // mixture of languages it holds.
        if (locale.empty()) { // the first run with text decides
            i18n::DashLocale language;
            QV_TRY(RunPartMixin::getLanguageProp(locales, r, language));
            locale = i18n::underscoreLocale(language).name();
        }
        QV_TRY(ParagraphTextPartMixin::appendToTextParagraph(runText, rPr, xml::XmlObject::borrowed, doc, rPrStyle, source,
                                                         text, styles));
        return qv::ok;
    }
};

} // namespace

// Converts paragraph by paragraph and stops at the first failure. The result is assigned after the
// last one, so a single paragraph without a text form means no passage at all, and out keeps its
// earlier value.
qv::ECode ParagraphTextPartMixin::getTextPassage(const ooxml::OoxmlDocumentContext::Locales& locales,
                                             const std::vector<xml::XmlElementSPtr>& paragraphs,
                                             const orvek::DescriptorSPtr& hyperlinkStyle,
                                             const orvek::DescriptorSPtr& pPrStyle,
                                             const orvek::DescriptorSPtr& rPrStyle, const Source& source,
                                             const orvek::DescriptorSPtr& descriptor, orvek::TextPassageSPtr& out) {
    orvek::TextPassage::Builder builder;
    builder.set_source(source);
    if (descriptor)
        builder.set_descriptor(descriptor);
    for (const xml::XmlElementSPtr& paragraph : paragraphs) {
        orvek::TextParagraphSPtr converted;
        QV_TRY(getTextParagraph(locales, paragraph, hyperlinkStyle, pPrStyle, rPrStyle, source, converted));
        builder.mutable_paragraphs()->push_back(converted);
    }
    out = builder.finalize();
    return qv::ok;
}

// Walks the children once in document order, sending runs to Conversion::run and field delimiters
// to the open field, then adds the paragraph's own styles, which need the final length of the
// text.
qv::ECode ParagraphTextPartMixin::getTextParagraph(const ooxml::OoxmlDocumentContext::Locales& locales,
                                               const xml::XmlElementSPtr& paragraph,
                                               const orvek::DescriptorSPtr& hyperlinkStyle,
                                               const orvek::DescriptorSPtr& pPrStyle,
                                               const orvek::DescriptorSPtr& rPrStyle, const Source& source,
                                               orvek::TextParagraphSPtr& out) {
    xmlNode* const p = paragraph ? paragraph->node() : nullptr;
    if (!isNamed(p, xelem::p))
        return QV_FAIL(qv::unable, nullptr);
    orvek::TextParagraphPartial::Builder builder;
    std::vector<orvek::TextParagraphStyleSPtr> styles;
    std::string text;
    Conversion conversion(locales, paragraph->doc(), p->ns, hyperlinkStyle, rPrStyle, source, text, styles);
    xmlNode* pPr = nullptr;
    for (xmlNode* child = p->children; child; child = child->next) {
        // The separate and end runs are recognised by address and never reach run(), which would
        // answer qv::unable to their field characters. The begin run does go through run(), since
        // that is where the field is opened.
        if (conversion.open && child == conversion.separate)
            continue;
        if (conversion.open && child == conversion.end) {
            conversion.closeField();
            continue;
        }
        if (isNamed(child, xelem::pPr)) {
            if (pPr)
                return QV_FAIL(qv::unexpected, nullptr);
            if (wnames::child(child, child->ns, "sectPr")) // a paragraph that ends a section stays XML
                return QV_FAIL(qv::unable, nullptr);
            pPr = child;
        } else if (isNamed(child, xelem::r)) {
            QV_TRY(conversion.run(child));
        } else {
            // Covers every other child node, for example a bookmark or a w:ins around runs:
            // dropping it silently would lose it in the merge.
            return QV_FAIL(qv::unable, nullptr);
        }
    }
    if (pPr) {
        // A detached copy: the paragraph properties less the mark's run
        // properties, which become a mark style of their own.
        xmlNode* copy = nullptr;
        QV_TRY(xml::XmlNode::cloneNodeUnlinked(pPr, paragraph->doc(), copy));
        // From here props owns the copy, so the early return further down needs no cleanup of its
        // own.
        const xml::XmlElementSPtr props = xml::XmlElementFactory::create(copy, paragraph->doc(), xml::XmlObject::owned);
        for (xmlNode* child = copy->children; child; child = child->next) {
            if (!isNamed(child, xelem::rPr))
                continue;
            // Its own copy, which declares what it uses.
            xmlNode* markProps = nullptr;
            // The clone is made while the original is still linked, and its result is checked only
            // after the original is gone from the copy. The paragraph properties thus lose their
            // w:rPr on either path.
            const qv::ECode code = xml::XmlNode::cloneNodeUnlinked(child, paragraph->doc(), markProps);
            xmlUnlinkNode(child);
            xmlFreeNode(child);
            QV_TRY(code);
            builder.mutable_markStyles()->push_back(
                DocxTextStylePartial::Builder()
                    .set_descriptor(rPrStyle)
                    .set_source(source)
                    .set_propsElement(
                        xml::XmlElementFactory::create(markProps, paragraph->doc(), xml::XmlObject::owned))
                    .finalize());
            // Needed for more than speed: child has been freed, and another turn of the loop would
            // read its next pointer.
            break;
        }
        // Spans the full text, which is why it waits until all runs are read. A paragraph without
        // text gets the range 0 to 0 and so still carries its properties.
        styles.push_back(orvek::TextParagraphStylePartial::Builder()
                             .set_start(orvek::TextPosition(0))
                             .set_end(orvek::TextPosition(text.size()))
                             .set_style(DocxTextStylePartial::Builder()
                                            .set_descriptor(pPrStyle)
                                            .set_source(source)
                                            .set_propsElement(props)
                                            .finalize())
                             .finalize());
    }
    builder.set_text(text).set_locale(i18n::UnderscoreLocale(conversion.locale)).set_styles(styles);
    out = builder.finalize();
    return qv::ok;
}

qv::ECode ParagraphTextPartMixin::appendToTextParagraph(const std::string& runText, xmlNode* rPr,
                                                    xml::XmlObject::Ownership ownership, const xml::XmlDocSPtr& doc,
                                                    const orvek::DescriptorSPtr& rPrStyle, const Source& source,
                                                    std::string& text,
                                                    std::vector<orvek::TextParagraphStyleSPtr>& styles) {
    // Taken before the text is appended, so the range covers exactly the new bytes: with 5 bytes
    // present and a run of 3, it is 5 to 8. Offsets count bytes of the string, not characters.
    const std::size_t start = text.size();
    text += runText;
    DocxTextStylePartial::Builder style;
    style.set_descriptor(rPrStyle).set_source(source);
    if (rPr)
        style.set_propsElement(xml::XmlElementFactory::create(rPr, doc, ownership));
    styles.push_back(orvek::TextParagraphStylePartial::Builder()
                         .set_start(orvek::TextPosition(start))
                         .set_end(orvek::TextPosition(text.size()))
                         .set_style(style.finalize())
                         .finalize());
    return qv::ok;
}

} // namespace docx
