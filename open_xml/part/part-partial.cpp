/*
 * Ties package parts into the object system: the builder starts from a fresh Part, and static
 * registration makes the kind clonable and known as a descendant of its bases. The path setter
 * converts what it is given into a part path, which is what lets path() cast without a check.
 */
#include "open_xml/part/part-partial.h"

#include "open_xml/part/part.h"
#include "orvek/object/object_factory.h"

namespace ooxml {

ORVEK_PARTIAL_DEFINITIONS(PartPartial, Part, "open_xml.object.Part")
ORVEK_BUILDER_DEFINITIONS(PartPartial, Part, zip::ZipBinaryPartial)

PartPartial::PartPartial() = default;
PartPartial::PartPartial(const PartPartial&) = default;
PartPartial::~PartPartial() = default;

PartPartial::Builder::Builder() : zip::ZipBinaryPartial::Builder(new Part()) {}

// A null path clears the field.
PartPartial::Builder& PartPartial::Builder::set_path(const zip::ZipPathSPtr& value) {
    if (value)
        zip::ZipBinaryPartial::Builder::set_path(PartPathPartial::Builder(*value).finalize());
    else
        zip::ZipBinaryPartial::Builder::clear_path();
    return *this;
}

// Runs during static initialisation; the chain stops at the first registration that returns false.
[[maybe_unused]] bool g_init_Part =
    orvek::ObjectFactory::registerCloneFunction(PartPartial::staticInprocId(), &PartPartial::clone) &&
    orvek::ObjectFactory::registerRelationship(zip::ZipBinaryPartial::staticInprocId(), PartPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::BinaryPartial::staticInprocId(), PartPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::BlobPartial::staticInprocId(), PartPartial::staticInprocId()) &&
    orvek::ObjectFactory::registerRelationship(orvek::ObjectPartial::staticInprocId(), PartPartial::staticInprocId());

} // namespace ooxml
