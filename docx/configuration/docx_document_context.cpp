/*
 * Hands out ids and parsed parts to the threads that work on one document. Each counter is a
 * single atomic and needs no lock, while the map of parsed parts is guarded by a mutex. Reserving
 * helps only draws made after it.
 */
#include "docx/configuration/docx_document_context.h"

#include <algorithm>
#include <cstdint>

namespace docx {

// Going through unsigned types keeps the low 32 bits: an offset of 4294967301 starts at 5, and the
// first id is 6.
IdCounter::IdCounter(std::int64_t offset)
    : value_(static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset)))) {}

std::int64_t IdCounter::next() {
    // Atomic arithmetic wraps; the increment after it is done unsigned so it
    // wraps too.
    const std::int32_t before = value_.fetch_add(1);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(before) + 1u);
}

void IdCounter::reserve(std::int64_t used) {
    // Capped one below the maximum, so that the next draw gives 2147483647 instead of wrapping.
    const std::int32_t floor = static_cast<std::int32_t>(std::min<std::int64_t>(used, INT32_MAX - 1));
    std::int32_t current = value_.load();
    // A failed exchange reloads current, so the loop also ends when another thread has moved the
    // counter past the floor.
    while (current < floor && !value_.compare_exchange_weak(current, floor)) {
    }
}

void DocxDocumentContext::reserveIds(std::int64_t drawing, std::int64_t object, std::int64_t shape) {
    drawingIds_.reserve(drawing);
    objectIds_.reserve(object);
    shapeIds_.reserve(shape);
}

void DocxDocumentContext::keepParsedPart(const std::string& path, const xml::XmlDocSPtr& doc) {
    const std::lock_guard<std::mutex> lock(parsedMutex_);
    parsedParts_[path] = doc;
}

xml::XmlDocSPtr DocxDocumentContext::takeParsedPart(const std::string& path) {
    const std::lock_guard<std::mutex> lock(parsedMutex_);
    const auto found = parsedParts_.find(path);
    if (found == parsedParts_.end())
        return xml::XmlDocSPtr();
    // Copied before the erase, which destroys the map's own pointer.
    const xml::XmlDocSPtr doc = found->second;
    parsedParts_.erase(found);
    return doc;
}

DocxDocumentContext::DocxDocumentContext(const MergeOptions& options, const ooxml::MergeOptions& packageOptions)
    : ooxml::OoxmlDocumentContext(packageOptions),
      options_(options),
      objectIds_(options.objectIdOffset),
      shapeIds_(options.shapeIdOffset),
      drawingIds_(options.drawingIdOffset),
      trackChangeIds_(options.trackChangesIdOffset) {}

} // namespace docx
