#ifndef DOVETEL_DOCX_PLAIN_TESTS_PACKAGE_FIXTURE_H
#define DOVETEL_DOCX_PLAIN_TESTS_PACKAGE_FIXTURE_H

#include "docx-plain/sax_library.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace docx {
namespace test {

// Keeps the SAX parser library up for the whole test program.
class SaxEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(qv::ok, library_.initialize()); }

private:
    SaxLibrary library_;
};

const char* const theWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char* const theRelationshipNamespace = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A main document part holding body inside its body element.
inline std::string document(const std::string& body, const std::string& prefix = "w",
                            const std::string& wordNamespace = theWordNamespace) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<" + prefix +
                      ":document xmlns:" + prefix + "=\"" + wordNamespace + "\" xmlns:r=\"" +
                      theRelationshipNamespace +
                      "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">";
    xml += "<" + prefix + ":body>" + body + "</" + prefix + ":body></" + prefix + ":document>";
    return xml;
}

// A paragraph of one run of text.
inline std::string paragraph(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

const std::string P = "\xC2\xB6";

// A relationships part of (id, type ending, target) triples; the type is
// the transitional relationship namespace followed by the ending. A target
// beginning with "!" is external (the "!" removed).
std::string relationships(const std::vector<std::vector<std::string> >& triples);

// A part of one of the note kinds ("footnotes", "endnotes", "comments") or a
// header or footer ("hdr", "ftr") holding the given content.
std::string partXml(const std::string& root, const std::string& content);

// Entry name and bytes.
typedef std::vector<std::pair<std::string, std::string> > Parts;

// Writes a word-processing package holding the parts; the content types,
// the package relationships and the main document's relationships are
// added unless given (an empty text leaves a part out). False on failure.
bool writePackage(const std::string& path, const Parts& parts);

} // namespace test
} // namespace docx

#endif
