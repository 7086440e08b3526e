#include "docx-plain/convertor.h"

#include "core/error/qverror.h"
#include "core/xml/markup_check.h"
#include "core/xml/xml_doc.h"
#include "docx-plain/content_types.h"
#include "docx-plain/plain_handler.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <limits>
#include <memory>
#include <new>
#include <string>

namespace docx {

namespace {

// Entity expansions one part may make; WordprocessingML needs none beyond
// the predefined ones.
const XMLSize_t theEntityExpansionLimit = 10000;

// The deepest nesting of elements a part may have. Documents need a few
// dozen levels; the parser's namespace lookup takes time in proportion to
// the depth at every element, so a deeper part is refused early.
const int theDepthLimit = 256;

const char* const theDoctypeRefusal = "A document type declaration is not allowed in a package part";

// Passes the content events of one parse on to the handler and watches for
// what a part may not hold: a document type declaration (packages have
// none) and a nesting deeper than theDepthLimit. Once one is seen nothing
// more is passed on, and the parse stops at its next step. No exception is
// thrown from here: the test programs link a C++ runtime of their own beside
// the parser's, and an unwind through the parser's frames would abort.
class PartGuard : public xercesc::DefaultHandler {
public:
    explicit PartGuard(xercesc::ContentHandler& handler) : handler_(handler) {}

    // The reason the part is refused; empty while it is not.
    const std::string& refusal() const { return refusal_; }

    // The prolog was checked before the parse; this stays as a second guard.
    void startDTD(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {
        refuse(theDoctypeRefusal);
    }
    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const xercesc::Attributes& attributes) override {
        if (!refusal_.empty())
            return;
        if (++depth_ > theDepthLimit) {
            refuse(qv::withDetails("The elements of a package part nest too deeply",
                                   {{"limit", std::to_string(theDepthLimit)}}));
            return;
        }
        handler_.startElement(uri, localname, qname, attributes);
    }
    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override {
        --depth_;
        if (refusal_.empty())
            handler_.endElement(uri, localname, qname);
    }
    void characters(const XMLCh* const chars, const XMLSize_t length) override {
        if (refusal_.empty())
            handler_.characters(chars, length);
    }
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override {
        if (refusal_.empty())
            handler_.ignorableWhitespace(chars, length);
    }
    void processingInstruction(const XMLCh* const target, const XMLCh* const data) override {
        if (refusal_.empty())
            handler_.processingInstruction(target, data);
    }
    void setDocumentLocator(const xercesc::Locator* const locator) override { handler_.setDocumentLocator(locator); }
    void startDocument() override { handler_.startDocument(); }
    void endDocument() override {
        if (refusal_.empty())
            handler_.endDocument();
    }
    void startPrefixMapping(const XMLCh* const prefix, const XMLCh* const uri) override {
        if (refusal_.empty())
            handler_.startPrefixMapping(prefix, uri);
    }
    void endPrefixMapping(const XMLCh* const prefix) override {
        if (refusal_.empty())
            handler_.endPrefixMapping(prefix);
    }
    void skippedEntity(const XMLCh* const name) override {
        if (refusal_.empty())
            handler_.skippedEntity(name);
    }

private:
    void refuse(const std::string& reason) {
        if (refusal_.empty())
            refusal_ = reason;
    }

