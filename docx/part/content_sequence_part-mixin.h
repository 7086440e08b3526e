#ifndef DOVETEL_DOCX_PART_CONTENT_SEQUENCE_PART_MIXIN_H
#define DOVETEL_DOCX_PART_CONTENT_SEQUENCE_PART_MIXIN_H

// A body, header or footer merged as a sequence of block elements, written
// back under the part's new root or body element.

#include "core/error/object/error.h"
#include "core/xml/xml_doc.h"
#include "orvek/object/object-partial.h"

#include <set>

namespace nfr {
template <class IListener> class LightWeakNotifier;
} // namespace nfr

namespace orvek {
class IMetadataProvider;
} // namespace orvek

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;

class ContentSequencePartMixin {
public:
    typedef nfr::LightWeakNotifier<orvek::IMetadataProvider> ProviderNotifier;
    typedef std::set<xml::XmlDocSPtr> DocSet;

    // Appends the merged elements under `parent`, in order. A removed
    // element is dropped, or kept and marked deleted when tracked changes
    // are written (paragraphs, tables, block content controls and field
    // result elements only); with tracked changes an added one is marked
    // inserted, with the author and date of its source. Two tables that
    // would follow each other get an empty paragraph between them. Values
    // are merged blobs of XML blobs, or XML blobs that merged unchanged.
    // `docs` receives the documents of the written elements. With `move`
    // the elements are moved out of the inputs (XmlElement::moveElement):
    // the caller is their last reader. qv::null for a missing sequence or
    // parent, or a parent whose document has no root or no "w" namespace
    // there ("no w namespace found").
    [[nodiscard]] static qv::ECode reformContentSequence(const orvek::ObjectSPtr& sequence,
                                                         const boost::shared_ptr<ProviderNotifier>& provider,
                                                         const DocxDocumentContextSPtr& context, xmlNode* parent,
                                                         DocSet& docs, bool move);
};

} // namespace docx

#endif
