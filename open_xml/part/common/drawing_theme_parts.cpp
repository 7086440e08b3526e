/*
 * Defines the constants of three part classes and the constructors of two. The drawing and theme
 * constructors forward the caller's document, path and relationships to WholeXmlPart and add their
 * own descriptor, root prefix and root element name. Those are static objects, so neither part may
 * be constructed before this file's statics are initialised.
 */
#include "open_xml/part/common/drawing_part.h"
#include "open_xml/part/common/embeddings_part.h"
#include "open_xml/part/common/theme_part.h"

#include "orvek/descriptor/descriptor.h"

namespace ooxml {

namespace {
// Must stay above the relationship types built from it, because statics in one file are
// initialised from top to bottom. The trailing slash matters: appending "theme" has to end in
// "relationships/theme".
const std::string theRelationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
} // namespace

const ContentTypeSPtr DrawingPart::theContentType =
    ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.drawingml.chartshapes+xml");
// Default-constructed and therefore null, so check it before dereferencing.
const RelationshipTypeSPtr DrawingPart::theRelationshipType;
const orvek::DescriptorSPtr DrawingPart::desc::drawing = orvek::DescriptorFactory::create("drawing");
const xml::NamespaceName DrawingPart::xns::c{"c"};
const xml::ElementName DrawingPart::xelem::drawing{"drawing"};
const xml::NamespaceHref DrawingPart::xuri::c{"http://schemas.openxmlformats.org/drawingml/2006/chart"};

DrawingPart::DrawingPart(const orvek::DocumentSPtr& document, const PartPathSPtr& path,
                         const RelationshipPartSPtr& relationships)
    : WholeXmlPart(document, path, relationships, desc::drawing, xns::c, xelem::drawing) {}

const ContentTypeSPtr ThemePart::theContentType =
    ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.theme+xml");
const RelationshipTypeSPtr ThemePart::theRelationshipType = RelationshipTypeFactory::create(theRelationships + "theme");
const orvek::DescriptorSPtr ThemePart::desc::theme = orvek::DescriptorFactory::create("theme");
const xml::NamespaceName ThemePart::xns::a{"a"};
const xml::ElementName ThemePart::xelem::theme{"theme"};
const xml::NamespaceHref ThemePart::xuri::a{"http://schemas.openxmlformats.org/drawingml/2006/main"};

ThemePart::ThemePart(const orvek::DocumentSPtr& document, const PartPathSPtr& path,
                     const RelationshipPartSPtr& relationships)
    : WholeXmlPart(document, path, relationships, desc::theme, xns::a, xelem::theme) {}

const RelationshipTypeSPtr EmbeddingsPart::theRelationshipType =
    RelationshipTypeFactory::create(theRelationships + "package");

} // namespace ooxml
