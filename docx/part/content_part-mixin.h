#ifndef DOVETEL_DOCX_PART_CONTENT_PART_MIXIN_H
#define DOVETEL_DOCX_PART_CONTENT_PART_MIXIN_H

// The toolbox of every part that holds paragraphs: the preprocessing that
// normalises an input version before it is explained, and the
// postprocessing that gives the packed result fresh ids, its own chart
// relationships and unique control names. The toolbox operations of the
// bases are open to the content parts that derive from it.

#include "core/error/object/error.h"
#include "core/xml/purifier.h"
#include "core/xml/xml_doc.h"
#include "docx/configuration/docx_merge_options.h"
#include "docx/content/activex_object.h"
#include "docx/content/drawing.h"
#include "docx/content/shapetype.h"
#include "docx/part/annotation_part-mixin.h"
#include "docx/part/field_part-mixin.h"
#include "docx/part/numbering_part-mixin.h"
#include "docx/part/paragraph_part-mixin.h"
#include "docx/part/revision_part-mixin.h"

#include <boost/shared_ptr.hpp>

namespace ooxml {
class Part;
typedef boost::shared_ptr<Part> PartSPtr;
class RelationshipManager;
typedef boost::shared_ptr<RelationshipManager> RelationshipManagerSPtr;
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;
class ElementNames;

class ContentPartMixin : protected ActiveXObject,
                         protected AnnotationPartMixin,
                         protected FieldPartMixin,
                         protected NumberingPartMixin,
                         protected ParagraphPartMixin,
                         protected RevisionPartMixin,
                         protected Drawing,
                         protected Shapetype {
public:
    struct xns {
        static constexpr const char* c = "c";
        static constexpr const char* m = "m";
        static constexpr const char* r = "r";
        static constexpr const char* w = "w";
        static constexpr const char* w14 = "w14";
    };
    struct xelem {
        static constexpr const char* attr = "attr";
        static constexpr const char* chart = "chart";
        static constexpr const char* ctrlPr = "ctrlPr";
        static constexpr const char* e = "e";
        static constexpr const char* footerReference = "footerReference";
        static constexpr const char* headerReference = "headerReference";
        static constexpr const char* p = "p";
        static constexpr const char* pPr = "pPr";
        static constexpr const char* rFonts = "rFonts";
        static constexpr const char* rPr = "rPr";
        static constexpr const char* sdtEndPr = "sdtEndPr";
        static constexpr const char* smartTagPr = "smartTagPr";
        static constexpr const char* sSupPr = "sSupPr";
        static constexpr const char* sSup = "sSup";
        static constexpr const char* sup = "sup";
        static constexpr const char* tbl = "tbl";
        static constexpr const char* tblPrEx = "tblPrEx";
        static constexpr const char* tblW = "tblW";
        static constexpr const char* tcPr = "tcPr";
        static constexpr const char* trPr = "trPr";
    };
    struct xattr {
        static constexpr const char* hint = "hint";
        static constexpr const char* id = "id";
        static constexpr const char* name = "name";
        static constexpr const char* paraId = "paraId";
        static constexpr const char* textId = "textId";
        static constexpr const char* type = "type";
        static constexpr const char* w = "w";
    };
    struct xval {
        static constexpr const char* _0 = "0";
        static constexpr const char* _auto = "auto";
    };

    // Normalises one input version of a part: annotations, volatile ids and
    // empty properties go, tracked changes are accepted when the options ask,
    // fields and hyperlinks (with relationships) become complex fields and
    // runs are joined. qv::reject (or the accept's failure) for tracked changes left, qv::reject
    // for several sections with their own headers or footers. With `names`,
    // the element names the content may hold afterwards. The warning about
    // annotations left out names `part` and its input.
    [[nodiscard]] static qv::ECode preprocessContent(const MergeOptions& options,
                                                     const ooxml::RelationshipManagerSPtr& relationships,
                                                     const xml::XmlDocSPtr& doc, xmlNode* root,
                                                     ElementNames* names = nullptr,
                                                     const ooxml::PartSPtr& part = ooxml::PartSPtr());
    // How messages name an input: "base", "leg 1" or "leg 2".
    static const char* inputName(const orvek::ObjectPartial::ESourceId& source);
    // Finishes the packed content of a part: fresh drawing, numbering-change,
    // object, shape and property-change ids, charts referenced twice given
    // their own relationships (with the relationships part) and unique
    // control names. names, when given, are those of the content's
    // elements, found by the caller's own walk.
    [[nodiscard]] static qv::ECode postprocessContent(const ooxml::RelationshipPartSPtr& relationships,
                                                      xmlNode* root, const DocxDocumentContextSPtr& context,
                                                      const ElementNames* names = nullptr);

    // Every c:chart after the first with the same r:id gets a clone of that
    // relationship. qv::null for a c:chart without r:id.
    [[nodiscard]] static qv::ECode fixMultiplyReferencedParts(const ooxml::RelationshipManagerSPtr& relationships,
                                                              xmlNode* root, const DocxDocumentContextSPtr& context);
    // qv::reject when a section other than the last has its own header or
    // footer reference.
    [[nodiscard]] static qv::ECode checkForMultipleSectionsWithHeadersOrFooters(xmlNode* root);
    // The message of that refusal.
    static constexpr const char* theOwnSectionsRefusal =
        "Merging of docx files with multiple sections that have different headers or footers is not supported.";
    // Sorts the w:attr children of every smartTagPr by w:name; qv::unexpected for
    // a child that is no w:attr with a w:name.
    [[nodiscard]] static qv::ECode sortSmartTagPrChildren(xmlNode* root);

    // Raises the context's drawing, object and shape counters above the ids
    // the content of a part written unchanged already uses.
    static void reserveIdsOf(xmlNode* root, const DocxDocumentContextSPtr& context);
};

// The rules that strip empty and default properties and volatile ids.
class ContentPurifier : public xml::Purifier {
public:
    ContentPurifier();
    ~ContentPurifier() override;
};

typedef boost::shared_ptr<ContentPurifier> ContentPurifierSPtr;

// Null until start-up level 5.
extern ContentPurifierSPtr gPurifier;

} // namespace docx

#endif
