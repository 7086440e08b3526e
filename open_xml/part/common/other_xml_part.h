#ifndef DOVETEL_OPEN_XML_PART_OTHER_XML_PART_H
#define DOVETEL_OPEN_XML_PART_OTHER_XML_PART_H

// An XML part of a kind no format knows (web extension task panes, say)
// whose relationships part was explained, so that it is handed over even
// when no input changed it: merged whole, its relationship ids following
// their renumbering. Each part name has a descriptor of its own, so that
// the merged blob is packed by the handler of its part. Versions changed
// apart are not merged.

#include "open_xml/part/common/whole_xml_part.h"

namespace ooxml {

class OtherXmlPart : public WholeXmlPart {
public:
    // relationships may be empty.
    OtherXmlPart(const orvek::DocumentSPtr& document, const PartPathSPtr& path, const ContentTypeSPtr& contentType,
                 const RelationshipPartSPtr& relationships);

    ContentTypeSPtr contentType() const override { return contentType_; }

    // The handler's own blob: qv::unable, with a message naming the part.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) override;

    // The one descriptor of the part name's blobs, the same in every input.
    static orvek::DescriptorSPtr descriptorOf(const PartPathSPtr& path);

private:
    ContentTypeSPtr contentType_;
};

} // namespace ooxml

#endif
