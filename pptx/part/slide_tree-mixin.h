#ifndef DOVETEL_PPTX_PART_SLIDE_TREE_MIXIN_H
#define DOVETEL_PPTX_PART_SLIDE_TREE_MIXIN_H

// The cleaning of slide, notes slide, layout and master trees as they are
// read, before their checksums are taken: spell-check and dirty marks and
// run languages go, empty property elements go, date-time fields lose
// their preview text and adjacent runs with equal formatting are joined,
// so that versions differing only in such markup compare equal.

#include "core/error/object/error.h"
#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/attribute_value.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_href.h"
#include "core/xml/primitive/namespace_name.h"
#include "core/xml/purifier.h"

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <string>

namespace pptx {

// The field type of a date-time field.
extern const char datetimeFigureOut[];

class SlideTreeMixin {
public:
    struct xns {
        static const xml::NamespaceName a;
    };
    struct xuri {
        static const xml::NamespaceHref p14;
    };
    struct xelem {
        static const xml::ElementName endParaRPr;
        static const xml::ElementName fld;
        static const xml::ElementName modId;
        static const xml::ElementName pPr;
        static const xml::ElementName rPr;
        static const xml::ElementName t;
    };
    struct xattr {
        static const xml::AttributeName dirty;
        static const xml::AttributeName err;
        static const xml::AttributeName id;
        static const xml::AttributeName lang;
        static const xml::AttributeName smtClean;
        static const xml::AttributeName type;
        static const xml::AttributeName val;
    };
    struct xval {
        static const xml::AttributeValue _0;
        static const xml::AttributeValue _1;
    };

    // The slide-tree rules of gPurifier over the tree under the node;
    // qv::null before start-up.
    [[nodiscard]] static qv::ECode purify(xmlNode* node);
    // Empties the text of every DrawingML a:t directly inside an a:fld of
    // type "datetimeFigureOut"; other fields keep their preview.
    [[nodiscard]] static qv::ECode cleanFieldPreviews(xmlNode* node);
    // Gives the n-th DrawingML a:fld of the tree (in document order, from 0)
    // the id fieldId(n), and the n-th p14:modId the val n + 1: both are
    // drawn anew by some programs at every save, and nothing refers to them.
    // The fields of one tree keep ids that differ from each other.
    [[nodiscard]] static qv::ECode settleSaveIdentifiers(xmlNode* node);
    // The GUID, in braces and upper case, of the n-th field of a tree.
    static std::string fieldId(std::size_t n);
    // The cleaning of a slide, notes slide, layout or singleton master as
    // read: purify, cleanFieldPreviews, settleSaveIdentifiers, then the
    // joining of equal DrawingML runs; the first failure ends it (earlier
    // steps stay done).
    [[nodiscard]] static qv::ECode preprocessContent(xmlNode* node);
};

// Removes, in DrawingML: dirty="0" and smtClean="0" anywhere, lang on
// a:rPr and a:endParaRPr, err="1" on a:rPr, then a:pPr, a:rPr and
// a:endParaRPr left without attributes and children.
class SlideTreePurifier : public xml::Purifier {
public:
    SlideTreePurifier();
    ~SlideTreePurifier() override;
};

typedef boost::shared_ptr<SlideTreePurifier> SlideTreePurifierSPtr;

// Made at start-up level 3; empty before.
extern SlideTreePurifierSPtr gPurifier;

} // namespace pptx

#endif
