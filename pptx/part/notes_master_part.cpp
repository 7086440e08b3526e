/*
 * Defines the content type and the "p" namespace name that identify notes masters.
 */
#include "pptx/part/notes_master_part.h"

namespace pptx {

const ooxml::ContentTypeSPtr NotesMasterPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.notesMaster+xml");
const xml::NamespaceName NotesMasterPart::xns::p{"p"};

} // namespace pptx
