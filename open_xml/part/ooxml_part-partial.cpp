/*
 * Compiles the record's constructor and destructor with the xml::XmlElement header included.
 */
#include "open_xml/part/ooxml_part-partial.h"

#include "core/xml/xml_element.h"

namespace ooxml {

OoxmlPartPartial::OoxmlPartPartial() = default;
OoxmlPartPartial::~OoxmlPartPartial() = default;

} // namespace ooxml
