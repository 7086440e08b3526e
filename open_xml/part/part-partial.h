#ifndef DOVETEL_OPEN_XML_PART_PART_PARTIAL_H
#define DOVETEL_OPEN_XML_PART_PART_PARTIAL_H

// Generated layer of package parts: the content type. The part's name is
// the path of the archive entry.

#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"
#include "zip/object/zip_binary.h"

namespace ooxml {

class Part;
typedef boost::shared_ptr<Part> PartSPtr;

class PartPartial : public zip::ZipBinary {
    ORVEK_PARTIAL_DECLARATIONS(Part, PartSPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_contentType = 0x1u;

    // The entry's path as a part name; builders only ever store part paths.
    PartPathSPtr path() const { return boost::static_pointer_cast<PartPath>(ZipBinaryPartial::path()); }
    const ContentTypeSPtr& contentType() const { return contentType_; }
    bool exist_contentType() const { return (hasBits_ & bitmask_contentType) != 0; }

protected:
    PartPartial();
    PartPartial(const PartPartial&);
    ~PartPartial() override;

private:
    std::uint32_t hasBits_ = 0;
    ContentTypeSPtr contentType_;
};

class PartPartial::Builder : public zip::ZipBinaryPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(Part, PartSPtr)
    ORVEK_BINARY_BUILDER_SETTERS

    // A zip path that is not a part path is stored as a part path of its text.
    Builder& set_path(const zip::ZipPathSPtr& value);
    Builder& set_contentType(const ContentTypeSPtr& value);
};

} // namespace ooxml

#endif
