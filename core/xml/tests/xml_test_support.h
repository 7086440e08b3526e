#ifndef DOVETEL_CORE_XML_TESTS_XML_TEST_SUPPORT_H
#define DOVETEL_CORE_XML_TESTS_XML_TEST_SUPPORT_H

// Shared by the XML layer's tests: libxml2 start-up and parsing shortcuts.

#include "core/error/qverror.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_node.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace xmltest

#endif
