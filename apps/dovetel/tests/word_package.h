#ifndef DOVETEL_APPS_DOVETEL_TESTS_WORD_PACKAGE_H
#define DOVETEL_APPS_DOVETEL_TESTS_WORD_PACKAGE_H

// Word-processing packages for the command-line tests: a main document and
// app properties naming an application, so that inputs with equal main
// documents still differ as files.

#include "open_xml/document/tests/test_package.h"

#include <string>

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

#endif
