#ifndef DOVETEL_OPEN_XML_PART_PART_H
#define DOVETEL_OPEN_XML_PART_PART_H

// A package part as a merge object: an archive entry, read lazily, that
// knows its content type and parses itself into XML on request.

#include "core/xml/xml_doc.h"
#include "open_xml/part/part-partial.h"

namespace ooxml {

class Part : public PartPartial {
public:
    // The part's bytes parsed now, with the namespace prefixes made
    // canonical for its content type. Reading and parsing failures pass on.
    [[nodiscard]] virtual qv::ECode getXmlDoc(xml::XmlDocSPtr& doc) const;
    // The same for a caller that reads the tree and drops it: a tree parsed
    // here is freed at once on the caller's thread, where the next parse
    // reuses its memory.
    [[nodiscard]] virtual qv::ECode readXmlDoc(xml::XmlDocSPtr& doc) const;

protected:
    friend class PartPartial;
    friend class PartPartial::Builder;

    Part() = default;
    Part(const Part&) = default;
};

} // namespace ooxml

#endif
