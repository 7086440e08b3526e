#include "docx-plain/convertor.h"

#include "core/error/qverror.h"
#include "docx-plain/content_types.h"
#include "docx-plain/plain_handler.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <memory>
#include <new>

namespace docx {

namespace {

// Entity expansions one part may make; WordprocessingML needs none beyond
// the predefined ones.
const XMLSize_t theEntityExpansionLimit = 10000;

// Resolves every external entity and subset to nothing, so a document that
// points at a file or a URL is parsed without reading it.
class EmptyEntityResolver : public xercesc::EntityResolver {
public:
    xercesc::InputSource* resolveEntity(const XMLCh* const, const XMLCh* const systemId) override {
        static const XMLByte nothing[1] = {0};
        return new xercesc::MemBufInputSource(nothing, 0, systemId ? systemId : u"", false);
    }
};

// One parse of a part held in memory. No grammar, schema or external
// subset is loaded, no entity is fetched, and entity expansion is bounded.
qv::ECode parse(xercesc::DefaultHandler& handler, const std::string& xml) {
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
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);

        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), u"xml", false);
        reader->parse(source);
        if (reader->getErrorCount() > 0)
            return QV_FAIL(qv::unexpected, nullptr);
    } catch (const xercesc::OutOfMemoryException&) {
        return QV_FAIL(qv::allocationFailed, nullptr);
    } catch (const std::bad_alloc&) {
        return QV_FAIL(qv::allocationFailed, nullptr);
    } catch (const xercesc::XMLException&) {
        return QV_FAIL(qv::deserializationFailed, nullptr);
    } catch (const xercesc::SAXException&) {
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
