#ifndef DOVETEL_DOCX_PART_TESTS_DOCX_PART_TEST_SUPPORT_H
#define DOVETEL_DOCX_PART_TESTS_DOCX_PART_TEST_SUPPORT_H

// Shared by the content mixin tests: documents made from body markup in
// the word-processing and math namespaces, and the markup of their parts.

#include "core/xml/tests/xml_test_support.h"

#include "docx/configuration/docx_document_context.h"

#include <string>
#include <vector>

namespace docxtest {

extern const char* const theWordNamespace;
extern const char* const theMathNamespace;

// Declarations of the prefixes "r", "wp", "v", "o", "c" and "w14", for
// Body's second argument.
extern const char* const theOtherNamespaces;

// A w:body holding the markup, with "w" and "m" and the extra declarations
// (attributes) on it.
struct Body {
    explicit Body(const std::string& markup, const std::string& declarations = "");
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    xmlNs* w = nullptr;
    // The markup of the root's children.
    std::string inner() const;
    // The first element with that local name in document order, or null.
    xmlNode* find(const char* name) const;
};

// An element with that local name.
bool named(const xmlNode* node, const char* name);

// The text of the w:t elements below the root in document order; with
// `accepted`, only those that accepting the tracked changes keeps (not in
// deletions, move sources, deleted rows or cells).
std::string textOf(xmlNode* root, bool accepted);

// The .docx files of the corpus folder "docx", sorted; false when the
// folder is absent.
bool corpusDocxFiles(std::vector<std::string>& files);

// The messages of the current report; the report is cleared.
std::string takeMessages();

// Word-processing options parsed from arguments such as
// "--docx.merge.addFieldDirtyFlag=1"; the defaults for the rest.
docx::MergeOptions docxOptions(const std::vector<std::string>& arguments);
// A document context with those options.
docx::DocxDocumentContextSPtr docxContext(const std::vector<std::string>& arguments);

} // namespace docxtest

#endif
