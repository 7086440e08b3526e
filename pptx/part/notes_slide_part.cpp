/*
 * Defines the descriptor of the part inside a notes slide entry, together with the content type of
 * notes slides and the relationship type that leads from a slide to its notes.
 */
#include "pptx/part/notes_slide_part.h"

#include "orvek/descriptor/descriptor.h"

namespace pptx {

const orvek::DescriptorSPtr NotesSlidePart::desc::notesSlide = orvek::DescriptorFactory::create("notesSlide");
const ooxml::ContentTypeSPtr NotesSlidePart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.notesSlide+xml");
const ooxml::RelationshipTypeSPtr NotesSlidePart::theRelationshipType = ooxml::RelationshipTypeFactory::create(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/notesSlide");

} // namespace pptx
