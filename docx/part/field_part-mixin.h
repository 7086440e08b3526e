#ifndef DOVETEL_DOCX_PART_FIELD_PART_MIXIN_H
#define DOVETEL_DOCX_PART_FIELD_PART_MIXIN_H

// Fields and content controls of word-processing content: reading the
// delimiter runs, instruction and type of complex fields, bringing simple
// fields and hyperlinks into the complex form, and the runs and marks the
// rebuild of merged content writes.

#include "core/error/object/error.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_fwd.h"
#include "docx/part/revision_part-mixin.h"

#include "orvek/object/dictionary-partial.h"
#include "orvek/object/xml_blob.h"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace xml {
class XmlElement;
typedef boost::shared_ptr<XmlElement> XmlElementSPtr;
class XmlNodeFreeBucket;
typedef boost::shared_ptr<XmlNodeFreeBucket> XmlNodeFreeBucketSPtr;
} // namespace xml

namespace ooxml {
class RelationshipIndex;
class RelationshipManager;
typedef boost::shared_ptr<RelationshipManager> RelationshipManagerSPtr;
} // namespace ooxml

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;

// Begin run of a field -> its preview, in document order.
typedef std::vector<std::pair<xmlNode*, xml::XmlElementSPtr>> FieldBeginToPreviewMap;
// Field key -> preview.
typedef std::map<std::string, xml::XmlElementSPtr> FieldKeyToPreviewMap;
typedef std::vector<std::pair<xmlNode*, xmlNode*>> FieldNodePairs;
// Field types that never get the dirty flag: "CITATION" and "INDEX".
extern const std::unordered_set<std::string> g_instrTextNoDirty;

class FieldDelimiters;

class FieldPartMixin {
public:
    // Every field result (preview) carries this descriptor. Nobody explains
    // one, so a result both legs changed differently stays whole from leg 1
    // and counts as a conflict.
    struct desc {
        static const orvek::DescriptorSPtr preview; // "docx field preview"
    };
    struct xns {
        static constexpr const char* r = "r";
        static constexpr const char* w = "w";
    };
    struct xelem {
        static constexpr const char* del = "del";
        static constexpr const char* delInstrText = "delInstrText";
        static constexpr const char* ffData = "ffData";
        static constexpr const char* fldChar = "fldChar";
        static constexpr const char* fldSimple = "fldSimple";
        static constexpr const char* hyperlink = "hyperlink";
        static constexpr const char* instrText = "instrText";
        static constexpr const char* ins = "ins";
        static constexpr const char* p = "p";
        static constexpr const char* pPr = "pPr";
        static constexpr const char* r = "r";
        static constexpr const char* rPr = "rPr";
        static constexpr const char* sdt = "sdt";
        static constexpr const char* sdtContent = "sdtContent";
        static constexpr const char* _preview = "_preview";
        static constexpr const char* _afterSeparate = "_afterSeparate";
        static constexpr const char* _beforeEnd = "_beforeEnd";
    };
    struct xattr {
        static constexpr const char* anchor = "anchor";
        static constexpr const char* dirty = "dirty";
        static constexpr const char* fldCharType = "fldCharType";
        static constexpr const char* id = "id";
        static constexpr const char* instr = "instr";
        static constexpr const char* tooltip = "tooltip";
    };
    struct xval {
        static constexpr const char* begin = "begin";
        static constexpr const char* end = "end";
        static constexpr const char* preserve = "preserve";
        static constexpr const char* separate = "separate";
        static constexpr const char* _true = "true";
        static constexpr const char* CITATION = "CITATION";
        static constexpr const char* HYPERLINK = "HYPERLINK";
        static constexpr const char* INDEX = "INDEX";
    };

    // Fields nested deeper than this are refused with qv::unable.
    static constexpr std::size_t theMaxFieldDepth = 1000;

    // A w:r of the namespace whose first w:fldChar has that w:fldCharType.
    static bool isFieldCharRun(xmlNs* wNs, xmlNode* node, const char* value);
    // The w namespace fields are read in, looked up at the root; null when
    // there is none.
    static xmlNs* fieldNamespace(xmlNode* root);
    // A run holding a field character of any type, w being the root's fieldNamespace.
    static bool holdsFieldChar(xmlNs* w, xmlNode* node);

