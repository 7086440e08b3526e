/*
 * Turns the loaded slides into the ordered sequence that is merged, and sets the links between
 * slides and notes slides when the result is written. On load, the entries are put in slide list
 * order and those with notes are swapped for copies that carry the notes entry, so the notes
 * folder must have its entries by then. On save, a slide applies the notes choice held in the
 * context and records its final notes path there, which the notes folder reads when its turn
 * comes.
 */
#include "pptx/directory/slide_directory.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/xml/xml_element.h"
#include "open_xml/object/log_text.h"
#include "open_xml/object/relationship.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/complex_blob.h"
#include "pptx/configuration/pptx_document_context.h"
#include "pptx/directory/slide_notes.h"
#include "pptx/object/pptx_metadata.h"
#include "pptx/part/notes_slide_part.h"
#include "pptx/part/slide_part.h"

#include <algorithm>
#include <unordered_map>

namespace pptx {

const ooxml::PartPathSPtr SlideDirectory::directory = ooxml::PartPathFactory::create("/ppt/slides/");
const orvek::DescriptorSPtr SlideDirectory::desc::complex = orvek::DescriptorFactory::create("slide complex");
const orvek::DescriptorSPtr SlideDirectory::desc::sequence = orvek::DescriptorFactory::create("slide sequence");

SlideDirectory::SlideDirectory(const PptxMetadataSPtr& metadata, const PptxDocumentContextSPtr& context)
    : NumberedDirectory("/ppt/slides/", CollectionType::sequence(), desc::complex, SlidePart::desc::slide,
                        desc::sequence, &MergeOptions::slideFilesIdOffset),
      metadata_(metadata), context_(context) {}

qv::ECode SlideDirectory::appendEntryCollections(const ESourceId& source, std::vector<orvek::ObjectSPtr>& collections,
                                                 ooxml::OoxmlDocumentContextSPtr context) {
    const PptxDocumentContext* presentation = presentationContext(context);
    if (!presentation)
        presentation = context_.get();
    if (!presentation)
        return QV_FAIL(qv::null, "no presentation context");
    const PptxDocumentContext::PathList& listed = presentation->slideList();
    // A differing count alone does not stop the load: with five slides in the folder and four in
    // the list, the sequence gets the four.
    if (listed.size() != entries_.size()) {
        LGR_LOG(lgr::Warning) << "there are more slides found than there are in the presentation sldIdLst";
    }

    // Entries are indexed by path because the order of the sequence comes from the slide list, not
    // from the folder. The first member of an entry is the one that tells its path.
    std::unordered_map<std::string, orvek::BlobSPtr> byPath;
    for (const orvek::BlobSPtr& entry : entries_) {
        const std::vector<orvek::BlobSPtr>& members = orvek::ComplexBlobPartial::downcast(entry)->blobs();
        ooxml::PartPathSPtr path;
        QV_TRY(pathOfEntry(members.empty() ? orvek::BlobSPtr() : members.front(), path));
        byPath[path->value()] = entry;
    }
    std::vector<orvek::BlobSPtr> ordered;
    ordered.reserve(listed.size());
    for (const ooxml::PartPathSPtr& path : listed) {
        // A null path in the list is treated like a path the folder lacks, and fails the load.
        const auto found = path ? byPath.find(path->value()) : byPath.end();
        if (found == byPath.end()) {
            const std::string message = qv::withDetails("slide listed in presentation that was not found",
                                                        {{"path", path ? ooxml::logText(path->value()) : ""}});
            return QV_FAIL(qv::unexpected, message.c_str());
        }
        const std::vector<orvek::BlobSPtr>& members = orvek::ComplexBlobPartial::downcast(found->second)->blobs();
        QV_TRY(SlidePart::checkIsSlide(members.empty() ? orvek::BlobSPtr() : members.front()));
        ordered.push_back(found->second);
    }
    // This must come before the collection is made, because it replaces pointers in the ordered
    // list and the sequence has to hold the new entries.
    QV_TRY(attachNotes(ordered));
    orvek::ObjectSPtr sequence;
    QV_TRY(makeEntryCollection(source, ordered, context, sequence));
    collections.push_back(sequence);
    return qv::ok;
}

// Gives each slide that links to a loaded notes slide that notes entry as metadata, changing both
// the passed list and the folder's own entries.
qv::ECode SlideDirectory::attachNotes(std::vector<orvek::BlobSPtr>& slides) {
    if (!notes_)
        return qv::ok;
    std::unordered_map<std::string, orvek::BlobSPtr> notesByPath;
    for (const orvek::BlobSPtr& entry : notes_->entries()) {
        const std::vector<orvek::BlobSPtr>& members = orvek::ComplexBlobPartial::downcast(entry)->blobs();
        ooxml::PartPathSPtr path;
        QV_TRY(pathOfEntry(members.empty() ? orvek::BlobSPtr() : members.front(), path));
        notesByPath[path->value()] = entry;
    }
    for (orvek::BlobSPtr& slide : slides) {
        // A slide without a notes link, or with a link to a path the notes folder does not hold,
        // stays as it is.
        const auto notes = notesByPath.find(notesTarget(slide));
        if (notes == notesByPath.end())
            continue;
        // The slide is rebuilt through a builder, so the result is a new object and the old entry
        // is not altered.
        orvek::ComplexBlob::Builder builder(*orvek::ComplexBlobPartial::downcast(slide));
        builder.set_metaData(notes->second);
        const orvek::BlobSPtr withNotes = builder.finalize();
        // The folder's entries and the list must go on naming the same object. The erase needs the
        // old pointer, so the list element is overwritten last.
        entries_.erase(slide);
        entries_.insert(withNotes);
        slide = withNotes;
    }
    return qv::ok;
}

qv::ECode SlideDirectory::loadXmlPartEntryPreprocess(const ooxml::PartSPtr&, const ooxml::PartMap&,
                                                     xml::XmlElementSPtr root) {
    QV_TRY(SlidePart::preprocessContent(root ? root->node() : nullptr));
    return qv::ok;
}

qv::ECode SlideDirectory::saveXmlPartRelEntryPostprocess(const ooxml::PartPathSPtr& outputPath,
                                                         std::vector<ooxml::RelationshipSPtr>& relationships,
                                                         ooxml::OoxmlDocumentContextSPtr context,
                                                         xml::XmlElementSPtr) {
    PptxDocumentContext* presentation = presentationContext(context);
    if (!presentation)
        return qv::ok;
    // The choice is looked up by output path and has three outcomes: no record leaves the links as
    // they were loaded, a null path removes the notes link, and a path becomes the target of the
    // link.
    const auto chosen = presentation->notesOfSlide().find(outputPath);
    if (chosen != presentation->notesOfSlide().end() && !chosen->second) {
        dropRelationships(relationships, NotesSlidePart::theRelationshipType);
    } else if (chosen != presentation->notesOfSlide().end()) {
        // The link keeps its id and place; a slide without one gets one.
        const ooxml::RelationshipSPtr link =
            ooxml::RelationshipManager::findRelationship(relationships, NotesSlidePart::theRelationshipType);
        if (link)
            std::replace(relationships.begin(), relationships.end(), link,
                         ooxml::RelationshipPartial::Builder(*link).set_targetPath(chosen->second).finalize());
        else
            QV_TRY(ooxml::RelationshipPartMixin::addImplicitRelationship(
                chosen->second, NotesSlidePart::theRelationshipType, relationships));
    }
    // The link is looked up again so that the final target is recorded: if the choice moved the
    // slide from notesSlide1.xml to notesSlide3.xml, it is notesSlide3.xml that gets the back
    // link.
    const ooxml::RelationshipSPtr notes =
        ooxml::RelationshipManager::findRelationship(relationships, NotesSlidePart::theRelationshipType);
    // When two slides name the same notes slide, the one written later replaces the earlier
    // record.
    if (notes && notes->targetPath())
        presentation->notesSlideToSlide()[notes->targetPath()] = outputPath;
    return qv::ok;
}

} // namespace pptx
