#include "pptx/part/slide_part.h"

#include "orvek/descriptor/descriptor.h"

namespace pptx {

const orvek::DescriptorSPtr SlidePart::desc::slide = orvek::DescriptorFactory::create("slide");
const ooxml::ContentTypeSPtr SlidePart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
const ooxml::RelationshipTypeSPtr SlidePart::theRelationshipType = ooxml::RelationshipTypeFactory::create(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide");
const ooxml::PartPathSPtr SlidePart::thePathPattern = ooxml::PartPathFactory::create("/ppt/slides/slide0.xml");

} // namespace pptx
