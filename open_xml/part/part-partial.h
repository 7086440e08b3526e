#ifndef DOVETEL_OPEN_XML_PART_PART_PARTIAL_H
#define DOVETEL_OPEN_XML_PART_PART_PARTIAL_H

// Field layer of package parts: the content type. The part's name is
// the path of the archive entry.

#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"
#include "zip/object/zip_binary.h"

namespace ooxml {

class Part;
typedef boost::shared_ptr<Part> PartSPtr;

#define OOXML_PART_FIELDS(X) \
    X(FIELD, ContentTypeSPtr, contentType, )

class PartPartial : public zip::ZipBinary {
    ORVEK_PARTIAL_DECLARATIONS(Part, PartSPtr)

public:
    class Builder;

    // The entry's path as a part name; builders only ever store part paths.
    PartPathSPtr path() const { return boost::static_pointer_cast<PartPath>(ZipBinaryPartial::path()); }

protected:
    PartPartial();
    PartPartial(const PartPartial&);
    ~PartPartial() override;

    ORVEK_FIELDS(OOXML_PART_FIELDS)
};

class PartPartial::Builder : public zip::ZipBinaryPartial::Builder {
public:
    Builder();
    ORVEK_BUILDER_DECLARATIONS(Part, PartSPtr)
    ORVEK_BINARY_BUILDER_SETTERS

    ORVEK_BUILDER_FIELDS(PartPartial, OOXML_PART_FIELDS)

    // A zip path that is not a part path is stored as a part path of its text.
    Builder& set_path(const zip::ZipPathSPtr& value);
};

} // namespace ooxml

// The setters of parts repeated in a derived level's builder.
#define OOXML_PART_FORWARDER_(kind, T, name, d) ORVEK_FIELD_FORWARDER(::ooxml::PartPartial, kind, T, name, d)
#define OOXML_PART_BUILDER_SETTERS                                 \
    ORVEK_BINARY_BUILDER_SETTERS                                   \
    OOXML_PART_FIELDS(OOXML_PART_FORWARDER_)                       \
    Builder& set_path(const ::zip::ZipPathSPtr& value) {           \
        ::ooxml::PartPartial::Builder::set_path(value);            \
        return *this;                                              \
    }

#endif
