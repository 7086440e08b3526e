#ifndef DOVETEL_DOCX_CONTENT_SHAPETYPE_H
#define DOVETEL_DOCX_CONTENT_SHAPETYPE_H

// VML shape templates (v:shapetype) of one document: taken out of the
// content of its parts before the merge and kept in one set, shape ids
// removed, and a copy of each template a packed part uses put back before
// its first use.

#include "core/error/object/error.h"
#include "core/xml/xml_doc.h"
#include "orvek/object/blob.h"
#include "orvek/object/xml_blob.h"

#include <functional>
#include <string>
#include <vector>

namespace orvek {
class Set;
typedef boost::shared_ptr<Set> SetSPtr;
} // namespace orvek

namespace docx {

class Shapetype {
public:
    struct xns {
        static constexpr const char* v = "v";
        static constexpr const char* w = "w";
        static constexpr const char* wp = "wp";
    };
    struct xelem {
        static constexpr const char* shapetype = "shapetype";
        static constexpr const char* shape = "shape";
        static constexpr const char* group = "group";
        static constexpr const char* arc = "arc";
        static constexpr const char* curve = "curve";
        static constexpr const char* line = "line";
        static constexpr const char* oval = "oval";
        static constexpr const char* polyline = "polyline";
        static constexpr const char* rect = "rect";
        static constexpr const char* roundrect = "roundrect";
        static constexpr const char* control = "control";
        static constexpr const char* object = "object";
        static constexpr const char* pict = "pict";
        static constexpr const char* OLEObject = "OLEObject";
    };
    struct xattr {
        static constexpr const char* id = "id";
        static constexpr const char* name = "name";
        static constexpr const char* type = "type";
    };

    // Detaches every v:shapetype of the part and appends it to shapetypes
    // as an XML blob with the builder's descriptor and source.
    [[nodiscard]] static qv::ECode extractShapetypes(const xml::XmlDocSPtr& doc, xmlNode* const& root,
                                                     orvek::XmlBlob::Builder& builder,
                                                     std::vector<orvek::BlobSPtr>& shapetypes);
    // Removes the templates left in the part and the id of every VML shape.
    [[nodiscard]] static qv::ECode scrubShapetypeIds(xmlNode* root);
    // The same for one element with v looked up at the root: true for a
    // template, which the caller removes; a shape loses its id.
    static bool scrubShapetypeId(xmlNode* node, const xmlNs* v);
    // The node's id; qv::null without one.
    [[nodiscard]] static qv::ECode getShapetypeId(xmlNode* const& node, std::string& id);

    // The document's templates; empty until set.
    const orvek::SetSPtr& shapetypes() const { return shapetypes_; }
    void setShapetypes(const orvek::SetSPtr& shapetypes) { shapetypes_ = shapetypes; }
    // Templates of another input, consulted after this one's: for every id
    // the first holder wins (this document, then the others in the order
    // they were added), so a shape only a leg added keeps its template.
    void addFallbackShapetypes(const Shapetype& other);

    // Puts a copy of each template the packed content uses immediately
    // before its first use. qv::impossible when the content still holds a
    // template, qv::unexpected "bad shape.type field" for a type without "#",
    // qv::null for a template without an id.
    [[nodiscard]] qv::ECode updateShapetypes(xmlNode* root) const;
    // Called on each node of the tree the update leaves, in document order.
    typedef std::function<void(xmlNode*)> Visit;
    // The same, the walk visiting the tree on the way: what it places with
    // the shape that needs it. Without a v namespace at the root the tree
    // is only visited.
    [[nodiscard]] qv::ECode updateShapetypes(xmlNode* root, const Visit& visit) const;

private:
    orvek::SetSPtr shapetypes_;
    std::vector<orvek::SetSPtr> fallbacks_;
};

typedef boost::shared_ptr<Shapetype> ShapetypeSPtr;

} // namespace docx

#endif
