#ifndef DOVETEL_OPEN_XML_PART_TESTS_PART_TEST_SUPPORT_H
#define DOVETEL_OPEN_XML_PART_TESTS_PART_TEST_SUPPORT_H

// Shared by the part tests: the program's start-up (namespace table,
// defaults table, options, memory manager), a document to hang handlers on,
// and parsing shortcuts.

#include "core/xml/xml_doc.h"
#include "open_xml/part/part_base.h"
#include "orvek/document/document.h"
#include "orvek/system/tests/engine_environment.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace ooxmltest {

// A document that only carries part handlers.
class TestDocument : public orvek::Document {
public:
    qv::ECode getObject(orvek::ObjectSPtr& result) override;
    qv::ECode getMetadata(orvek::ObjectSPtr& result) override;
    qv::ECode createOutputDocument(const orvek::ObjectSPtr& merged, orvek::OutputDocumentSPtr& result) override;
};

orvek::DocumentSPtr makeDocument();

// A handler of a given name, content type and output root.
class TestPart : public ooxml::PartBase {
public:
    TestPart(const std::string& path, const std::string& contentType, const xml::NamespaceName& prefix,
             const xml::NamespaceHref& href, const xml::ElementName& root);
    ooxml::PartPathSPtr path() const override { return path_; }
    ooxml::ContentTypeSPtr contentType() const override { return contentType_; }

private:
    ooxml::PartPathSPtr path_;
    ooxml::ContentTypeSPtr contentType_;
};

// Parses text the test knows to be well-formed, without preparing it.
xml::XmlDocSPtr parse(const std::string& text);
// The document's text as it is written into packages.
std::string text(const xml::XmlDocSPtr& doc);
// The messages of the current report, newest first; the report is cleared.
std::string takeMessages();

} // namespace ooxmltest

#endif
