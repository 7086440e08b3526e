/*
 * Decides whether an item named by the slide list really is a slide, going by its root element and
 * not by its path or content type. An item that fails is reported as qv::unexpected with its part
 * path in the message, as far as it has one.
 */
#include "pptx/part/slide_part.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "open_xml/object/log_text.h"
#include "open_xml/part/xml_part.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/object_factory.h"

namespace pptx {

const orvek::DescriptorSPtr SlidePart::desc::slide = orvek::DescriptorFactory::create("slide");
const ooxml::ContentTypeSPtr SlidePart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
const ooxml::RelationshipTypeSPtr SlidePart::theRelationshipType = ooxml::RelationshipTypeFactory::create(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide");
const ooxml::PartPathSPtr SlidePart::thePathPattern = ooxml::PartPathFactory::create("/ppt/slides/slide0.xml");
const xml::NamespaceName SlidePart::xns::p{"p"};
const xml::ElementName SlidePart::xelem::sld{"sld"};

qv::ECode SlidePart::checkIsSlide(const orvek::BlobSPtr& item) {
    // The null test and the type test guard the downcast. A part of another kind, or one without
    // an element, falls through to the error below.
    if (item && orvek::ObjectFactory::isA(item, ooxml::XmlPartPartial::staticInprocId())) {
        const ooxml::XmlPartSPtr part = ooxml::XmlPartPartial::downcast(item);
        if (part->xmlElement() && xml::XmlElement::isElement(part->xmlElement()->node(), xns::p, xelem::sld))
            return qv::ok;
    }
    // Looks at the item again as a plain part, so that one without XML can still be named. A slide
    // layout put in the list fails the p:sld test and is reported with its own path; a null item
    // or a part without a path gives an empty string.
    const ooxml::PartSPtr part = item && orvek::ObjectFactory::isA(item, ooxml::PartPartial::staticInprocId())
                                     ? ooxml::PartPartial::downcast(item)
                                     : ooxml::PartSPtr();
    const std::string path = part && part->path() ? part->path()->value() : std::string();
    const std::string message = qv::withDetails("the slide list names a part that is not a slide",
                                                {{"part", ooxml::logText(path)}});
    return QV_FAIL(qv::unexpected, message.c_str());
}

} // namespace pptx
