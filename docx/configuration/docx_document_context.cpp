#include "docx/configuration/docx_document_context.h"

#include "docx/configuration/docx_merge_configuration.h"

#include <cassert>

namespace docx {

IdCounter::IdCounter(std::int64_t offset)
    : value_(static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset)))) {}

std::int64_t IdCounter::next() {
    // Atomic arithmetic wraps; the increment after it is done unsigned so it
    // wraps too.
    const std::int32_t before = value_.fetch_add(1);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(before) + 1u);
}

namespace {

const MergeConfiguration& configuration() {
    assert(gMergeConfig && "the word-processing options exist from start-up level 5");
    return *gMergeConfig;
}

} // namespace

DocxDocumentContext::DocxDocumentContext() : DocxDocumentContext(configuration()) {}

DocxDocumentContext::DocxDocumentContext(const MergeConfiguration& config)
    : objectIds_(config.objectIdOffset()),
      shapeIds_(config.shapeIdOffset()),
      drawingIds_(config.drawingIdOffset()),
      trackChangeIds_(config.trackChangesIdOffset()) {}

} // namespace docx
