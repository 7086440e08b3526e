#ifndef DOVETEL_OPEN_XML_OBJECT_OOXML_METADATA_H
#define DOVETEL_OPEN_XML_OBJECT_OOXML_METADATA_H

// Metadata of one package input. The word-processing and presentation
// documents derive their metadata from it and say how it merges as a group.

#include "open_xml/object/ooxml_metadata-partial.h"

namespace orvek {
class Group;
typedef boost::shared_ptr<Group> GroupSPtr;
} // namespace orvek

namespace ooxml {

class OoxmlMetadata : public OoxmlMetadataPartial {
public:
    // The metadata as a merge group.
    [[nodiscard]] virtual qv::ECode convertToGroup(orvek::GroupSPtr& group) = 0;

protected:
    friend class OoxmlMetadataPartial;
    friend class OoxmlMetadataPartial::Builder;

    OoxmlMetadata() = default;
    OoxmlMetadata(const OoxmlMetadata&) = default;
};

} // namespace ooxml

#endif
