/*
 * Supplies the generated members of the XML blob's field layer and registers the type with the
 * object factory during static initialization.
 */
#include "orvek/object/xml_blob-partial.h"

#include "core/xml/xml_attribute.h"
#include "core/xml/xml_element.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/xml_blob.h"

namespace orvek {

ORVEK_PARTIAL_DEFINITIONS(XmlBlobPartial, XmlBlob, "orvek.object.XmlBlob")
ORVEK_BUILDER_DEFINITIONS(XmlBlobPartial, XmlBlob, BlobPartial)

XmlBlobPartial::XmlBlobPartial() = default;
XmlBlobPartial::XmlBlobPartial(const XmlBlobPartial&) = default;
XmlBlobPartial& XmlBlobPartial::operator=(const XmlBlobPartial&) = default;
XmlBlobPartial::~XmlBlobPartial() = default;

// The builder fills an XmlBlob, not a bare partial, so finished objects have the final type.
XmlBlobPartial::Builder::Builder() : BlobPartial::Builder(new XmlBlob()) {}

// Each ancestor is registered separately, Blob as well as Object. The chain stops at the first
// registration that returns false.
[[maybe_unused]] bool g_init_XmlBlob =
    ObjectFactory::registerCloneFunction(XmlBlobPartial::staticInprocId(), &XmlBlobPartial::clone) &&
    ObjectFactory::registerRelationship(BlobPartial::staticInprocId(), XmlBlobPartial::staticInprocId()) &&
    ObjectFactory::registerRelationship(ObjectPartial::staticInprocId(), XmlBlobPartial::staticInprocId());

} // namespace orvek
