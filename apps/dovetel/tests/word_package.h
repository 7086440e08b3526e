#ifndef DOVETEL_APPS_DOVETEL_TESTS_WORD_PACKAGE_H
#define DOVETEL_APPS_DOVETEL_TESTS_WORD_PACKAGE_H

// Word-processing packages for the command-line tests: a main document and
// app properties naming an application, so that inputs with equal main
// documents still differ as files; and small stories for word-by-word
// merges: a body of the given blocks ending with section properties that
// refer to one header, the header, and core properties naming the author
// and the time of saving.

#include "open_xml/document/tests/test_package.h"

#include <regex>
#include <string>
#include <vector>

namespace dovetel_test {

const std::string theWordTypes = "application/vnd.openxmlformats-officedocument.wordprocessingml.";

inline packagetest::Package wordPackage(const std::string& document, const std::string& application) {
    packagetest::Package package;
    package.xml("/word/document.xml", document, theWordTypes + "document.main+xml")
        .rel("/", {"rId1", "officeDocument", "word/document.xml"})
        .xml("/docProps/app.xml",
             "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
             "<Application>" +
                 application + "</Application></Properties>",
             "application/vnd.openxmlformats-officedocument.extended-properties+xml")
        .rel("/", {"rId2", "http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties",
                   "docProps/app.xml"});
    return package;
}

} // namespace dovetel_test

namespace wordtest {

using dovetel_test::theWordTypes;
const char theW[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char theR[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A run of text, with the run properties given.
inline std::string textRun(const std::string& text, const std::string& rPr = "") {
    return "<w:r>" + (rPr.empty() ? "" : "<w:rPr>" + rPr + "</w:rPr>") + "<w:t xml:space=\"preserve\">" + text +
           "</w:t></w:r>";
}
inline std::string paragraph(const std::string& runs) { return "<w:p>" + runs + "</w:p>"; }
inline std::string p(const std::string& text) { return paragraph(textRun(text)); }
// A HYPERLINK field around the display text.
inline std::string hyperlink(const std::string& target, const std::string& text) {
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\"> HYPERLINK \"" +
           target + "\" </w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r>" + textRun(text) +
           "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

struct Story {
    std::vector<std::string> blocks;
    std::vector<std::string> header;
};

inline packagetest::Package wordPackage(const Story& story, const std::string& modified, const std::string& author) {
    std::string body, header;
    for (const std::string& block : story.blocks)
        body += block;
    for (const std::string& block : story.header)
        header += block;
    packagetest::Package package;
    package
        .xml("/word/document.xml",
             std::string("<w:document xmlns:w=\"") + theW + "\" xmlns:r=\"" + theR + "\"><w:body>" + body +
                 "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rIdHeader\"/>"
                 "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
                 "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr></w:body></w:document>",
             theWordTypes + "document.main+xml")
        .xml("/word/header1.xml", std::string("<w:hdr xmlns:w=\"") + theW + "\">" + header + "</w:hdr>",
             theWordTypes + "header+xml")
        .rel("/", {"rId1", "officeDocument", "word/document.xml"})
        .rel("/word/document.xml", {"rIdHeader", "header", "header1.xml"})
        .core(modified, author);
    return package;
}

// The texts of the paragraphs of a part, each ended by "|".
inline std::string paragraphTexts(const std::string& part) {
    static const std::regex piece("<w:t(?: [^>]*)?>([^<]*)</w:t>|</w:p>");
    std::string out;
    for (std::sregex_iterator it(part.begin(), part.end(), piece), end; it != end; ++it)
        out += (*it)[1].matched ? (*it)[1].str() : "|";
    return out;
}

} // namespace wordtest

#endif
