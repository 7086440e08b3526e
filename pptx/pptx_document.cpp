/*
 * Turns a PowerPoint package into a tree of objects that can be merged, and packs a merged tree
 * into a package again. Parts are sent to their handlers through a dispatch table, while slides,
 * layouts, masters and notes are held in directories created with the document. The context is
 * shared by both directions: explaining stores the slide list and the main theme's path in it, and
 * packing records its choices there before the parts are written. Links between parts are settled
 * last, on the finished records. The time agency is optional, and without one the registrations
 * and the conflict counting are left out.
 */
#include "pptx/pptx_document.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "open_xml/document/package_check.h"
#include "open_xml/document/part_dispatch.h"
#include "open_xml/part/common/app_properties_part.h"
#include "open_xml/part/common/chart_part.h"
#include "open_xml/part/common/core_properties_part.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "open_xml/part/common/theme_part.h"
#include "orvek/agency/time_merge_agency.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/group.h"
#include "orvek/object/sequence.h"
#include "pptx/configuration/pptx_document_context.h"
#include "pptx/directory/handout_master_directory.h"
#include "pptx/directory/notes_master_directory.h"
#include "pptx/directory/notes_slide_directory.h"
#include "pptx/directory/presentation_directories.h"
#include "pptx/directory/slide_directory.h"
#include "pptx/directory/slide_layout_directory.h"
#include "pptx/directory/slide_master_directory.h"
#include "pptx/directory/slide_notes.h"
#include "pptx/object/pptx_metadata.h"
#include "pptx/part/comment_part.h"
#include "pptx/part/handout_master_part.h"
#include "pptx/part/notes_master_part.h"
#include "pptx/part/notes_slide_part.h"
#include "pptx/part/pptx_unique_part_manager.h"
#include "pptx/part/presentation_part.h"
#include "pptx/part/presentation_properties_part.h"
#include "pptx/part/slide_layout_part.h"
#include "pptx/part/slide_master_part.h"
#include "pptx/part/slide_part.h"
#include "pptx/part/view_props_part.h"

#include <boost/make_shared.hpp>

#include <iterator>
#include <unordered_set>

namespace pptx {

// Marks the group that stands for the whole file: explainDocument is given it when the group is
// made, and packPackageObject when it is packed.
const orvek::DescriptorSPtr PptxDocument::desc::pptxGroup = orvek::DescriptorFactory::create("pptx main group");
const orvek::DescriptorSPtr PptxDocument::desc::pptxViewProps = orvek::DescriptorFactory::create("pptx view props");

namespace {

// Returns a pointer into the map, or null when no part has this name, so the result is valid only
// while the map keeps that entry. The path itself must not be null.
const ooxml::PartSPtr* find(const ooxml::OoxmlDocument::PartsByName& parts, const ooxml::PartPathSPtr& path) {
    const ooxml::OoxmlDocument::PartsByName::const_iterator found = parts.find(path->value());
    return found == parts.end() ? nullptr : &found->second;
}

} // namespace

PptxDocument::PptxDocument(const primitive::LocalPathSPtr& path, const MergeOptions& options,
                           const ooxml::MergeOptions& packageOptions)
    : ooxml::OoxmlDocument(path), context_(boost::make_shared<PptxDocumentContext>(options, packageOptions)),
      metadata_(PptxMetadataPartial::Builder().finalize()) {
    // Metadata and context have to exist by now, since the directories are built with both.
    PresentationDirectories directories = makePresentationDirectories(metadata_, context_);
    // Only the full list is moved out, which leaves the four single directories below readable.
    // They are kept by kind because packing calls methods of the layout, slide and notes
    // directories directly.
    directories_ = std::move(directories.all);
    masters_ = directories.masters;
    layouts_ = directories.layouts;
    slides_ = directories.slides;
    notes_ = directories.notes;
}

PptxDocument::~PptxDocument() = default;

// Narrows the base's pointer to this class for the part handlers, which take the document as their
// owner. The document must already be held by a shared pointer, so this cannot be called from the
// constructor.
boost::shared_ptr<PptxDocument> PptxDocument::shared_from_this() {
    return boost::static_pointer_cast<PptxDocument>(orvek::Document::shared_from_this());
}

qv::ECode PptxDocument::getMetadata(orvek::ObjectSPtr& out) {
    // This is the empty object made by the constructor until a file has been explained.
    out = metadata_;
    return qv::ok;
}

qv::ECode PptxDocument::setTimeAgency(const orvek::TimeMergeAgencySPtr& agency) {
    // The base takes the agency first, and if it fails nothing is registered here. A null agency
    // is accepted and leaves only the base's work done.
    QV_TRY(ooxml::OoxmlDocument::setTimeAgency(agency));
    if (agency) {
        QV_TRY(agency->registerObject(HandoutMasterDirectory::desc::complex, orvek::ObjectMergeAgency::Predicate()));
        QV_TRY(agency->registerObject(NotesMasterDirectory::desc::complex, orvek::ObjectMergeAgency::Predicate()));
        // The extension list (slide sections among its members) and an
        // attribute of the presentation that both legs changed apart cannot
        // be merged further: the newest input's stands, counted as a
        // conflict, and the sections are fitted to the merged slides when
        // written. Sections that differ only in slides the merge itself
        // changed are no conflict.
        QV_TRY(agency->registerObject(PresentationPart::desc::extLst, orvek::ObjectMergeAgency::Predicate(),
                                      &PresentationPart::extensionsChangedApart));
        // Attributes get no comparison of their own as the extension list does; the always test
        // stands in its place.
        QV_TRY(agency->registerObject(PresentationPart::desc::attribute, orvek::ObjectMergeAgency::Predicate(),
                                      &orvek::ObjectMergeAgency::always));
    }
    return qv::ok;
}

qv::ECode PptxDocument::explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    return explainPackageObject(object, {desc::pptxGroup, desc::pptxViewProps}, out);
}

