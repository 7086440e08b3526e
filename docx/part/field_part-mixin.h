#ifndef DOVETEL_DOCX_PART_FIELD_PART_MIXIN_H
#define DOVETEL_DOCX_PART_FIELD_PART_MIXIN_H

// Fields and content controls of word-processing content.

#include "core/error/object/error.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_fwd.h"

#include "orvek/object/data_binary-partial.h"
#include "orvek/object/set-partial.h"
#include "orvek/object/xml_blob.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace xml {
class XmlNodeFreeBucket;
typedef boost::shared_ptr<XmlNodeFreeBucket> XmlNodeFreeBucketSPtr;
} // namespace xml

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;

// Begin run of a field -> its preview, in document order.
typedef std::vector<std::pair<xmlNode*, xml::XmlElementSPtr>> FieldBeginToPreviewMap;
// Field key -> preview.
typedef std::map<std::string, xml::XmlElementSPtr> FieldKeyToPreviewMap;
typedef std::vector<std::pair<xmlNode*, xmlNode*>> FieldNodePairs;

class FieldPartMixin {
public:
    // Brings a block-level content control to run level: the content of each
    // of its paragraphs, less the paragraph properties, becomes content of
    // the control in the same order; nested block controls come down too.
    // A control holding a table or another block that has no run-level
    // form fails with qv::unable and changes nothing. Removed nodes go to the
    // bucket, or are freed at once without one.
    [[nodiscard]] static qv::ECode convertSdtToRunLevel(xmlNode* sdt,
                                                        const xml::XmlNodeFreeBucketSPtr& bucket = {});

    // Field previews. A field's preview is its result: an element
    // "_preview" holding "_afterSeparate" (what followed the separate run in
    // its paragraph), the whole blocks up to the end run's paragraph, and
    // "_beforeEnd" (what preceded the end run in its paragraph).

    // The separate run (null when the field has none) and the end run of the
    // field that the begin run starts; qv::unexpected for a run that begins
    // nothing or a field without end.
    [[nodiscard]] static qv::ECode matchDelimiters(xmlNode* begin, xmlNode*& separate, xmlNode*& end);
    // The texts of the instructions between begin and stop, form-field data
    // as compact XML, and nested fields' keys between "<<", ";;" and ">>".
    [[nodiscard]] static qv::ECode getFieldKey(xmlNode* begin, xmlNode* stop, std::string& key);
    // Cuts the result out of the text into a preview of doc (none for a
    // HYPERLINK field or a field without result). qv::unexpected when the
    // delimiters lie in different containers or in a tracked change.
    [[nodiscard]] static qv::ECode extractFieldPreview(xmlNode* begin, xml::XmlElementSPtr& preview,
                                                       const xml::XmlDocSPtr& doc);
    // Every field below root; fields inside a result travel with it.
    [[nodiscard]] static qv::ECode extractAllFieldPreviews(xmlNode* root, const xml::XmlDocSPtr& doc,
                                                           FieldBeginToPreviewMap& beginToPreview);
    // Keys the previews by instruction and occurrence, and lists the parents
    // of each field's begin and end runs.
    [[nodiscard]] static qv::ECode makeKeyPreviewMap(const FieldBeginToPreviewMap& beginToPreview,
                                                     FieldKeyToPreviewMap& keyToPreview,
                                                     FieldNodePairs& paragraphPairs);
    // The key of the n-th field (from 1) with that instruction key.
    static std::string occurrenceKey(const std::string& key, unsigned long occurrence);
    // A consolidation set of one data binary per key, the key's bytes
    // carrying the preview's XML blob as metadata.
    [[nodiscard]] static qv::ECode getFieldPreviewSet(const FieldKeyToPreviewMap& keyToPreview,
                                                      orvek::XmlBlob::Builder& xmlBlobBuilder,
                                                      orvek::DataBinaryPartial::Builder& dataBinaryBuilder,
                                                      orvek::SetPartial::Builder& setBuilder);
    [[nodiscard]] static qv::ECode getFieldPreviewMap(const orvek::SetSPtr& set, FieldKeyToPreviewMap& keyToPreview);
    // Puts a copy of the preview back between the field's separate and end
    // runs, marked as the tracked change the field lies in.
    [[nodiscard]] static qv::ECode insertFieldPreview(xmlNode* begin, const xml::XmlElementSPtr& preview,
                                                      const DocxDocumentContextSPtr& context);
    // Every field below root gets the preview of its key; with the dirty
    // option every field but CITATION and INDEX is marked dirty.
    [[nodiscard]] static qv::ECode insertAllFieldPreviews(xmlNode* root, const FieldKeyToPreviewMap& keyToPreview,
                                                          const DocxDocumentContextSPtr& context);
};

} // namespace docx

#endif
