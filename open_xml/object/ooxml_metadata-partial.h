#ifndef DOVETEL_OPEN_XML_OBJECT_OOXML_METADATA_PARTIAL_H
#define DOVETEL_OPEN_XML_OBJECT_OOXML_METADATA_PARTIAL_H

// Generated layer of package metadata (abstract): modification date, author
// and document revision of one input.

#include "orvek/object/object.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <string>

namespace ooxml {

class OoxmlMetadata;
typedef boost::shared_ptr<OoxmlMetadata> OoxmlMetadataSPtr;

class OoxmlMetadataPartial : public orvek::Object {
    ORVEK_ABSTRACT_PARTIAL_DECLARATIONS(OoxmlMetadata, OoxmlMetadataSPtr)

public:
    class Builder;

    static const std::uint32_t bitmask_modifiedDate = 0x1u;
    static const std::uint32_t bitmask_author = 0x2u;
    static const std::uint32_t bitmask_documentRevision = 0x4u;

    // Not-a-date-time until set; may be infinite.
    const boost::posix_time::ptime& modifiedDate() const { return modifiedDate_; }
    bool exist_modifiedDate() const { return (hasBits_ & bitmask_modifiedDate) != 0; }
    // The input's last modifier.
    const std::string& author() const { return author_; }
    bool exist_author() const { return (hasBits_ & bitmask_author) != 0; }
    // The revision label given for the input on the command line.
    const std::string& documentRevision() const { return documentRevision_; }
    bool exist_documentRevision() const { return (hasBits_ & bitmask_documentRevision) != 0; }

protected:
    OoxmlMetadataPartial();
    OoxmlMetadataPartial(const OoxmlMetadataPartial&);
    ~OoxmlMetadataPartial() override;

private:
    std::uint32_t hasBits_ = 0;
    boost::posix_time::ptime modifiedDate_;
    std::string author_;
    std::string documentRevision_;
};

// Fills the fields of an object that a derived level's builder made; the
// derived builder finalizes.
class OoxmlMetadataPartial::Builder : public orvek::ObjectPartial::Builder {
public:
    explicit Builder(OoxmlMetadata* adopt);
    ORVEK_OBJECT_BUILDER_SETTERS

    Builder& set_modifiedDate(const boost::posix_time::ptime& value);
    Builder& set_author(const std::string& value);
    Builder& set_documentRevision(const std::string& value);
};

} // namespace ooxml

#endif