qv::ECode PptxDocument::explainWholeFile(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(explainPptxObject(object, out));
    return qv::ok;
}

qv::ECode PptxDocument::explainPptxObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    PptxMetadataPartial::Builder metadata;
    // The builder is handed along while the parts are explained. A failure returns before the
    // assignment below, so metadata_ then keeps its previous value.
    QV_TRY(explainDocument(object, desc::pptxGroup, metadata, context_, out));
    metadata_ = metadata.finalize();
    return qv::ok;
}

// The rows are built at the first call and kept. As they read content types and paths defined in
// other source files, a table at namespace scope could be initialised before those are. The
// presentation row accepts two content types, and the relationships row accepts its type at any
// path.
const std::vector<PptxDocument::DispatchRow>& PptxDocument::dispatchTable() {
    using ooxml::byPath;
    using ooxml::byType;
    using ooxml::noTest;
    // Each kind at its one path; the singleton masters' folders claim
    // them, so one that comes here lies elsewhere and is foreign.
    static const std::vector<DispatchRow> rows = {
        {"extended properties", byType(ooxml::AppPropertiesPart::theContentType->value()),
         byPath(ooxml::AppPropertiesPart::thePath->value()), false, &PptxDocument::explainAppProperties},
        {"core properties", byType(ooxml::CorePropertiesPart::theContentType->value()),
         byPath(ooxml::CorePropertiesPart::thePath->value()), false, &PptxDocument::explainCoreProperties},
        {"presentation",
         byType(PresentationPart::theContentType1->value(), PresentationPart::theContentType2->value()),
         byPath(PresentationPart::thePath->value()), true, &PptxDocument::explainPresentation},
        {"presentation properties", byType(PresentationPropertiesPart::theContentType->value()),
         byPath(PresentationPropertiesPart::thePath->value()), true, &PptxDocument::explainPresentationProperties},
        {"notes master", byType(NotesMasterPart::theContentType->value()), noTest(), false,
         &PptxDocument::refuseMaster},
        {"handout master", byType(HandoutMasterPart::theContentType->value()), noTest(), false,
         &PptxDocument::refuseMaster},
        {"table styles", byType(TableStylesPart::theContentType->value()), byPath(TableStylesPart::thePath->value()),
         true, &PptxDocument::explainTableStyles},
        {"relationships", byType(ooxml::RelationshipPart::theContentType->value()), noTest(), false,
         &PptxDocument::explainRelationships},
    };
    return rows;
}

qv::ECode PptxDocument::explainPart(const ooxml::PartSPtr& part, orvek::ObjectSPtr& out) {
    return dispatchPart(dispatchTable(), part, out);
}

