#ifndef DOVETEL_OPEN_XML_PART_CORE_PROPERTIES_PART_H
#define DOVETEL_OPEN_XML_PART_CORE_PROPERTIES_PART_H

// The core properties "/docProps/core.xml": read for an input's metadata
// (modified date, author), and merged as a dictionary of one XML blob per
// property whose conflicting entries become typed merge objects (sets of
// keywords, smart texts, dates and numbers). lastModifiedBy and version are
// left to the time merge agency.

#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/attribute_value.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/object/relationship_type.h"
#include "open_xml/part/part_base.h"
#include <set>

namespace orvek {
class TimeMergeAgency;
typedef boost::shared_ptr<TimeMergeAgency> TimeMergeAgencySPtr;
class XmlBlob;
typedef boost::shared_ptr<XmlBlob> XmlBlobSPtr;
} // namespace orvek

namespace ooxml {

// The author of a handler that has read none yet.
extern const std::string invalidAuthor;
extern const std::string unknownAuthor;

// True for an XML blob of a lastModifiedBy or version element.
bool timeAgentPredicate(const orvek::ObjectSPtr& object);

class CorePropertiesPart : public PartBase {
public:
    static const ContentTypeSPtr theContentType;
    static const PartPathSPtr thePath;
    static const RelationshipTypeSPtr theRelationshipType;
    // The same relationship under its older name.
    static const RelationshipTypeSPtr oldRelationshipType;

    struct xns {
        static const xml::NamespaceName cp;
        static const xml::NamespaceName dc;
        static const xml::NamespaceName dcterms;
        static const xml::NamespaceName xsi;
    };
    struct xelem {
        static const xml::ElementName category;
        static const xml::ElementName contentStatus;
        static const xml::ElementName contentType;
        static const xml::ElementName coreProperties;
        static const xml::ElementName created;
        static const xml::ElementName creator;
        static const xml::ElementName description;
        static const xml::ElementName keywords;
        static const xml::ElementName lastModifiedBy;
        static const xml::ElementName lastPrinted;
        static const xml::ElementName modified;
        static const xml::ElementName revision;
        static const xml::ElementName subject;
        static const xml::ElementName title;
        static const xml::ElementName version;
    };
    struct xattr {
        static const xml::AttributeName type;
    };
    struct xval {
        static const xml::AttributeValue dcterms_W3CDTF;
    };
    struct desc {
        static const orvek::DescriptorSPtr dictionary;
        static const orvek::DescriptorSPtr property;
        static const orvek::DescriptorSPtr category;
        static const orvek::DescriptorSPtr categoryItem;
        static const orvek::DescriptorSPtr contentStatus;
        static const orvek::DescriptorSPtr contentType;
        static const orvek::DescriptorSPtr created;
        static const orvek::DescriptorSPtr creator;
        static const orvek::DescriptorSPtr description;
        static const orvek::DescriptorSPtr keyword;
        static const orvek::DescriptorSPtr keywords;
        static const orvek::DescriptorSPtr lastPrinted;
        static const orvek::DescriptorSPtr modified;
        static const orvek::DescriptorSPtr revision;
        static const orvek::DescriptorSPtr subject;
        static const orvek::DescriptorSPtr title;
    };

    CorePropertiesPart(const orvek::DocumentSPtr& document, const orvek::TimeMergeAgencySPtr& timeAgency);
    ~CorePropertiesPart() override;

    PartPathSPtr path() const override { return thePath; }
    ContentTypeSPtr contentType() const override { return theContentType; }

    // Reads the modified date (not-a-date-time when absent, empty or not a
    // single text) and the author ("unknown author" when absent, empty or
    // not a single text) from the first such children of a parsed part's
    // root; a date that does not parse is qv::invalidDataFormat.
    [[nodiscard]] static qv::ECode readProperties(const xml::XmlDocSPtr& doc, boost::posix_time::ptime& modified,
                                                  std::string& author);
    // readProperties into this handler's modifiedDate and author.
    [[nodiscard]] qv::ECode initPropertiesFromXml(const xml::XmlDocSPtr& doc);
    const boost::posix_time::ptime& modifiedDate() const { return modifiedDate_; }
    std::string author() const { return author_; }

    // The part as a dictionary of one XML blob per child element.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    // One conflicting property as the merge object its rule needs.
    [[nodiscard]] qv::ECode explainProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode explainAsPlainTextDescription(const orvek::XmlBlobSPtr& blob,
                                                          const orvek::DescriptorSPtr& descriptor,
                                                          orvek::ObjectSPtr& out);

    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    // The merged dictionary as the part, children sorted by prefix, then name.
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);

    [[nodiscard]] qv::ECode packCategoryProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packContentStatusProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packContentTypeProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packCreatedProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packCreatorProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packKeywordsProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packDescriptionProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packLastPrintedProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packModifiedProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packRevisionProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packSubjectProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packTitleProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);

    // One property element of the output document with the text, as an XML
    // blob; the Xsi form adds xsi:type="dcterms:W3CDTF".
    [[nodiscard]] qv::ECode initProperty(const xml::NamespaceName& prefix, const xml::ElementName& name,
                                         const std::string& text, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode initXsiProperty(const xml::NamespaceName& prefix, const xml::ElementName& name,
                                            const std::string& text, orvek::ObjectSPtr& out);

private:
    [[nodiscard]] qv::ECode packPlainText(const orvek::ObjectSPtr& object, const xml::NamespaceName& prefix,
                                          const xml::ElementName& name, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packList(const orvek::ObjectSPtr& object, const xml::ElementName& name,
                                     orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packDate(const orvek::ObjectSPtr& object, const xml::NamespaceName& prefix,
                                     const xml::ElementName& name, bool xsiType, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode makeProperty(const xml::NamespaceName& prefix, const xml::ElementName& name,
                                         const std::string& text, bool xsiType, orvek::ObjectSPtr& out);

    orvek::TimeMergeAgencySPtr timeAgency_;
    boost::posix_time::ptime modifiedDate_;
    std::string author_;
    // The documents of the elements copied into the output.
    std::set<xml::XmlDocSPtr> keepAlive_;
};

typedef boost::shared_ptr<CorePropertiesPart> CorePropertiesPartSPtr;

} // namespace ooxml

#endif
