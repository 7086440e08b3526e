#ifndef DOVETEL_OPEN_XML_OBJECT_OOXML_METADATA_PARTIAL_H
#define DOVETEL_OPEN_XML_OBJECT_OOXML_METADATA_PARTIAL_H

// Field layer of package metadata (abstract): modification date, author
// and document revision of one input.

#include "orvek/object/object.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>

namespace ooxml {

class OoxmlMetadata;
typedef boost::shared_ptr<OoxmlMetadata> OoxmlMetadataSPtr;

#define OOXML_OOXML_METADATA_FIELDS(X)                                    \
    /* Not-a-date-time until set; may be infinite. */                     \
    X(FIELD, boost::posix_time::ptime, modifiedDate, )                    \
    /* The input's last modifier. */                                       \
    X(FIELD, std::string, author, )                                        \
    /* The revision label given for the input on the command line. */     \
    X(FIELD, std::string, documentRevision, )

class OoxmlMetadataPartial : public orvek::Object {
    ORVEK_ABSTRACT_PARTIAL_DECLARATIONS(OoxmlMetadata, OoxmlMetadataSPtr)

public:
    class Builder;

protected:
    OoxmlMetadataPartial();
    OoxmlMetadataPartial(const OoxmlMetadataPartial&);
    ~OoxmlMetadataPartial() override;

    ORVEK_FIELDS(OOXML_OOXML_METADATA_FIELDS)
};

// Fills the fields of an object that a derived level's builder made; the
// derived builder finalizes.
class OoxmlMetadataPartial::Builder : public orvek::ObjectPartial::Builder {
public:
    explicit Builder(OoxmlMetadata* adopt);
    ORVEK_OBJECT_BUILDER_SETTERS
    ORVEK_BUILDER_FIELDS(OoxmlMetadataPartial, OOXML_OOXML_METADATA_FIELDS)
};

} // namespace ooxml

// The setters of package metadata repeated in a derived level's builder.
#define OOXML_OOXML_METADATA_FORWARDER_(kind, T, name, d) \
    ORVEK_FIELD_FORWARDER(::ooxml::OoxmlMetadataPartial, kind, T, name, d)
#define OOXML_OOXML_METADATA_BUILDER_SETTERS \
    ORVEK_OBJECT_BUILDER_SETTERS OOXML_OOXML_METADATA_FIELDS(OOXML_OOXML_METADATA_FORWARDER_)

#endif
