/*
 * Creates the shared manager when start-up reaches level 3 and drops it again at shutdown; its
 * constructor registers what may not be shared.
 */
#include "docx/part/docx_unique_part_manager.h"

#include "core/global/global_object_manager.h"
#include "open_xml/part/common/chart_part.h"
#include "open_xml/part/common/embeddings_part.h"

namespace docx {

DocxUniquePartManagerSPtr gDocxUniquePartManager;

namespace {

[[maybe_unused]] const bool gDocxUniquePartManagerRegistered = glb::GlobalObjectManager::packageRegister(
    3, [] { return glb::GlobalObjectManager::initializeSharedPointer(&gDocxUniquePartManager); },
    [] { return glb::GlobalObjectManager::uninitializeSharedPointer(&gDocxUniquePartManager); });

} // namespace

DocxUniquePartManager::DocxUniquePartManager() {
    // The pair ties the embeddings rule to chart parts, while the chart rule below has no such
    // condition.
    registerPair(ooxml::ChartPart::theContentType, ooxml::EmbeddingsPart::theRelationshipType);
    registerRelationshipType(ooxml::ChartPart::theRelationshipType);
}

} // namespace docx
