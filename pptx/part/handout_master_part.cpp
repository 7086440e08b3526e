/*
 * Defines the content type and the "p" namespace name by which handout masters are recognized and
 * read.
 */
#include "pptx/part/handout_master_part.h"

namespace pptx {

const ooxml::ContentTypeSPtr HandoutMasterPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.handoutMaster+xml");
const xml::NamespaceName HandoutMasterPart::xns::p{"p"};

} // namespace pptx
