#ifndef DOVETEL_DOCX_PLAIN_PLAIN_HANDLER_H
#define DOVETEL_DOCX_PLAIN_PLAIN_HANDLER_H

// The SAX handlers that render WordprocessingML parts as marked-up plain
// text, and the reader of relationships parts. Private to the converter and
// its tests. Elements and attributes are matched by namespace and local
// name, so any prefix works, and the transitional and strict namespaces alike.

#include "docx-plain/convertor.h"

#include <xercesc/sax2/DefaultHandler.hpp>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace docx {

// The elements and attributes the rendering looks at.
enum class Tag {
    other,
    alternateContent,
    tbl,
    tr,
    tc,
    pict,
    drawing,
    p,
    numPr,
    footnoteReference,
    endnoteReference,
    commentRangeStart,
    commentRangeEnd,
    hyperlink,
    del,
    moveFrom,
    fldChar,
    fldSimple,
    instrText,
    br,
    pPrChange,
    body,
    hdr,
    ftr,
    footnote,
    endnote,
    comment,
};

class PlainHandler : public xercesc::DefaultHandler {
public:
    PlainHandler(const RelationMap& relations, std::string& out);

    void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
    void characters(const XMLCh* chars, XMLSize_t length) override;
    void endDocument() override { flushText(); }
    // Fatal errors are left to the parser's error count.
    void fatalError(const xercesc::SAXParseException&) override {}

    // The text centred in an 80-byte line of '=', with two spaces on each
    // side; a text longer than 76 bytes gets no '='.
    static std::string line(const std::string& text);

    // The element's tag, and whether it is a WordprocessingML element.
    static Tag classify(const XMLCh* uri, const XMLCh* localname, bool& wordprocessing);
    // A WordprocessingML attribute; null when absent.
    static const XMLCh* wordAttribute(const xercesc::Attributes& attributes, const char16_t* localname);
    // UTF-8 form of a library string.
    static std::string toUtf8(const XMLCh* text, std::size_t length);
    static std::string toUtf8(const XMLCh* text);

protected:
    void start(Tag tag, bool wordprocessing, const xercesc::Attributes& attributes);
    void end(Tag tag);
    // Writes the text gathered since the last element event. The parser
    // splits a text node at entity references, so a text is trimmed only as
    // a whole.
    void flushText();

    std::string& out_;

private:
    // One open field: a plain field, a page-number field whose result is
    // hidden and replaced by its name, or a simple field.
    enum class Field { complex, page, simple };

    enum class Pending { none, text, instruction };

    void writeMarkerLine(const std::string& text);
    void unsuppress();

    const RelationMap& relations_;
    std::vector<bool> preserveStack_;
    bool currentIsWordprocessing_ = false; // the element most recently started
    std::deque<int> alternateStack_;       // depth below each open alternate-content element
    bool firstChoicePending_ = false;
    int choiceSuppressions_ = 0;
    int tableDepth_ = 0;
    std::vector<Field> fields_;
    bool inInstruction_ = false;
    bool firstRow_ = false;
    bool firstCell_ = false;
    bool inParagraph_ = false;
    int suppress_ = 0;
    Pending pending_ = Pending::none;
    bool pendingPreserve_ = false;
    std::string pendingText_;
};

// The main document, a header or a footer: only what lies in the body, the
// header or the footer is rendered.
class PlainDocumentHandler : public PlainHandler {
public:
    using PlainHandler::PlainHandler;

    void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
    void characters(const XMLCh* chars, XMLSize_t length) override;

private:
    bool inside_ = false;
};

// Footnotes, endnotes and comments: each note with an id of 1 or more, and
// each comment, starts on a new line with its mark.
class PlainUnderLineNotesHandler : public PlainHandler {
public:
    using PlainHandler::PlainHandler;

    void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname) override;
    void characters(const XMLCh* chars, XMLSize_t length) override;

private:
    bool inside_ = false;
};

// Reads the Relationship elements of a relationships part.
class RelationshipsHandler : public xercesc::DefaultHandler {
public:
    explicit RelationshipsHandler(RelationMap& relations) : relations_(relations) {}

    void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                      const xercesc::Attributes& attributes) override;
    void fatalError(const xercesc::SAXParseException&) override {}

private:
    RelationMap& relations_;
};

} // namespace docx

#endif
