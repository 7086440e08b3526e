#ifndef DOVETEL_OPEN_XML_PART_OOXML_PART_H
#define DOVETEL_OPEN_XML_PART_OOXML_PART_H

// The record of one part the package writer will write: filled from a
// merged directory entry, from a part or from another record. A record
// holds bytes or an element, never both. It belongs to the one pack that
// made it.

#include "core/error/object/error.h"
#include "open_xml/part/ooxml_part-partial.h"

#include <unordered_map>

namespace orvek {
class Blob;
typedef boost::shared_ptr<Blob> BlobSPtr;
} // namespace orvek

namespace ooxml {

class Part;
typedef boost::shared_ptr<Part> PartSPtr;
class OoxmlPart;
typedef boost::shared_ptr<OoxmlPart> OoxmlPartSPtr;

class OoxmlPart : public OoxmlPartPartial {
public:
    // The writer's records by part name.
    typedef std::unordered_map<PartPathSPtr, OoxmlPartSPtr, PartPath::hasher, PartPath::hasher> PartMap;

    // From a merged directory entry, a complex blob of two members: the part
    // (an XML part gives its element, another part its bytes) and its
    // relationships blob or null. qv::unexpected for another shape.
    [[nodiscard]] qv::ECode init(const orvek::BlobSPtr& entry);
    // The part's own name, content type and bytes (also for an XML part).
    [[nodiscard]] qv::ECode init(const PartPathSPtr& path, const PartSPtr& part);
    // The given name with the other record's content, shared; its
    // relationships in a new list. Always qv::ok.
    [[nodiscard]] qv::ECode init(const PartPathSPtr& path, const OoxmlPartSPtr& other);

    // A copy of the source named by the first free "_n" suffix (n from 1)
    // among the map's names; the caller enters it into the map.
    [[nodiscard]] static qv::ECode clonePart(const OoxmlPartSPtr& source, const PartMap& parts, OoxmlPartSPtr& clone);
};

} // namespace ooxml

#endif
