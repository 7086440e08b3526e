#ifndef DOVETEL_OPEN_XML_PART_CONTENT_TYPE_PART_H
#define DOVETEL_OPEN_XML_PART_CONTENT_TYPE_PART_H

// The content types part "/[Content_Types].xml": read from an input, it
// gives the content type of every part (Override by name, else Default by
// extension); for a merged package it is regenerated from the types of the
// parts written. The package document calls it directly.

#include "core/primitive/system/file_extension.h"
#include "core/xml/primitive/attribute_name.h"
#include "open_xml/part/part_base.h"

#include <map>
#include <unordered_map>

namespace ooxml {

class ContentTypePart : public PartBase {
public:
    typedef std::unordered_map<PartPathSPtr, ContentTypeSPtr, PartPath::hasher, PartPath::hasher> TypeMap;

    static const PartPathSPtr thePath;           // "/[Content_Types].xml"
    static const ContentTypeSPtr theContentType; // a placeholder, never written

    struct xuri {
        // The content-types namespace of the Open Packaging Conventions.
        static const xml::NamespaceHref default_;
    };
    struct xelem {
        static const xml::ElementName Types;
        static const xml::ElementName Default;
        static const xml::ElementName Override;
    };
    struct xattr {
        static const xml::AttributeName ContentType;
        static const xml::AttributeName Extension;
        static const xml::AttributeName PartName;
    };

    explicit ContentTypePart(const orvek::DocumentSPtr& document);
    ~ContentTypePart() override;

    PartPathSPtr path() const override { return thePath; }
    ContentTypeSPtr contentType() const override { return theContentType; }

    // True when the type's text ends in "+xml".
    [[nodiscard]] static qv::ECode isXmlPart(const ContentTypeSPtr& type, bool& isXml);

    // Fills the tables from an input's parsed part. qv::unexpected or qv::null for a root
    // other than an unprefixed "Types"; qv::null for an entry without its two
    // attributes; qv::alreadyExists for two Overrides of one name with different types.
    [[nodiscard]] qv::ECode initWithXml(const xml::XmlDocSPtr& doc);

    // The Override of the name, else this input's Default of its
    // lower-cased extension; qv::notFound when neither exists.
    [[nodiscard]] qv::ECode getContentType(const PartPathSPtr& partName, ContentTypeSPtr& type) const;
    // This input's Default of the extension; qv::notFound when none.
    [[nodiscard]] qv::ECode getContentType(const primitive::FileExtensionSPtr& extension, ContentTypeSPtr& type) const;

    // Also teaches the process-wide defaults; the last Default of an
    // extension wins here. qv::unexpected for the nil extension.
    [[nodiscard]] qv::ECode addDefaultContentType(const primitive::FileExtensionSPtr& extension,
                                                  const ContentTypeSPtr& type);
    // qv::alreadyExists (the first type kept) when the name already has another type.
    [[nodiscard]] qv::ECode addOverrideContentType(const PartPathSPtr& partName, const ContentTypeSPtr& type);

    // The tables for the parts of a merged package: a Default for every
    // extension with a process-wide default, and an Override for each part
    // whose type differs from it or whose extension has none.
    [[nodiscard]] qv::ECode initWithMap(const TypeMap& types);

    // The part's document: a comment naming the program's revision, then
    // "Types" with the Defaults (".xml", ".rels", ".png": descending
    // extension order) and the Overrides in part name order.
    [[nodiscard]] qv::ECode generateXml(const std::string& revision, xml::XmlDocSPtr& doc) const;

private:
    typedef bool (*Order)(const primitive::FileExtensionSPtr&, const primitive::FileExtensionSPtr&);

    std::map<primitive::FileExtensionSPtr, ContentTypeSPtr, Order> defaults_;
    TypeMap overrides_;
};

typedef boost::shared_ptr<ContentTypePart> ContentTypePartSPtr;

} // namespace ooxml

#endif
