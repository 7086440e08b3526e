#ifndef DOVETEL_OPEN_XML_PART_PROPERTY_DICTIONARY_H
#define DOVETEL_OPEN_XML_PART_PROPERTY_DICTIONARY_H

// What the two property parts share: a part explained as a dictionary of
// one XML blob per child element, and the merged dictionary packed back
// into the handler's output document.

#include "core/xml/primitive/element_id.h"
#include "open_xml/part/part_base.h"
#include "orvek/xml/xml_element_transformer.h"

#include <vector>

namespace ooxml {

// `object` must be a package part (else qv::null); the entries carry the
// handler's source and `property`, the dictionary `dictionary`.
[[nodiscard]] qv::ECode explainPropertyDictionary(const PartBase& handler, const orvek::ObjectSPtr& object,
                                                  const orvek::DescriptorSPtr& dictionary,
                                                  const orvek::DescriptorSPtr& property,
                                                  const std::vector<xml::ElementId>& notCanonical,
                                                  orvek::ObjectSPtr& out);

// The entries' elements under the output root, their namespaces declared
// there, sorted by prefix, then name, and the output as the handler's part.
// qv::null for an object that is not a dictionary or no output document.
[[nodiscard]] qv::ECode packPropertyDictionary(PartBase& handler, const orvek::ObjectSPtr& object,
                                               orvek::XmlDocKeepAlive& keepAlive, orvek::ObjectSPtr& out);

} // namespace ooxml

#endif
