#ifndef DOVETEL_CORE_XML_TESTS_XML_TEST_SUPPORT_H
#define DOVETEL_CORE_XML_TESTS_XML_TEST_SUPPORT_H

// Shared by the XML layer's tests: libxml2 start-up, parsing shortcuts and
// a capture of the log records written meanwhile.

#include "core/error/qverror.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_node.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace xmltest {

// Starts libxml2 and the logger once per test program.
void startUp();

// Parses text that the test knows to be well-formed.
xml::XmlDocSPtr parse(const std::string& text);

xmlNode* root(const xml::XmlDocSPtr& doc);

// Compact markup of a node.
std::string markup(xmlNode* node);

// The messages of the current error report, newest first.
std::string errorMessages();

// Collects the records that reach the standard log stream (Info and up)
// while it lives; records() gives their texts.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The texts of the Warning records, in order.
    std::vector<std::string> warnings();

private:
    std::ostringstream stream;
    std::streambuf* saved;
};

} // namespace xmltest

#endif