qv::ECode PptxDocument::explainPresentation(const PartCall& call) {
    // Kept in a member, unlike the other handlers, because relationshipHandlerMade may have to
    // give it its relationships afterwards.
    presentation_ = boost::make_shared<PresentationPart>(shared_from_this(), context_, call.relationships, masters_,
                                                         slides_, metadata_);
    QV_TRY(subscribe(presentation_));
    // Without call.own the handler is still made and subscribed, but the part is not explained and
    // call.out is not set by it.
    if (call.own)
        QV_TRY(presentation_->explainPresentation(call.part, call.out));
    return qv::ok;
}

qv::ECode PptxDocument::explainPresentationProperties(const PartCall& call) {
    QV_TRY(adopt(boost::make_shared<PresentationPropertiesPart>(shared_from_this(), call.relationships), call));
    return qv::ok;
}

qv::ECode PptxDocument::explainTableStyles(const PartCall& call) {
    QV_TRY(adopt(boost::make_shared<TableStylesPart>(shared_from_this(), timeAgency_, call.relationships), call));
    return qv::ok;
}

// Fails with qv::unexpected whatever the call holds, so a misplaced notes or handout master stops
// the explanation instead of being passed over.
qv::ECode PptxDocument::refuseMaster(const PartCall&) { return QV_FAIL(qv::unexpected, nullptr); }

// Passes on only the handler for the presentation's own relationships; those of slides and other
// parts are ignored. One made before the presentation's handler exists is not passed on here, as
// explainPresentation hands call.relationships to the constructor.
void PptxDocument::relationshipHandlerMade(const ooxml::RelationshipPartSPtr& handler) {
    if (presentation_ && handler->path() && handler->path()->isEqual(*PresentationPart::theRelationshipPath))
        presentation_->setRelationships(handler);
}

ooxml::OoxmlDocumentContextSPtr PptxDocument::packageContext() const {
    return context_;
}

qv::ECode PptxDocument::checkMyFileType(std::vector<zip::ZipArchiveReader::Files>& files) {
    // The presence of the presentation part is what is asked for, not the file's extension.
    QV_TRY(ooxml::checkPackageHolds(*reader_, PresentationPart::thePath->value(), files));
    return qv::ok;
}

// Answers false for the parts named here by path or content type and true for the rest. A slide
// gives false; an image, or a part without a content type at some other path, gives true.
bool PptxDocument::partIsCanonical(const ooxml::PartPathSPtr& path, const ooxml::ContentTypeSPtr& contentType) {
    // Tested before the content type, so these two parts give false even when they have none.
    if (path && (path->isEqual(*ooxml::CorePropertiesPart::thePath) || path->isEqual(*PresentationPart::thePath)))
        return false;
    if (!contentType)
        return true;
    for (const ooxml::ContentTypeSPtr& type :
         {ooxml::RelationshipPart::theContentType, ooxml::ChartPart::theContentType,
          PresentationPropertiesPart::theContentType, SlideMasterPart::theContentType, SlideLayoutPart::theContentType,
          SlidePart::theContentType, NotesSlidePart::theContentType, NotesMasterPart::theContentType,
          HandoutMasterPart::theContentType, TableStylesPart::theContentType}) {
        if (contentType->isEqual(*type))
            return false;
    }
    return true;
}

qv::ECode PptxDocument::registerAgencies(const ooxml::ContentTypeSPtr& contentType, ooxml::PartPartial::Builder& part) {
    // Other parts pass through unchanged and count as success.
    if (!contentType || !contentType->isEqual(*ViewPropsPart::theContentType))
        return qv::ok;
    // Set with or without an agency, so the explained part carries the same descriptor either way.
    part.set_descriptor(desc::pptxViewProps);
    if (timeAgency_)
        QV_TRY(timeAgency_->registerObject(desc::pptxViewProps, orvek::ObjectMergeAgency::Predicate()));
    return qv::ok;
}

// Ignores the links from a slide master to its layouts and no others. The opposite link, from
// layout to master, is read from each layout while packing. If the part, the relationship or one
// of their types is null, the answer is false and the link is kept.
bool PptxDocument::shouldIgnoreRelationship(const ooxml::PartSPtr& part, const ooxml::RelationshipSPtr& relationship) {
    return part && relationship && part->contentType() && relationship->type() &&
           part->contentType()->isEqual(*SlideMasterPart::theContentType) &&
           relationship->type()->isEqual(*SlideLayoutPart::theRelationshipType);
}

