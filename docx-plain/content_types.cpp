/*
 * Fills two lookup tables from the content types part of a package and answers from them which
 * type a part has. The handler turns parser events into table entries, with extensions and part
 * names lower-cased on the way in and again on lookup. The table has to be filled before it is
 * asked, as a missing entry gives an empty type.
 */
#include "docx-plain/content_types.h"

#include "docx-plain/plain_handler.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/trim.hpp>

#include <xercesc/sax2/Attributes.hpp>

namespace docx {

namespace {

const char16_t* const theContentTypesNamespace = u"http://schemas.openxmlformats.org/package/2006/content-types";

// Compared with the output of bareType, so entries must be in lower case and without parameters.
const char* const theWordprocessingMainTypes[] = {
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
    "application/vnd.ms-word.document.macroenabled.main+xml",
    "application/vnd.ms-word.template.macroenabledtemplate.main+xml",
};

// A type without parameters, trimmed and in lower case.
std::string bareType(const std::string& type) {
    // Without a semicolon find gives npos and the whole text is kept; "Text/XML; charset=utf-8"
    // becomes "text/xml".
    std::string bare = type.substr(0, type.find(';'));
    boost::algorithm::trim(bare);
    boost::algorithm::to_lower(bare);
    return bare;
}

bool equals(const XMLCh* value, const char16_t* expected) {
    return value && std::u16string(value) == expected;
}

} // namespace

void ContentTypes::addDefault(const std::string& extension, const std::string& type) {
    defaults_[boost::algorithm::to_lower_copy(extension)] = type;
}

void ContentTypes::addOverride(const std::string& part, const std::string& type) {
    // A repeated part name replaces the earlier type. The leading slash stays in the key, so
    // lookups must spell it too.
    overrides_[boost::algorithm::to_lower_copy(part)] = type;
}

std::string ContentTypes::of(const std::string& part) const {
    const std::string name = boost::algorithm::to_lower_copy(part);
    const auto override = overrides_.find(name);
    if (override != overrides_.end())
        return override->second;
    const std::string::size_type dot = name.rfind('.');
    // A dot counts only in the last segment: "/word/document.xml" gives "xml", while
    // "/a.b/document" has a slash after its dot and so no extension.
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return std::string();
    const auto byExtension = defaults_.find(name.substr(dot + 1));
    return byExtension == defaults_.end() ? std::string() : byExtension->second;
}

bool ContentTypes::isWordprocessingMain(const std::string& type) {
    const std::string bare = bareType(type);
    for (const char* main : theWordprocessingMainTypes)
        if (bare == main)
            return true;
    return false;
}

bool ContentTypes::isUnspecific(const std::string& type) {
    const std::string bare = bareType(type);
    return bare.empty() || bare == "application/xml" || bare == "text/xml";
}

void ContentTypesHandler::startElement(const XMLCh* uri, const XMLCh* localname, const XMLCh*,
                                       const xercesc::Attributes& attributes) {
    // Elements in no namespace are accepted as well; only those of a different namespace are
    // skipped.
    if (!equals(uri, theContentTypesNamespace) && uri && *uri)
        return;
    const XMLCh* type = attributes.getValue(u"ContentType");
    if (!type)
        return;
    if (equals(localname, u"Default")) {
        if (const XMLCh* extension = attributes.getValue(u"Extension"))
            types_.addDefault(PlainHandler::toUtf8(extension), PlainHandler::toUtf8(type));
    } else if (equals(localname, u"Override")) {
        if (const XMLCh* part = attributes.getValue(u"PartName"))
            types_.addOverride(PlainHandler::toUtf8(part), PlainHandler::toUtf8(type));
    }
}

} // namespace docx
