#ifndef DOVETEL_DOCX_PLAIN_CONTENT_TYPES_H
#define DOVETEL_DOCX_PLAIN_CONTENT_TYPES_H

// The content types part of a package ("/[Content_Types].xml"): the
// content type of a part by its name, or by its extension. Private to the
// converter and its tests.

#include <xercesc/sax2/DefaultHandler.hpp>

#include <map>
#include <string>

namespace docx {

class ContentTypes {
public:
    // Names and extensions compare without regard to ASCII case.
    void addDefault(const std::string& extension, const std::string& type);
    void addOverride(const std::string& part, const std::string& type);

    // The type of a part: its override, else the default of its extension;
    // empty when the package names neither.
    std::string of(const std::string& part) const;

    // Whether the type is that of a word-processing main document (a
    // document or a template, with or without macros).
    static bool isWordprocessingMain(const std::string& type);
    // Whether the type says nothing of the part's kind (none, or plain XML).
    static bool isUnspecific(const std::string& type);

private:
    std::map<std::string, std::string> defaults_;
    std::map<std::string, std::string> overrides_;
};

// Reads the Default and Override elements of a content types part.
class ContentTypesHandler : public xercesc::DefaultHandler {
public:
    explicit ContentTypesHandler(ContentTypes& types) : types_(types) {}

    void startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh* qname,
                      const xercesc::Attributes& attributes) override;
    // Fatal errors are left to the parser's error count.
    void fatalError(const xercesc::SAXParseException&) override {}

private:
    ContentTypes& types_;
};

} // namespace docx

#endif