qv::ECode PptxDocument::processPartsDuringDocExplain(const PartsByName& parts, const orvek::DependencyManagerSPtr&) {
    const ooxml::PartSPtr* presentation = find(parts, PresentationPart::thePath);
    const ooxml::PartSPtr* relationships = find(parts, PresentationPart::theRelationshipPath);
    // Both are needed: the slide list in the presentation names relationship ids, and only the
    // relationships lead from those to paths.
    if (!presentation || !relationships)
        return QV_FAIL(qv::unexpected, "the presentation part or its relationships are missing");
    // The list lives in the shared context, so entries of an earlier run are cleared before it is
    // filled.
    context_->slideList().clear();
    // Read once for the dependencies: a deck's list names every slide.
    const std::vector<ooxml::RelationshipSPtr>* read = nullptr;
    QV_TRY(readRelationships(*relationships, read));
    QV_TRY(PresentationPart::getSlideListPaths(*presentation, *read, context_->slideList()));
    const ooxml::RelationshipSPtr mainTheme =
        ooxml::RelationshipManager::findRelationship(*read, ooxml::ThemePart::theRelationshipType);
    // A presentation without a theme link is no failure. An empty path is stored then, which also
    // replaces one left from an earlier run.
    context_->setMainThemePath(mainTheme ? mainTheme->targetPath() : ooxml::PartPathSPtr());
    return qv::ok;
}

qv::ECode PptxDocument::packObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    return packPackageObject(merged, desc::pptxGroup, out);
}

qv::ECode PptxDocument::packWholeFile(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    // Has to come first, because it records the layouts' masters and the chosen notes in the
    // context that packDocument is given next.
    QV_TRY(preprocessDirectoriesBeforePacking(merged));
    QV_TRY(packDocument(merged, gPptxUniquePartManager, "pptx", context_, out));
    return qv::ok;
}

// Settles what one directory cannot decide alone: which master each layout belongs to, which notes
// each slide keeps, and which conflict comments are added. The merged object must be a group that
// holds the directory group; otherwise packing fails here.
qv::ECode PptxDocument::preprocessDirectoriesBeforePacking(const orvek::ObjectSPtr& merged) {
    const orvek::GroupSPtr group = ooxml::viewAs<orvek::GroupPartial>(merged);
    if (!group)
        return QV_FAIL(qv::unexpected, nullptr);
    orvek::ObjectSPtr directories;
    QV_TRY(group->findObject(ooxml::OoxmlDocument::desc::ooxmlDirectoryGroup, directories));
    const orvek::GroupSPtr collections = ooxml::viewAs<orvek::GroupPartial>(directories);
    if (!collections)
        return QV_FAIL(qv::unexpected, nullptr);
    orvek::ObjectSPtr layoutSet;
    orvek::ObjectSPtr slideSequence;
    orvek::ObjectSPtr notesSet;
    // Picks out the three collections in whatever order they come. The first one with a matching
    // descriptor is taken, and one that is absent stays null and is passed on as such.
    for (const orvek::ObjectSPtr& collection : collections->values()) {
        if (!collection)
            continue;
        if (!layoutSet && collection->descriptor() == SlideLayoutDirectory::desc::slideLayoutSet)
            layoutSet = collection;
        if (!slideSequence && collection->descriptor() == SlideDirectory::desc::sequence)
            slideSequence = collection;
        if (!notesSet && collection->descriptor() == NotesSlideDirectory::desc::set)
            notesSet = collection;
    }
    std::vector<orvek::BlobSPtr> layouts;
    QV_TRY(layouts_->valuesOfCollection(layoutSet, layouts));
    // The index given to the directory is the layout's place in the list that valuesOfCollection
    // has just returned, so the list must not be reordered or filtered in between.
    for (std::size_t i = 0; i < layouts.size(); ++i)
        QV_TRY(layouts_->extractMasterRelationship(i, orvek::ComplexBlobPartial::downcast(layouts[i]), *context_));

    // Notes both legs changed apart: the newest input's, counted.
    const orvek::TimeMergeAgencySPtr agency = timeAgency_;
    // Decides between two versions of the notes by setting first to true for leg1. Without an
    // agency there are no times to compare, and leg1 stands.
    const SlideArbiter newest = [agency](const orvek::BlobSPtr& leg1, const orvek::BlobSPtr& leg2, bool& first) {
        first = true;
        if (!agency)
            return qv::ok;
        // Starts as "not a date time". The same best and chosen go through both calls, so leg2 is
        // measured against leg1: if leg1 comes from 2012 and leg2 from 2013, chosen ends as leg2
        // and first becomes false.
        boost::posix_time::ptime best;
        orvek::ObjectSPtr chosen;
        QV_TRY(agency->choose(leg1, best, chosen));
        QV_TRY(agency->choose(leg2, best, chosen));
        first = chosen == leg1;
        return qv::ok;
    };
    std::vector<ooxml::PartPathSPtr> notesConflicts;
    QV_TRY(chooseSlideNotes(*slides_, slideSequence, *notes_, notesSet, newest, *context_, notesConflicts));
    // The agency is part of the loop condition, so without one the conflicts are neither logged
    // nor counted.
    for (std::size_t i = 0; agency && i < notesConflicts.size(); ++i) {
        LGR_LOG(lgr::Warning) << "both legs changed the notes of " << notesConflicts[i]->value()
                              << " apart: the newest input's are kept";
        QV_TRY(agency->reportConflict());
    }
    if (context_->options().addConflictComments) {
        std::size_t index = 0;
        // Looks the slide directory up by its descriptor instead of relying on a fixed place in
        // directories_; if it is not found, packing fails.
        QV_TRY(ooxml::PartDirectory::findDirectory(directories_, SlideDirectory::desc::sequence, index));
        const orvek::SequenceSPtr slides = ooxml::viewAs<orvek::SequencePartial>(slideSequence);
        // A merged file without a slide sequence gives an empty list here, not a null access.
        QV_TRY(addConflictComments(provider(), slides ? slides->values() : std::vector<orvek::BlobSPtr>(),
                                   directories_[index], context_));
    }
    return qv::ok;
}

