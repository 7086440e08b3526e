#ifndef DOVETEL_OPEN_XML_PART_OOXML_PART_PARTIAL_H
#define DOVETEL_OPEN_XML_PART_OOXML_PART_PARTIAL_H

// Field layer of the records of written parts: name, content type, raw
// bytes or root element, and outgoing relationships.

#include "core/primitive/data/data.h"
#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"
#include "open_xml/object/relationship-partial.h"
#include "orvek/object/partial_support.h"

#include <vector>

namespace xml {
class XmlElement;
typedef boost::shared_ptr<XmlElement> XmlElementSPtr;
} // namespace xml

namespace ooxml {

#define OOXML_OOXML_PART_FIELDS(X)                                       \
    X(FIELD, PartPathSPtr, path, )                                        \
    X(FIELD, ContentTypeSPtr, contentType, )                              \
    /* The raw bytes of a part that is not written from an element. */   \
    X(FIELD, primitive::DataSPtr, data, )                                 \
    /* The root element of an XML part. */                                \
    X(FIELD, xml::XmlElementSPtr, xmlElement, )                           \
    /* The part's outgoing relationships. */                              \
    X(LIST, RelationshipSPtr, relationships, )

class OoxmlPartPartial {
public:
    OoxmlPartPartial();
    ~OoxmlPartPartial();

    ORVEK_RECORD_FIELDS(OoxmlPartPartial, OOXML_OOXML_PART_FIELDS)
};

} // namespace ooxml

#endif
