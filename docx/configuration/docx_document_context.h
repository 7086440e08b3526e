#ifndef DOVETEL_DOCX_CONFIGURATION_DOCX_DOCUMENT_CONTEXT_H
#define DOVETEL_DOCX_CONFIGURATION_DOCX_DOCUMENT_CONTEXT_H

// The context of one word-processing input: what every package context
// holds, the word-processing options the merge started with, and the
// counters from which its parts draw object, shape, drawing and tracked-
// change ids. The counters are shared by the parts of the document and drawn
// from on pool threads.

#include "core/xml/xml_doc.h"
#include "docx/configuration/docx_merge_options.h"
#include "open_xml/configuration/ooxml_document_context.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace docx {

// A signed 32-bit id counter seeded with the low 32 bits of an offset.
// Each draw is one atomic increment and gives the value after it, so the
// first id is offset + 1; past 2147483647 the values wrap to negative ones.
class IdCounter {
public:
    explicit IdCounter(std::int64_t offset);
    IdCounter(const IdCounter&) = delete;
    IdCounter& operator=(const IdCounter&) = delete;

    std::int64_t next();
    // Later draws give values above `used` (kept within 32 bits); a counter
    // already past it is left alone.
    void reserve(std::int64_t used);

private:
    std::atomic<std::int32_t> value_;
};

class DocxDocumentContext : public ooxml::OoxmlDocumentContext {
public:
    // Seeds the counters from the options' id offsets.
    explicit DocxDocumentContext(const MergeOptions& options = MergeOptions(),
                                 const ooxml::MergeOptions& packageOptions = ooxml::MergeOptions());

    const MergeOptions& options() const { return options_; }

    // The ObjectID of an o:OLEObject.
    std::int64_t nextObjectId() { return objectIds_.next(); }
    // The id of the v:shape of an ActiveX control or OLE object.
    std::int64_t nextShapeId() { return shapeIds_.next(); }
    // The id of a wp:docPr.
    std::int64_t nextDrawingId() { return drawingIds_.next(); }
    // The w:id of a tracked-change mark the merge writes.
    std::int64_t nextTrackChangeId() { return trackChangeIds_.next(); }
    // Ids that parts written unchanged already use: later drawing, object
    // and shape ids are drawn above them.
    void reserveIds(std::int64_t drawing, std::int64_t object, std::int64_t shape);

    // A story part parsed while the package was read (its templates already
    // taken out), kept so that its handler does not parse it again.
    void keepParsedPart(const std::string& path, const xml::XmlDocSPtr& doc);
    // That parse, handed over once; null when there is none.
    xml::XmlDocSPtr takeParsedPart(const std::string& path);

private:
    MergeOptions options_;
    IdCounter objectIds_;
    IdCounter shapeIds_;
    IdCounter drawingIds_;
    IdCounter trackChangeIds_;
    std::mutex parsedMutex_;
    std::map<std::string, xml::XmlDocSPtr> parsedParts_;
};

typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;

} // namespace docx

#endif
