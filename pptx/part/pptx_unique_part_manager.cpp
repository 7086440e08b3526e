/*
 * Fills the table of relationships whose targets must not be shared, and creates its one global
 * instance at start-up. The constructor names pairs of source content type and relationship type,
 * plus one relationship type that counts for any source.
 */
#include "pptx/part/pptx_unique_part_manager.h"

#include "core/global/global_object_manager.h"
#include "open_xml/directory/common/common_directories.h"
#include "open_xml/part/common/chart_part.h"
#include "open_xml/part/common/embeddings_part.h"
#include "open_xml/part/common/theme_part.h"
#include "pptx/part/comment_part.h"
#include "pptx/part/handout_master_part.h"
#include "pptx/part/notes_master_part.h"
#include "pptx/part/notes_slide_part.h"
#include "pptx/part/slide_master_part.h"
#include "pptx/part/slide_part.h"

namespace pptx {

PptxUniquePartManagerSPtr gPptxUniquePartManager;

namespace {

// Creation waits for level 3 instead of being a plain static, because the constructor reads
// constants defined in other source files, and C++ does not fix the order in which those are
// initialized. The second function releases the pointer again.
[[maybe_unused]] const bool gPptxUniquePartManagerRegistered = glb::GlobalObjectManager::packageRegister(
    3, [] { return glb::GlobalObjectManager::initializeSharedPointer(&gPptxUniquePartManager); },
    [] { return glb::GlobalObjectManager::uninitializeSharedPointer(&gPptxUniquePartManager); });

} // namespace

PptxUniquePartManager::PptxUniquePartManager() {
    registerPair(NotesMasterPart::theContentType, ooxml::ThemePart::theRelationshipType);
    registerPair(SlideMasterPart::theContentType, ooxml::ThemePart::theRelationshipType);
    registerPair(HandoutMasterPart::theContentType, ooxml::ThemePart::theRelationshipType);
    // Registered without a source content type, so it holds for charts whichever part refers to
    // them.
    registerRelationshipType(ooxml::ChartPart::theRelationshipType);
    registerPair(ooxml::ChartPart::theContentType, ooxml::EmbeddingsPart::theRelationshipType);
    // A diagram is made up of five parts, each reached from the slide by its own relationship
    // type, so each needs its own pair.
    registerPair(SlidePart::theContentType, ooxml::DiagramsColorsDirectory::theRelationshipType);
    registerPair(SlidePart::theContentType, ooxml::DiagramsDataDirectory::theRelationshipType);
    registerPair(SlidePart::theContentType, ooxml::DiagramsDrawingDirectory::theRelationshipType);
    registerPair(SlidePart::theContentType, ooxml::DiagramsLayoutDirectory::theRelationshipType);
    registerPair(SlidePart::theContentType, ooxml::DiagramsQuickstyleDirectory::theRelationshipType);
    registerPair(SlidePart::theContentType, CommentPart::theRelationshipType);
    registerPair(SlidePart::theContentType, NotesSlidePart::theRelationshipType);
}

} // namespace pptx
