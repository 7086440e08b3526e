/*
 * Defines the generated members of the XML part's field layer and its builder, and registers the
 * type with the object factory while static objects are initialized.
 */
#include "open_xml/part/xml_part-partial.h"

#include "core/xml/xml_element.h"
#include "open_xml/part/xml_part.h"
#include "orvek/object/object_factory.h"

namespace ooxml {

ORVEK_PARTIAL_DEFINITIONS(XmlPartPartial, XmlPart, "open_xml.object.XmlPart")
ORVEK_BUILDER_DEFINITIONS(XmlPartPartial, XmlPart, PartPartial)

XmlPartPartial::XmlPartPartial() = default;
XmlPartPartial::XmlPartPartial(const XmlPartPartial&) = default;
XmlPartPartial::~XmlPartPartial() = default;

// Passes a new XmlPart to the base builder, so the inherited part setters and the xmlElement
// setter fill the same object.
XmlPartPartial::Builder::Builder() : PartPartial::Builder(new XmlPart()) {}

// Exists for its initializer's side effects; the value itself is not read here. The && chain stops
// at the first registration that returns false, leaving the later ones undone.
[[maybe_unused]] bool g_init_XmlPart =
    orvek::ObjectFactory::registerCloneFunction(XmlPartPartial::staticInprocId(), &XmlPartPartial::clone) &&
    orvek::ObjectFactory::registerRelationship(PartPartial::staticInprocId(), XmlPartPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(zip::ZipBinaryPartial::staticInprocId(),
                                               XmlPartPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::BinaryPartial::staticInprocId(),
                                               XmlPartPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::BlobPartial::staticInprocId(), XmlPartPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::ObjectPartial::staticInprocId(),
                                               XmlPartPartial::staticInprocId());

} // namespace ooxml
