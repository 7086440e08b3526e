#ifndef DOVETEL_DOCX_PART_TESTS_DOCX_PART_TEST_SUPPORT_H
#define DOVETEL_DOCX_PART_TESTS_DOCX_PART_TEST_SUPPORT_H

// Shared by the content mixin tests: documents made from body markup in
// the word-processing and math namespaces, and the markup of their parts.

#include "core/xml/tests/xml_test_support.h"

#include <string>

namespace docxtest {

extern const char* const theWordNamespace;
extern const char* const theMathNamespace;

// A w:body holding the markup, with "w" and "m" declared on it.
struct Body {
    explicit Body(const std::string& markup);
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    xmlNs* w = nullptr;
    // The markup of the root's children.
    std::string inner() const;
    // The first element with that local name in document order, or null.
    xmlNode* find(const char* name) const;
};

// The messages of the current report; the report is cleared.
std::string takeMessages();

} // namespace docxtest

#endif