    // The separate run (null when the field has none) and end run of the
    // field that begins at begin, and whether begin lies in a w:ins or w:del.
    // qv::unexpected when begin is no begin run, the field has no end, or
    // its delimiters lie at different depths or in different containers;
    // qv::unable when fields nest deeper than theMaxFieldDepth.
    [[nodiscard]] static qv::ECode detectMatchingDelimiters(xmlNode* begin, xmlNode*& separate, xmlNode*& end,
                                                            ETrackChangesType& type);
    // The field's first w:instrText when it has text, else null.
    [[nodiscard]] static qv::ECode getInstrText(xmlNode* begin, xmlNode*& instrText);
    // The first blank-separated word of the first instruction text, or empty.
    [[nodiscard]] static qv::ECode getFieldType(xmlNode* begin, std::string& type);
    // The same, with the delimiters of a FieldDelimiters pass.
    [[nodiscard]] static qv::ECode getInstrText(const FieldDelimiters& fields, xmlNode* begin,
                                                xmlNode*& instrText);
    [[nodiscard]] static qv::ECode getFieldType(const FieldDelimiters& fields, xmlNode* begin, std::string& type);
    // The body, cell or content control holding the paragraph of a delimiter
    // run (through a w:ins or w:del, which sets tracked), or null.
    static xmlNode* findTopContainer(xmlNode* run, bool& tracked);

    // Every w:fldSimple with a w:instr becomes begin, instruction,
    // separate, its children and end runs.
    [[nodiscard]] static qv::ECode convertSimpleFieldsToComplex(const xml::XmlDocSPtr& doc, xmlNode* root);
    // Delimiter runs and single instruction runs lose their w:rPr.
    [[nodiscard]] static qv::ECode scrubComplexFieldsProperties(const xml::XmlDocSPtr& doc, xmlNode* root);
    // Every w:hyperlink becomes a HYPERLINK field around its content.
    [[nodiscard]] static qv::ECode convertHyperlinksToFields(const ooxml::RelationshipManagerSPtr& relationships,
                                                             xmlNode* root);
    // The same for the w:hyperlink elements below a root as the caller's
    // walk found them, in document order: every one there is.
    [[nodiscard]] static qv::ECode convertHyperlinksToFields(const ooxml::RelationshipManagerSPtr& relationships,
                                                             const std::vector<xmlNode*>& hyperlinks);
    // One hyperlink: a link with a target (its relationship) or an anchor
    // becomes a field whose arguments are quoted; one with neither gives
    // its content to its parent. qv::null when the relationship is missing.
    [[nodiscard]] static qv::ECode convertHyperlinkToFldChars(const ooxml::RelationshipManagerSPtr& relationships,
                                                              xmlNode* hyperlink);
    // The same with the relationships looked up through an index.
    [[nodiscard]] static qv::ECode convertHyperlinkToFldChars(const ooxml::RelationshipIndex& relationships,
                                                              xmlNode* hyperlink);
    // A field argument in quotation marks, with "\" and "\"" escaped so that
    // the text can add no switch and end no argument.
    static std::string quoteFieldArgument(const std::string& text);

