// The comment, notes slide and singleton master directories.

#include "pptx/directory/comment_directory.h"
#include "pptx/directory/handout_master_directory.h"
#include "pptx/directory/notes_master_directory.h"
#include "pptx/directory/notes_slide_directory.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "open_xml/object/relationship.h"
#include "orvek/descriptor/descriptor.h"
#include "pptx/configuration/pptx_document_context.h"
#include "pptx/part/comment_part.h"
#include "pptx/part/handout_master_part.h"
#include "pptx/part/notes_master_part.h"
#include "pptx/part/notes_slide_part.h"
#include "pptx/part/slide_part.h"

namespace pptx {

// The constructors below copy these descriptors. The language does not fix the order of static
// initialization between source files, so a directory built during another file's initialization
// could copy pointers that are still null.
const ooxml::PartPathSPtr CommentDirectory::directory = ooxml::PartPathFactory::create("/ppt/comments/");
const orvek::DescriptorSPtr CommentDirectory::desc::complex = orvek::DescriptorFactory::create("comment complex");
const orvek::DescriptorSPtr CommentDirectory::desc::set = orvek::DescriptorFactory::create("comment set");

const ooxml::PartPathSPtr NotesSlideDirectory::directory = ooxml::PartPathFactory::create("/ppt/notesSlides/");
const orvek::DescriptorSPtr NotesSlideDirectory::desc::complex =
    orvek::DescriptorFactory::create("notesSlide complex");
const orvek::DescriptorSPtr NotesSlideDirectory::desc::set = orvek::DescriptorFactory::create("notesSlide set");

// The singleton masters bring an item descriptor of their own, where comments and notes slides use
// the one of their part class.
const orvek::DescriptorSPtr NotesMasterDirectory::desc::item = orvek::DescriptorFactory::create("notesMaster item");
const orvek::DescriptorSPtr NotesMasterDirectory::desc::complex =
    orvek::DescriptorFactory::create("notesMaster complex");
const orvek::DescriptorSPtr NotesMasterDirectory::desc::set = orvek::DescriptorFactory::create("notesMaster set");

const orvek::DescriptorSPtr HandoutMasterDirectory::desc::item =
    orvek::DescriptorFactory::create("handoutMaster item");
const orvek::DescriptorSPtr HandoutMasterDirectory::desc::complex =
    orvek::DescriptorFactory::create("handoutMaster complex");
const orvek::DescriptorSPtr HandoutMasterDirectory::desc::set = orvek::DescriptorFactory::create("handoutMaster set");

// With no name pattern given, an entry is named after its own path with the filename's index
// replaced: at offset 0 the third merged comment file gets number 3.
CommentDirectory::CommentDirectory()
    : NumberedDirectory("/ppt/comments/", CollectionType::set(), desc::complex, CommentPart::desc::comment, desc::set,
                        &MergeOptions::commentFilesIdOffset) {}

// A set is enough for notes slides, because their tie to a slide is rebuilt from the context on
// save and does not rest on their order.
NotesSlideDirectory::NotesSlideDirectory()
    : NumberedDirectory("/ppt/notesSlides/", CollectionType::set(), desc::complex,
                        NotesSlidePart::desc::notesSlide, desc::set, &MergeOptions::notesSlideFilesIdOffset) {}

// A missing root is not an error at this point: it goes on as a null node, and whatever the
// preprocessing returns for it becomes the result.
qv::ECode NotesSlideDirectory::loadXmlPartEntryPreprocess(const ooxml::PartSPtr&, const ooxml::PartMap&,
                                                          xml::XmlElementSPtr root) {
    QV_TRY(NotesSlidePart::preprocessContent(root ? root->node() : nullptr));
    return qv::ok;
}

// The link back to the slide is dropped on load because slides are renumbered in merged order, so
// the path read from the input may name another slide in the result. The save hook below puts the
// link back.
qv::ECode NotesSlideDirectory::loadXmlRelEntryPreprocess(std::vector<ooxml::RelationshipSPtr>& relationships) {
    dropRelationships(relationships, SlidePart::theRelationshipType);
    return qv::ok;
}

// Restores the link from a notes slide to its slide. It depends on the slides having been saved
// first, since their save hook fills the map that is read here.
qv::ECode NotesSlideDirectory::saveXmlPartRelEntryPostprocess(const ooxml::PartPathSPtr& outputPath,
                                                              std::vector<ooxml::RelationshipSPtr>& relationships,
                                                              ooxml::OoxmlDocumentContextSPtr context,
                                                              xml::XmlElementSPtr) {
    const PptxDocumentContext* presentation = presentationContext(context);
    if (!presentation)
        return qv::ok;
    const auto slide = presentation->notesSlideToSlide().find(outputPath);
    // A notes slide that no slide has recorded is written without a back link, and that counts as
    // success.
    if (slide == presentation->notesSlideToSlide().end())
        return qv::ok;
    // Both paths are output paths: if the slide written as slide4.xml recorded notesSlide2.xml,
    // then notesSlide2.xml gets a link to slide4.xml here.
    QV_TRY(ooxml::RelationshipPartMixin::addImplicitRelationship(slide->second, SlidePart::theRelationshipType,
                                                                 relationships));
    return qv::ok;
}

NotesMasterDirectory::NotesMasterDirectory()
    : NumberedDirectory("/ppt/notesMasters/", CollectionType::singleton(), desc::complex, desc::item, desc::set,
                        nullptr, "/ppt/notesMasters/notesMaster1.xml") {}

qv::ECode NotesMasterDirectory::loadXmlPartEntryPreprocess(const ooxml::PartSPtr&, const ooxml::PartMap&,
                                                           xml::XmlElementSPtr root) {
    QV_TRY(NotesMasterPart::preprocessContent(root ? root->node() : nullptr));
    return qv::ok;
}

// The fixed name works as for the notes master: no offset is read and the index is ignored.
HandoutMasterDirectory::HandoutMasterDirectory()
    : NumberedDirectory("/ppt/handoutMasters/", CollectionType::singleton(), desc::complex, desc::item, desc::set,
                        nullptr, "/ppt/handoutMasters/handoutMaster1.xml") {}

qv::ECode HandoutMasterDirectory::loadXmlPartEntryPreprocess(const ooxml::PartSPtr&, const ooxml::PartMap&,
                                                             xml::XmlElementSPtr root) {
    QV_TRY(HandoutMasterPart::preprocessContent(root ? root->node() : nullptr));
    return qv::ok;
}

} // namespace pptx
