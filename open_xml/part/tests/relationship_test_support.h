#ifndef DOVETEL_OPEN_XML_PART_TESTS_RELATIONSHIP_TEST_SUPPORT_H
#define DOVETEL_OPEN_XML_PART_TESTS_RELATIONSHIP_TEST_SUPPORT_H

// Shared by the tests of relationships and part directories: package
// options for one test, parts holding given bytes, documents of the three
// inputs and relationships part texts.

#include "open_xml/configuration/ooxml_document_context.h"
#include "open_xml/object/relationship.h"
#include "open_xml/part/part.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/document/document.h"

#include <string>
#include <vector>

namespace ooxmltest {

// The package options parsed from command-line arguments (such as
// "--ooxml.debug.relationshipIdOffset=10"); the defaults for the rest.
ooxml::MergeOptions packageOptions(const std::vector<std::string>& arguments);
// A document context with those options.
ooxml::OoxmlDocumentContextSPtr packageContext(const std::vector<std::string>& arguments = {});

// A part of that path and content type whose bytes are the text.
ooxml::PartSPtr makePart(const std::string& path, const std::string& contentType, const std::string& bytes,
                         const orvek::ObjectPartial::ESourceId& source = orvek::ObjectPartial::ESourceId::base());

// A document of that input with the descriptor manager the inputs share.
orvek::DocumentSPtr makeDocument(const orvek::ObjectPartial::ESourceId& source,
                                 const orvek::DescriptorManagerSPtr& manager);

// A relationships part holding the elements.
std::string relationshipsXml(const std::string& elements);
// One Relationship element; a TargetMode only when mode is not empty.
std::string relationshipXml(const std::string& id, const std::string& type, const std::string& target,
                            const std::string& mode = std::string());

// "id type target mode" of each relationship, one per line.
std::string describe(const std::vector<ooxml::RelationshipSPtr>& relationships);

extern const char theImageType[];     // the image relationship type
extern const char theHyperlinkType[]; // the hyperlink relationship type
extern const char theChartType[];     // the chart relationship type

} // namespace ooxmltest

#endif