    // Appends to parent a new w:r holding the w:instrText (moved when it may
    // be adopted, else copied). qv::unexpected when it is no instrText.
    [[nodiscard]] static qv::ECode appendFieldInstrText(xmlNode* parent, const xml::XmlElementSPtr& instrText,
                                                        xmlNode*& run);
    // Appends to parent a new delimiter run of that type, also added to runs.
    [[nodiscard]] static qv::ECode appendFieldChar(xmlNode* parent, const char* value, std::vector<xmlNode*>& runs);
    // w:dirty="true" on the begin run's w:fldChar unless the field's type is
    // in g_instrTextNoDirty. qv::null without a w:fldChar.
    [[nodiscard]] static qv::ECode setAttributeDirty(xmlNs* wNs, xmlNode* beginRun);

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
    // field that the begin run starts, from the pass over its part;
    // qv::unexpected for a run that begins nothing or a field without end.
    [[nodiscard]] static qv::ECode matchDelimiters(const FieldDelimiters& fields, xmlNode* begin, xmlNode*& separate,
                                                   xmlNode*& end);
    // The texts of the instructions between begin and stop, form-field data
    // as compact XML, and nested fields' keys between "<<", ";;" and ">>".
    [[nodiscard]] static qv::ECode getFieldKey(const FieldDelimiters& fields, xmlNode* begin, xmlNode* stop,
                                               std::string& key);
    // Cuts the result out of the text into a preview of doc (none for a
    // HYPERLINK field or a field without result). qv::unexpected when the
    // delimiters lie in different containers or in a tracked change.
    [[nodiscard]] static qv::ECode extractFieldPreview(const FieldDelimiters& fields, xmlNode* begin,
                                                       xml::XmlElementSPtr& preview, const xml::XmlDocSPtr& doc);
    // Every field below root; fields inside a result travel with it. runs,
    // when given, are the runs below root that hold a field character, found
    // by the caller's walk.
    [[nodiscard]] static qv::ECode extractAllFieldPreviews(xmlNode* root, const xml::XmlDocSPtr& doc,
                                                           FieldBeginToPreviewMap& beginToPreview,
                                                           const std::vector<xmlNode*>* runs = nullptr);
    // Keys the previews by instruction and occurrence, and lists the parents
    // of each field's begin and end runs.
    [[nodiscard]] static qv::ECode makeKeyPreviewMap(const FieldBeginToPreviewMap& beginToPreview,
                                                     FieldKeyToPreviewMap& keyToPreview,
                                                     FieldNodePairs& paragraphPairs);
    // The key of the n-th field (from 1) with that instruction key.
    static std::string occurrenceKey(const std::string& key, unsigned long occurrence);
    // The previews as a dictionary by key, each an XML blob, so that a
    // result one leg edited survives a merge and results both legs edited
    // meet as a conflict.
    [[nodiscard]] static qv::ECode getFieldPreviewSet(const FieldKeyToPreviewMap& keyToPreview,
                                                      orvek::XmlBlob::Builder& xmlBlobBuilder,
                                                      orvek::DictionaryPartial::Builder& dictionaryBuilder);
    [[nodiscard]] static qv::ECode getFieldPreviewMap(const orvek::DictionarySPtr& previews,
                                                      FieldKeyToPreviewMap& keyToPreview);
    // Puts a copy of the preview back between the field's separate and end
    // runs, marked as the tracked change the field lies in.
    [[nodiscard]] static qv::ECode insertFieldPreview(const FieldDelimiters& fields, xmlNode* begin,
                                                      const xml::XmlElementSPtr& preview,
                                                      const DocxDocumentContextSPtr& context);
    // Every field below root gets the preview of its key; with the dirty
    // option every field but CITATION and INDEX is marked dirty.
    [[nodiscard]] static qv::ECode insertAllFieldPreviews(xmlNode* root, const FieldKeyToPreviewMap& keyToPreview,
                                                          const DocxDocumentContextSPtr& context);
};

// The delimiters of every complex field below a root, matched in one
// document-order pass with an explicit stack, for passes that look at many
// fields. Rebuild after changing the tree.
class FieldDelimiters {
public:
    struct Field {
        xmlNode* separate = nullptr;
        xmlNode* end = nullptr; // null: the field is never closed
    };

    // qv::unable when fields nest deeper than the cap. Unclosed fields are
    // recorded without an end; ends without a begin are ignored.
    [[nodiscard]] qv::ECode build(xmlNode* root);
    // The same from the runs below root that hold a field character, in
    // document order, found by the caller's walk.
    [[nodiscard]] qv::ECode build(xmlNode* root, const std::vector<xmlNode*>& runs);
    // The begin runs in document order.
    const std::vector<xmlNode*>& begins() const { return begins_; }
    // As detectMatchingDelimiters, from the recorded pass.
    [[nodiscard]] qv::ECode find(xmlNode* begin, xmlNode*& separate, xmlNode*& end,
                                 ETrackChangesType& type) const;
    // The recorded delimiters of the field that begin starts, unchecked;
    // null for a node that begins none.
    const Field* field(xmlNode* begin) const;

private:
    qv::ECode record(xmlNode* node, std::vector<xmlNode*>& open);

    xmlNs* w_ = nullptr;
    std::vector<xmlNode*> begins_;
    std::unordered_map<xmlNode*, Field> fields_;
};

} // namespace docx

#endif
