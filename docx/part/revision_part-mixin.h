#ifndef DOVETEL_DOCX_PART_REVISION_PART_MIXIN_H
#define DOVETEL_DOCX_PART_REVISION_PART_MIXIN_H

// Tracked changes in word-processing content: accepting those an input
// holds, refusing inputs that still hold some, removing revision save ids,
// and writing the marks of the merge's own changes into the result.

#include "core/error/object/error.h"
#include "core/xml/xml_doc.h"
#include "orvek/object/partial_support.h"

#include <cstdint>
#include <string>
#include <unordered_set>

namespace orvek {
class EMergeAction;
} // namespace orvek

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;

// Whether a field lies inside a tracked change; 0 until determined.
class ETrackChangesType {
    ORVEK_ENUM_VALUE(ETrackChangesType)
public:
    static constexpr ETrackChangesType no() { return ETrackChangesType(1); }
    static constexpr ETrackChangesType deleted() { return ETrackChangesType(2); }
    static constexpr ETrackChangesType inserted() { return ETrackChangesType(3); }
};

typedef std::unordered_set<std::string> NameSet;

// Elements dropped with their content when changes are accepted.
const NameSet& trackChangeRemoveElements();
// Elements replaced by their children when changes are accepted.
const NameSet& trackChangeCollapseElements();

class RevisionPartMixin {
public:
    struct xns {
        static constexpr const char* m = "m";
        static constexpr const char* w = "w";
    };
    struct xattr {
        static constexpr const char* author = "author";
        static constexpr const char* date = "date";
        static constexpr const char* id = "id";
        static constexpr const char* val = "val";
        static constexpr const char* vMerge = "vMerge";
    };
    struct xval {
        static constexpr const char* cont = "cont";
        static constexpr const char* _continue = "continue";
        static constexpr const char* rest = "rest";
        static constexpr const char* restart = "restart";
        static constexpr const char* needId = "_NEED_ID_";
        static constexpr const char* hyperlink = "Hyperlink";
    };
    static const char* const rsidAttributes[7];

    // Every element that marks a tracked change.
    static const NameSet& trackChangeCheckElements();

    // Rewrites the descendants of root as if every tracked change in them
    // had been accepted. doc keeps the part's document alive while removed
    // nodes wait to be freed. Without a "w" namespace at root nothing changes.
    [[nodiscard]] static qv::ECode acceptAllChanges(const xml::XmlDocSPtr& doc, xmlNode* root);
    // qv::reject ("One or more files being merged contain track changes.") when
    // a descendant of root marks a tracked change; qv::unexpected with the message
    // "...after we auto-accepted them." when the changes were accepted.
    [[nodiscard]] static qv::ECode checkForTrackChanges(xmlNode* root, bool accepted);
    // Removes the revision save ids of root and its descendants, and w:rsid elements.
    [[nodiscard]] static qv::ECode cleanUpRsids(xmlNode* root);
    // The same for one element, with w looked up at the root: true for a
    // w:rsid, which the caller removes.
    static bool cleanUpRsid(xmlNode* node, const xmlNs* w);
    // Block elements that may stay in a result as tracked deletions.
    static bool nodeCanHaveRevisionInfo(const std::string& name);

    // Marks a merged block element (p, tbl, sdt and the field-result
    // elements) as added or removed; action no leaves it unchanged.
    [[nodiscard]] static qv::ECode addRevisionInfo(xmlNode* node, const orvek::EMergeAction& action,
                                                   const std::string& author, const std::string& date, xmlNs* wNs,
                                                   const DocxDocumentContextSPtr& context);
    [[nodiscard]] static qv::ECode addInsRevisionInfoToP(xmlNode* paragraph, const std::string& author,
                                                         const std::string& date, xmlNs* wNs,
                                                         const DocxDocumentContextSPtr& context);
    [[nodiscard]] static qv::ECode addDelRevisionInfoToP(xmlNode* paragraph, const std::string& author,
                                                         const std::string& date, xmlNs* wNs,
                                                         const DocxDocumentContextSPtr& context);
    // Wrap the run in a new w:ins or w:del (mark).
    [[nodiscard]] static qv::ECode addInsRevisionInfoToR(xmlNode* run, const std::string& author,
                                                         const std::string& date, xmlNs* wNs,
                                                         const DocxDocumentContextSPtr& context, xmlNode*& mark);
    [[nodiscard]] static qv::ECode addDelRevisionInfoToR(xmlNode* run, const std::string& author,
                                                         const std::string& date, xmlNs* wNs,
                                                         const DocxDocumentContextSPtr& context, xmlNode*& mark);
    // w:id (the next tracked-change id, "_NEED_ID_" without a context),
    // w:author, and w:date when the date is not empty.
    [[nodiscard]] static qv::ECode putPropsOnTrackingNode(xmlNode* mark, xmlNs* wNs, const std::string& author,
                                                          const std::string& date,
                                                          const DocxDocumentContextSPtr& context);
    // Gets or makes node/childName/markName and gives the mark its attributes.
    [[nodiscard]] static qv::ECode addRevisionInfoToNamedChild(xmlNode* node, const char* childName,
                                                               const std::string& author, const std::string& date,
                                                               xmlNs* wNs, const char* markName, int childPosition,
                                                               int markPosition,
                                                               const DocxDocumentContextSPtr& context);
    // Appends to rPr a w:rPrChange holding a copy of it, unless it already
    // ends with one or carries the Hyperlink character style.
    [[nodiscard]] static qv::ECode rPrChangeWorkaround(xmlNs* wNs, const std::string& author,
                                                       const std::string& date, const DocxDocumentContextSPtr& context,
                                                       xmlNode* rPr);
    // Keeps in a copy of previous properties (w:rPr or w:pPr) only what
    // previous properties may hold: no change marks, no w:sectPr and no
    // paragraph-mark run properties in a w:pPr.
    static void cleanPropertiesSnapshot(xmlNode* properties, xmlNs* wNs);
    // A custom XML insertion or deletion range pair; the end carries the
    // start's w:id only.
    [[nodiscard]] static qv::ECode makeCustomXmlRevNodes(xmlDoc* doc, bool deleted, const std::string& author,
                                                         const std::string& date, xmlNs* wNs,
                                                         const DocxDocumentContextSPtr& context, xmlNode*& start,
                                                         xmlNode*& end);
    // The action, author, date and id of a w:ins or w:del.
    [[nodiscard]] static qv::ECode getRevisionInfo(xmlNode* mark, orvek::EMergeAction& action, std::string& author,
                                                   std::string& date, std::uint64_t& id);
    [[nodiscard]] static qv::ECode addInsRevisionInfoToFieldPreview(xmlNode* node, const std::string& author,
                                                                    const std::string& date, xmlNs* wNs,
                                                                    const DocxDocumentContextSPtr& context);
    [[nodiscard]] static qv::ECode addDelRevisionInfoToFieldPreview(xmlNode* node, const std::string& author,
                                                                    const std::string& date, xmlNs* wNs,
                                                                    const DocxDocumentContextSPtr& context);
    // Gives property-change marks written without a context their ids.
    [[nodiscard]] static qv::ECode regeneratePrChangeIds(xmlNode* root, const DocxDocumentContextSPtr& context);
};

} // namespace docx

#endif