    xercesc::ContentHandler& handler_;
    std::string refusal_;
    int depth_ = 0;
};

// Resolves every external entity and subset to nothing, so a document that
// points at a file or a URL is parsed without reading it.
class EmptyEntityResolver : public xercesc::EntityResolver {
public:
    xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
        static const XMLByte nothing[1] = {0};
        return new xercesc::MemBufInputSource(nothing, 0, systemId ? systemId : u"", false);
    }
};

// Whether the prolog of a UTF-8 text holds a document type declaration
// that declares something: an internal subset or an external one. It can
// come only after the XML declaration, comments, processing instructions
// and white space, before the first element. A bare declaration of the
// root's name declares nothing and is left to the parser.
bool hasDoctype(const std::string& text) {
    std::size_t at = 0;
    while ((at = text.find('<', at)) != std::string::npos) {
        if (text.compare(at, 9, "<!DOCTYPE") == 0) {
            const std::size_t close = text.find('>', at);
            const std::string head = text.substr(at, close == std::string::npos ? close : close - at);
            return head.find('[') != std::string::npos || head.find("SYSTEM") != std::string::npos ||
                   head.find("PUBLIC") != std::string::npos || close == std::string::npos;
        }
        const char* end = text.compare(at, 4, "<!--") == 0 ? "-->" : text.compare(at, 2, "<?") == 0 ? "?>" : nullptr;
        if (!end)
            return false;
        at = text.find(end, at + 2);
        if (at == std::string::npos)
            return false;
    }
    return false;
}

// Why a part is refused before the parser reads it, or an empty text; utf8
// then points at its text in UTF-8, in xml or in converted. The parser's
// work with an element's attributes and its memory for one attribute value
// grow with their size, so both are bounded as for a merge.
std::string refusalBeforeParse(const std::string& xml, std::string& converted, const std::string*& utf8) {
    std::string reason = xml::MarkupCheck::toUtf8(xml, converted, utf8);
    std::size_t elements = 0;
    const xml::MarkupLimits limits{std::numeric_limits<std::size_t>::max(), xml::XmlDoc::theAttributeLimit,
                                   xml::XmlDoc::theValueLimit};
    if (reason.empty() && hasDoctype(*utf8))
        return theDoctypeRefusal;
    if (reason.empty())
        reason = xml::MarkupCheck::overLimit(*utf8, limits, elements);
    return reason.empty() ? reason : "A package part is refused: " + reason;
}

// One parse of a part held in memory, read as UTF-8. No grammar, schema or
// external subset is loaded, no entity is fetched, and entity expansion is
// bounded; a part in another encoding, past a limit of its markup, with a
// document type declaration or nested too deeply is refused with
// qv::invalidDataFormat.
qv::ECode parse(xercesc::DefaultHandler& handler, const std::string& xml) {
    std::string converted;
    const std::string* utf8 = nullptr;
    const std::string refusal = refusalBeforeParse(xml, converted, utf8);
    if (!refusal.empty())
        return QV_FAIL(qv::invalidDataFormat, refusal.c_str());
    PartGuard guard(handler);
    try {
        std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
        reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
        reader->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, false);
        reader->setFeature(xercesc::XMLUni::fgXercesSchema, false);
        reader->setFeature(xercesc::XMLUni::fgXercesLoadSchema, false);
        reader->setFeature(xercesc::XMLUni::fgXercesLoadExternalDTD, false);
        reader->setFeature(xercesc::XMLUni::fgXercesDisableDefaultEntityResolution, true);
        EmptyEntityResolver resolver;
        reader->setEntityResolver(&resolver);
        xercesc::SecurityManager security;
        security.setEntityExpansionLimit(theEntityExpansionLimit);
        reader->setProperty(xercesc::XMLUni::fgXercesSecurityManager, &security);
        reader->setContentHandler(&guard);
        reader->setLexicalHandler(&guard);
        reader->setErrorHandler(&handler);

        // Step by step, so that a refused part stops at once.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(utf8->data()), utf8->size(), u"xml",
                                          false);
        source.setEncoding(u"UTF-8");
        xercesc::XMLPScanToken token;
        bool more = reader->parseFirst(source, token);
        while (more && guard.refusal().empty())
            more = reader->parseNext(token);
        if (!guard.refusal().empty()) {
            reader->parseReset(token);
            return QV_FAIL(qv::invalidDataFormat, guard.refusal().c_str());
        }
        if (reader->getErrorCount() > 0)
            return QV_FAIL(qv::unexpected, nullptr);
    } catch (const xercesc::OutOfMemoryException&) {
        return QV_FAIL(qv::allocationFailed, nullptr);
    } catch (const std::bad_alloc&) {
        return QV_FAIL(qv::allocationFailed, nullptr);
    } catch (const xercesc::XMLException&) {
        return QV_FAIL(qv::deserializationFailed, nullptr);
    } catch (const xercesc::SAXException&) {
        if (!guard.refusal().empty())
            return QV_FAIL(qv::invalidDataFormat, guard.refusal().c_str());
        return QV_FAIL(qv::deserializationFailed, nullptr);
    }
    return qv::ok;
}

} // namespace

qv::ECode Convertor::loadRelationships(const std::string& xml, RelationMap& relations) {
    RelationshipsHandler handler(relations);
    QV_TRY(parse(handler, xml));
    return qv::ok;
}

qv::ECode Convertor::loadContentTypes(const std::string& xml, ContentTypes& types) {
    ContentTypesHandler handler(types);
    QV_TRY(parse(handler, xml));
    return qv::ok;
}

qv::ECode Convertor::convertDocumentXml(const std::string& xml, const RelationMap& relations, std::string& text) {
    PlainDocumentHandler handler(relations, text);
    QV_TRY(parse(handler, xml));
    return qv::ok;
}

qv::ECode Convertor::convertUnderLineNotesXml(const std::string& xml, const RelationMap& relations,
                                              std::string& text) {
    PlainUnderLineNotesHandler handler(relations, text);
    QV_TRY(parse(handler, xml));
    return qv::ok;
}

} // namespace docx
