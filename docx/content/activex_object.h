#ifndef DOVETEL_DOCX_CONTENT_ACTIVEX_OBJECT_H
#define DOVETEL_DOCX_CONTENT_ACTIVEX_OBJECT_H

// Ids of embedded OLE objects and ActiveX controls and of their VML shapes:
// blanked before the merge, given afresh from the document context's object
// and shape counters after packing; control names made unique.

#include "core/error/object/error.h"
#include "core/xml/xml_fwd.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace docx {

class DocxDocumentContext;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;

class ActiveXObject {
public:
    struct xns {
        static constexpr const char* o = "o";
        static constexpr const char* v = "v";
        static constexpr const char* w = "w";
    };
    struct xelem {
        static constexpr const char* control = "control";
        static constexpr const char* imagedata = "imagedata";
        static constexpr const char* object = "object";
        static constexpr const char* OLEObject = "OLEObject";
        static constexpr const char* shape = "shape";
    };
    struct xattr {
        static constexpr const char* id = "id";
        static constexpr const char* name = "name";
        static constexpr const char* ObjectID = "ObjectID";
        static constexpr const char* ShapeID = "ShapeID";
        static constexpr const char* shapeid = "shapeid";
    };
    // Candidates name_1 .. name_9999 are tried for a repeated control name.
    static const int theMaxControlNameSuffix = 9999;

    // ShapeID and ObjectID of every o:OLEObject become empty.
    [[nodiscard]] static qv::ECode scrubOLEObjectObjectIDs(xmlNode* root);
    // The id of a v:shape and the w:shapeid of a w:control directly in a
    // w:object become empty.
    [[nodiscard]] static qv::ECode scrubActiveXObjectShapes(xmlNode* root);
    // The two for one element, with o, w and v looked up at the root.
    static void scrubOLEObjectObjectID(xmlNode* node, const xmlNs* o);
    static void scrubActiveXObjectShape(xmlNode* node, xmlNs* w, const xmlNs* v);
    // An OLE object with an empty ShapeID gets the next shape number, shared
    // with the shape without id before it in the same w:object; an empty
    // ObjectID becomes "_" and the next object number.
    [[nodiscard]] static qv::ECode regenerateOLEObjectObjectIDs(xmlNode* root, const DocxDocumentContextSPtr& context);
    // A control with an empty w:shapeid gets the next shape number, shared
    // with the shape without id before it in the same w:object.
    [[nodiscard]] static qv::ECode regenerateActiveXObjectShapes(xmlNode* root,
                                                                 const DocxDocumentContextSPtr& context);
    // Later controls of a name already used become name_1, name_2, ...;
    // qv::unexpected "Failed to generate a new unique name for the control".
    [[nodiscard]] static qv::ECode unifyControlNames(xmlNode* root);
    // The w:name of the object's first control child: qv::null without a
    // name, qv::unexpected without a control.
    [[nodiscard]] static qv::ECode getObjectControlName(xmlNs* wNamespace, xmlNode* object, std::string& name);
    [[nodiscard]] static qv::ECode setObjectControlName(xmlNs* wNamespace, const std::string& name, xmlNode* object);

    // The largest numbers the regeneration could write that the part
    // already uses: object numbers of ObjectIDs "_n" and shape numbers of
    // decimal ShapeIDs, w:shapeids and ids of shapes in a w:object.
    static void highestIds(xmlNode* root, std::int64_t& object, std::int64_t& shape);
    // The namespaces highestIds looks up at the root (null when missing).
    struct IdNamespaces {
        xmlNs* o;
        xmlNs* w;
        xmlNs* v;
    };
    static IdNamespaces idNamespaces(xmlNode* root);
    // One element's part of highestIds.
    static void raiseToHighestIds(xmlNode* node, const IdNamespaces& namespaces, std::int64_t& object,
                                  std::int64_t& shape);
};

} // namespace docx

#endif