// Works in passes whose order matters: notes slides are linked back to their slides, link targets
// are collected, notes and comments that nothing links to are removed, and comments are added
// last.
qv::ECode PptxDocument::updateDuringPackingAfterCloning(RecordMap& records) {
    // A notes slide links back to the slide that links to it, also one
    // copied for a second slide that chose the same notes.
    for (const RecordMap::value_type& record : records) {
        const ooxml::ContentTypeSPtr& type = record.second->contentType();
        if (!type || !type->isEqual(*SlidePart::theContentType))
            continue;
        for (const ooxml::RelationshipSPtr& relationship : record.second->relationships()) {
            if (!relationship || !relationship->type() || !relationship->targetPath() ||
                !relationship->type()->isEqual(*NotesSlidePart::theRelationshipType))
                continue;
            const RecordMap::iterator notes = records.find(relationship->targetPath());
            // A slide may name notes that have no record; there is nothing to link back from, so
            // the link is passed over.
            if (notes == records.end())
                continue;
            std::vector<ooxml::RelationshipSPtr>& links = *notes->second->mutable_relationships();
            // The old links go first, so the notes slide ends with one link to a slide. A copy
            // made for slide 3 from the notes of slide 1 still names slide 1; that link is dropped
            // and one to slide 3 is added.
            NumberedDirectory::dropRelationships(links, SlidePart::theRelationshipType);
            QV_TRY(ooxml::RelationshipPartMixin::addImplicitRelationship(record.first, SlidePart::theRelationshipType,
                                                                         links));
        }
    }
    // The folders of notes slides and comments keep every version's parts:
    // those of slides the merge removed are left without a slide.
    std::unordered_set<std::string> targets;
    for (const RecordMap::value_type& record : records) {
        for (const ooxml::RelationshipSPtr& relationship : record.second->relationships()) {
            if (relationship && relationship->targetPath())
                targets.insert(relationship->targetPath()->value());
        }
    }
    // The loop head does not advance, because erasing invalidates the iterator: erase returns the
    // next record, and std::next is used for those that stay.
    for (RecordMap::iterator record = records.begin(); record != records.end();) {
        const ooxml::ContentTypeSPtr& type = record->second->contentType();
        // Limited to notes slides and comments. Other parts without a link to them stay, and so
        // does a part without a content type.
        const bool orphan = type &&
                            (type->isEqual(*NotesSlidePart::theContentType) || type->isEqual(*CommentPart::theContentType)) &&
                            !targets.count(record->first->value());
        record = orphan ? records.erase(record) : std::next(record);
    }
    // Comes after the removal, so comment parts added here are not tested for a link by the loop
    // above.
    QV_TRY(addCommentsToDocumentParts(context_, records));
    return qv::ok;
}

} // namespace pptx
