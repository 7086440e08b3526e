/*
 * Reads, merges and rewrites the core properties, with a merge rule for each kind of property.
 * explain splits the part into a dictionary of XML blobs; a property that has to be looked into
 * comes back through onExplainObject, where explainProperty turns it into a typed object (text,
 * date, number or list) whose descriptor names the property. After the merge onPackObject uses
 * that descriptor to find the pack method, which builds an element in the shared output document
 * through makeProperty, and pack turns the merged dictionary into the part. readProperties stands
 * apart: it only fetches the date and author of the last modification.
 */
#include "open_xml/part/common/core_properties_part.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/object/log_text.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/common/property_dictionary.h"
#include "orvek/agency/time_merge_agency.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/set.h"
#include "orvek/object/smarts/smart_date.h"
#include "orvek/object/smarts/smart_number.h"
#include "orvek/object/smarts/smart_plain_text.h"
#include "orvek/object/xml_blob.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <libxml/tree.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace ooxml {

// Initial value of author_, so it means that no properties have been read. readProperties turns
// this text into unknownAuthor when a file contains it, so a read author never looks like an
// unread one.
const std::string invalidAuthor = "invalid author - {1F2DADF9-9E44-47AC-8051-18AAC7DD3CE1}";
const std::string unknownAuthor = "unknown author";

typedef CorePropertiesPart Core;

const ContentTypeSPtr Core::theContentType =
    ContentTypeFactory::create("application/vnd.openxmlformats-package.core-properties+xml");
const PartPathSPtr Core::thePath = PartPathFactory::create("/docProps/core.xml");
const RelationshipTypeSPtr Core::theRelationshipType = RelationshipTypeFactory::create(
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties");
const RelationshipTypeSPtr Core::oldRelationshipType = RelationshipTypeFactory::create(
    "http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties");

const xml::NamespaceName Core::xns::cp{"cp"};
const xml::NamespaceName Core::xns::dc{"dc"};
const xml::NamespaceName Core::xns::dcterms{"dcterms"};
const xml::NamespaceName Core::xns::xsi{"xsi"};

const xml::ElementName Core::xelem::category{"category"};
const xml::ElementName Core::xelem::contentStatus{"contentStatus"};
const xml::ElementName Core::xelem::contentType{"contentType"};
const xml::ElementName Core::xelem::coreProperties{"coreProperties"};
const xml::ElementName Core::xelem::created{"created"};
const xml::ElementName Core::xelem::creator{"creator"};
const xml::ElementName Core::xelem::description{"description"};
const xml::ElementName Core::xelem::keywords{"keywords"};
const xml::ElementName Core::xelem::lastModifiedBy{"lastModifiedBy"};
const xml::ElementName Core::xelem::lastPrinted{"lastPrinted"};
const xml::ElementName Core::xelem::modified{"modified"};
const xml::ElementName Core::xelem::revision{"revision"};
const xml::ElementName Core::xelem::subject{"subject"};
const xml::ElementName Core::xelem::title{"title"};
const xml::ElementName Core::xelem::version{"version"};

const xml::AttributeName Core::xattr::type{"type"};
const xml::AttributeValue Core::xval::dcterms_W3CDTF{"dcterms:W3CDTF"};

const orvek::DescriptorSPtr Core::desc::dictionary =
    orvek::DescriptorFactory::create("docx core properties - dictionary");
// Marks a child element still held as a raw blob; the descriptors below mark what it is explained
// into. Shared pointers compare by identity, so a match needs the same descriptor object, not just
// the same text.
const orvek::DescriptorSPtr Core::desc::property = orvek::DescriptorFactory::create("docx core properties - property");
const orvek::DescriptorSPtr Core::desc::category = orvek::DescriptorFactory::create("docx core property category");
const orvek::DescriptorSPtr Core::desc::categoryItem =
    orvek::DescriptorFactory::create("docx core property category item");
const orvek::DescriptorSPtr Core::desc::contentStatus =
    orvek::DescriptorFactory::create("docx core property contentStatus");
const orvek::DescriptorSPtr Core::desc::contentType =
    orvek::DescriptorFactory::create("docx core property contentType");
const orvek::DescriptorSPtr Core::desc::created = orvek::DescriptorFactory::create("docx core property created");
const orvek::DescriptorSPtr Core::desc::creator = orvek::DescriptorFactory::create("docx core property creator");
const orvek::DescriptorSPtr Core::desc::description =
    orvek::DescriptorFactory::create("docx core property description");
const orvek::DescriptorSPtr Core::desc::keyword = orvek::DescriptorFactory::create("docx core property keyword");
const orvek::DescriptorSPtr Core::desc::keywords = orvek::DescriptorFactory::create("docx core property keywords");
const orvek::DescriptorSPtr Core::desc::lastPrinted =
    orvek::DescriptorFactory::create("docx core property lastPrinted");
const orvek::DescriptorSPtr Core::desc::modified = orvek::DescriptorFactory::create("docx core property modified");
const orvek::DescriptorSPtr Core::desc::revision = orvek::DescriptorFactory::create("docx core property revision");
const orvek::DescriptorSPtr Core::desc::subject = orvek::DescriptorFactory::create("docx core property subject");
const orvek::DescriptorSPtr Core::desc::title = orvek::DescriptorFactory::create("docx core property title");

namespace {

typedef orvek::SmartPlainTextPartial::EType TextType;
typedef orvek::SmartDatePartial::EType DateType;

// Looks at the local name only: the prefix and namespace of the element play no part.
bool hasName(const xmlNode* node, const xml::ElementName& name) {
    return node->type == XML_ELEMENT_NODE && node->name && name == xml::ElementName(node->name);
}

// A date property's text; an empty one is no date at all, so that it never
// wins a comparison of dates.
qv::ECode readDate(const std::string& text, boost::posix_time::ptime& date) {
    // Set before the early return, so empty text yields not_a_date_time with qv::ok; if that value
    // is still there after the merge, packDate writes no element.
    date = boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    if (text.empty())
        return qv::ok;
    QV_TRY(PartBase::convertDate(text, date));
    return qv::ok;
}

// An optional sign and decimal digits within the signed 32-bit range.
bool readRevision(const std::string& text, long long& value) {
    // Skips one sign. Empty text gives first 0 and size 0, a lone minus gives 1 and 1, and both
    // are refused by the next test.
    const std::size_t first = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    if (first == text.size())
        return false;
    for (std::size_t i = first; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    // Cleared because strtoll only ever sets it. 2147483648 parses without error and falls to the
    // INT_MAX test; a number beyond the range of long long is caught by errno.
    errno = 0;
    value = std::strtoll(text.c_str(), nullptr, 10);
    return errno == 0 && value >= INT_MIN && value <= INT_MAX;
}

// Objects of the handler that cannot be explained any finer; the dictionary
// comes to be explained only when its merge failed.
const orvek::DescriptorSPtr* const theOwnDescriptors[] = {
    &Core::desc::dictionary, &Core::desc::category,    &Core::desc::categoryItem, &Core::desc::contentStatus,
    &Core::desc::contentType, &Core::desc::created,    &Core::desc::creator,      &Core::desc::description,
    &Core::desc::keyword,    &Core::desc::keywords,    &Core::desc::lastPrinted,  &Core::desc::modified,
    &Core::desc::revision,   &Core::desc::subject,     &Core::desc::title,
};

} // namespace

// Picks the properties left to the time agency. explain registers it there for desc::property, and
// explainProperty asks it again to leave such an entry out without an error. An object without an
// XML node gives false.
bool timeAgentPredicate(const orvek::ObjectSPtr& object) {
    const orvek::XmlBlobSPtr blob = viewAs<orvek::XmlBlobPartial>(object);
    xmlNode* node = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
    return node && (hasName(node, Core::xelem::lastModifiedBy) || hasName(node, Core::xelem::version));
}

// Negative infinity sorts before every calendar date, so a part whose properties were never read
// cannot count as later than one with a real date.
Core::CorePropertiesPart(const orvek::DocumentSPtr& document, const orvek::TimeMergeAgencySPtr& timeAgency)
    : PartBase(document), timeAgency_(timeAgency),
      modifiedDate_(boost::posix_time::neg_infin), author_(invalidAuthor) {
    setRootElement(xns::cp, xml::NamespaceHref::nil, xelem::coreProperties);
}

Core::~CorePropertiesPart() = default;

// Takes the first modified and the first lastModifiedBy among the root's direct children and
// ignores repeats. A missing or empty date comes out as not_a_date_time with qv::ok, but a date
// that convertDate refuses fails the whole call; a missing, empty or unreadable author becomes
// unknownAuthor.
qv::ECode Core::readProperties(const xml::XmlDocSPtr& doc, boost::posix_time::ptime& modified,
                               std::string& author) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!root)
        return QV_FAIL(qv::null, "the core properties have no root element");
    modified = boost::posix_time::ptime(boost::posix_time::not_a_date_time);
    author.clear();
    bool dateSeen = false, authorSeen = false;
    for (xmlNode* child = root->children; child; child = child->next) {
        const bool isDate = !dateSeen && hasName(child, xelem::modified);
        const bool isAuthor = !authorSeen && hasName(child, xelem::lastModifiedBy);
        if (!isDate && !isAuthor)
            continue;
        // Marked as seen before the text is read, so a first element with unreadable text is not
        // replaced by a later one of the same name.
        dateSeen = dateSeen || isDate;
        authorSeen = authorSeen || isAuthor;
        // Markup inside the text counts as no text.
        std::string text;
        if (qv::isError(xml::XmlElement::getTextContent(child, text))) {
            qv::ignoreError();
            continue;
        }
        if (isDate)
            QV_TRY(readDate(text, modified));
        else
            author = text;
    }
    if (author.empty() || author == invalidAuthor)
        author = unknownAuthor;
    return qv::ok;
}

// A document without a root leaves both members as they were, since readProperties fails before it
// touches its outputs.
qv::ECode Core::initPropertiesFromXml(const xml::XmlDocSPtr& doc) {
    QV_TRY(readProperties(doc, modifiedDate_, author_));
    return qv::ok;
}

qv::ECode Core::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    // Renewed by every save: never settled by equality, so the revision is
    // counted on and the date renewed whenever the package is merged.
    const std::vector<xml::ElementId> notCanonical{{xns::cp, xelem::lastModifiedBy},
                                                   {xns::dcterms, xelem::modified},
                                                   {xns::cp, xelem::revision}};
    QV_TRY(explainPropertyDictionary(*this, object, desc::dictionary, desc::property, notCanonical, out));
    // The agency is optional. With one, lastModifiedBy and version blobs are its business; without
    // one such a blob, if it has to be explained, is left out by explainProperty.
    if (timeAgency_)
        QV_TRY(timeAgency_->registerObject(desc::property, &timeAgentPredicate));
    return qv::ok;
}

// An own property gets the result of explainProperty. Another input's object of a known kind gives
// qv::ok with out untouched, an own object that is already as fine as it gets gives qv::unable,
// and a null object or a foreign descriptor gives qv::notInterested.
qv::ECode Core::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    if (descriptor && descriptor == desc::property) {
        // Another input's property, met while this document learns of it.
        if (object->source() != source())
            return qv::ok;
        QV_TRY(explainProperty(object, out));
        return qv::ok;
    }
    for (const orvek::DescriptorSPtr* own : theOwnDescriptors) {
        if (descriptor && descriptor == *own)
            return object->source() == source() ? QV_FAIL(qv::unable, nullptr) : qv::ok;
    }
    return qv::notInterested;
}

// Shared by description, subject and title. A text that cannot be read fails here, where
// readProperties would carry on without it.
qv::ECode Core::explainAsPlainTextDescription(const orvek::XmlBlobSPtr& blob, const orvek::DescriptorSPtr& descriptor,
                                              orvek::ObjectSPtr& out) {
    xmlNode* node = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
    if (!node)
        return QV_FAIL(qv::null, nullptr);
    std::string text;
    QV_TRY(xml::XmlElement::getTextContent(node, text));
    out = orvek::SmartPlainTextPartial::Builder()
              .set_source(source())
              .set_descriptor(descriptor)
              .set_type(TextType::description())
              .set_text(text)
              .finalize();
    return qv::ok;
}

// Reads the element's text once, then chooses a merge rule by local name. The typed object gets a
// descriptor of its own, and onPackObject relies on it to return to the right element name, since
// the XML node is not handed on.
qv::ECode Core::explainProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::XmlBlobSPtr blob = viewAs<orvek::XmlBlobPartial>(object);
    xmlNode* node = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
    if (!node)
        return QV_FAIL(qv::null, nullptr);
    std::string text;
    QV_TRY(xml::XmlElement::getTextContent(node, text));

    // A substitute text carries its replacement in the parameter: if one side sets Draft and the
    // other Reviewed, contentStatus ends as Final.
    const auto substitute = [&](const orvek::DescriptorSPtr& descriptor, const char* parameter) {
        return orvek::SmartPlainTextPartial::Builder()
            .set_source(source())
            .set_descriptor(descriptor)
            .set_type(TextType::substitute())
            .set_text(text)
            .set_parameter(parameter)
            .finalize();
    };
    // Splits the text into blobs that carry the item descriptor and puts them in a set, so the
    // merge sees the items and not one long text; packList joins what is left.
    const auto list = [&](const orvek::DescriptorSPtr& descriptor, const orvek::DescriptorSPtr& item) -> qv::ECode {
        std::vector<orvek::BlobSPtr> items;
        QV_TRY(orvek::Set::splitArbitraryList(text, item, items));
        out = orvek::SetPartial::Builder()
                  .set_source(source())
                  .set_descriptor(descriptor)
                  .set_type(orvek::SetPartial::EType::classification())
                  .set_values(items)
                  .finalize();
        return qv::ok;
    };
    // Goes through readDate, so an empty element becomes an object without a date instead of an
    // error. The type names the rule by which a date is chosen.
    const auto date = [&](const orvek::DescriptorSPtr& descriptor, const DateType& type) -> qv::ECode {
        boost::posix_time::ptime value;
        QV_TRY(readDate(text, value));
        out = orvek::SmartDateFactory::create(source(), descriptor, type, value);
        return qv::ok;
    };

    if (hasName(node, xelem::category)) {
        QV_TRY(list(desc::category, desc::categoryItem));
    } else if (hasName(node, xelem::contentStatus)) {
        // A conflicting status becomes "Final".
        out = substitute(desc::contentStatus, "Final");
    } else if (hasName(node, xelem::contentType)) {
        // The same rule with another word: a conflicting type becomes "Document".
        out = substitute(desc::contentType, "Document");
    } else if (hasName(node, xelem::created)) {
        // The earliest of the dates; an empty one takes no part.
        QV_TRY(date(desc::created, DateType::earliest()));
    } else if (hasName(node, xelem::creator)) {
        // The base's creator.
        out = orvek::SmartPlainTextPartial::Builder()
                  .set_source(source())
                  .set_descriptor(desc::creator)
                  .set_type(TextType::legacy())
                  .set_text(text)
                  .finalize();
    } else if (hasName(node, xelem::keywords)) {
        QV_TRY(list(desc::keywords, desc::keyword));
    } else if (hasName(node, xelem::description)) {
        QV_TRY(explainAsPlainTextDescription(blob, desc::description, out));
    } else if (hasName(node, xelem::lastPrinted)) {
        boost::posix_time::ptime value;
        QV_TRY(convertDate(text, value));
        out = orvek::SmartDateFactory::create(source(), desc::lastPrinted, DateType::last(), value);
    } else if (hasName(node, xelem::modified)) {
        // The date of the merge.
        QV_TRY(date(desc::modified, DateType::creditLast()));
    } else if (hasName(node, xelem::revision)) {
        // A revision has to hold a number, so empty text is refused here, unlike an empty creation
        // date. 12 and +12 both give 12; 1.5 is refused because of the point.
        long long value = 0;
        if (text.empty())
            return QV_FAIL(qv::invalidDataFormat, nullptr);
        if (!readRevision(text, value))
            return QV_FAIL(qv::invalidDataFormat,
                           qv::withDetails("revision is not a whole number", {{"text", logText(text)}}).c_str());
        out = orvek::SmartNumberPartial::Builder()
                  .set_source(source())
                  .set_descriptor(desc::revision)
                  .set_type(orvek::SmartNumberPartial::EType::creditRevision())
                  .set_value(value)
                  .finalize();
    } else if (hasName(node, xelem::subject)) {
        QV_TRY(explainAsPlainTextDescription(blob, desc::subject, out));
    } else if (hasName(node, xelem::title)) {
        QV_TRY(explainAsPlainTextDescription(blob, desc::title, out));
    } else if (timeAgentPredicate(object)) {
        // Left to the time agency; should it come here, the entry is left out.
        out.reset();
    } else {
        // Names with no rule above, such as language, are logged and refused with qv::unable
        // rather than dropped in silence.
        const std::string name = reinterpret_cast<const char*>(node->name);
        LGR_LOG(lgr::Warning) << "unable to explain docx core property: " << logText(name);
        return QV_FAIL(qv::unable, nullptr);
    }
    return qv::ok;
}

// Finds the pack method by descriptor. categoryItem and keyword are absent from the table because
// their blobs are joined inside packList; on their own they get qv::notInterested.
qv::ECode Core::onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    typedef qv::ECode (Core::*Pack)(const orvek::ObjectSPtr&, orvek::ObjectSPtr&);
    // A new typed property needs a row here, a branch in explainProperty and an entry in
    // theOwnDescriptors; without the row its merged object would be answered with
    // qv::notInterested.
    const std::pair<const orvek::DescriptorSPtr*, Pack> packs[] = {
        {&desc::dictionary, &Core::pack},
        {&desc::category, &Core::packCategoryProperty},
        {&desc::contentStatus, &Core::packContentStatusProperty},
        {&desc::contentType, &Core::packContentTypeProperty},
        {&desc::created, &Core::packCreatedProperty},
        {&desc::creator, &Core::packCreatorProperty},
        {&desc::keywords, &Core::packKeywordsProperty},
        {&desc::description, &Core::packDescriptionProperty},
        {&desc::lastPrinted, &Core::packLastPrintedProperty},
        {&desc::modified, &Core::packModifiedProperty},
        {&desc::revision, &Core::packRevisionProperty},
        {&desc::subject, &Core::packSubjectProperty},
        {&desc::title, &Core::packTitleProperty},
    };
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    if (!descriptor)
        return qv::notInterested;
    // A property merged as a blob packs to itself.
    if (descriptor == desc::property) {
        // lastModifiedBy and version can be packed only this way, as no typed object is ever made
        // for them.
        out = object;
        return qv::ok;
    }
    for (const auto& [own, pack] : packs) {
        if (descriptor == *own) {
            QV_TRY((this->*pack)(object, out));
            return qv::ok;
        }
    }
    return qv::notInterested;
}

// The source documents of copied elements go into keepAlive_ and are held there by this object.
qv::ECode Core::pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packPropertyDictionary(*this, object, keepAlive_, out));
    return qv::ok;
}

// The substitute, legacy and description kinds differ in how they merge, but all come back as
// plain text objects and are written alike. The caller supplies the prefix: dc for creator,
// description, subject and title, cp for contentStatus and contentType.
qv::ECode Core::packPlainText(const orvek::ObjectSPtr& object, const xml::NamespaceName& prefix,
                              const xml::ElementName& name, orvek::ObjectSPtr& out) {
    const orvek::SmartPlainTextSPtr text = viewAs<orvek::SmartPlainTextPartial>(object);
    if (!text)
        return QV_FAIL(qv::null, nullptr);
    QV_TRY(initProperty(prefix, name, text->text(), out));
    return qv::ok;
}

// The inverse of the list step in explainProperty: the items become one comma-separated text,
// ready to be split by a later merge. category and keywords are both written under cp, so the
// prefix is fixed.
qv::ECode Core::packList(const orvek::ObjectSPtr& object, const xml::ElementName& name, orvek::ObjectSPtr& out) {
    const orvek::SetSPtr set = viewAs<orvek::SetPartial>(object);
    if (!set)
        return QV_FAIL(qv::null, nullptr);
    std::string text;
    QV_TRY(orvek::Set::joinAsCSV(set->values(), text));
    QV_TRY(initProperty(xns::cp, name, text, out));
    return qv::ok;
}

// Writes created, modified and lastPrinted. xsiType adds the xsi:type attribute, which the first
// two carry and lastPrinted does not. An object of the wrong kind fails, while one without a date
// succeeds with out empty.
qv::ECode Core::packDate(const orvek::ObjectSPtr& object, const xml::NamespaceName& prefix,
                         const xml::ElementName& name, bool xsiType, orvek::ObjectSPtr& out) {
    const orvek::SmartDateSPtr date = viewAs<orvek::SmartDatePartial>(object);
    if (!date)
        return QV_FAIL(qv::null, nullptr);
    // No date (every input had an empty one): no element, never the name
    // of a special time.
    if (date->value().is_special() || date->value() == boost::posix_time::ptime(boost::posix_time::min_date_time)) {
        // is_special covers not_a_date_time and both infinities. min_date_time is an ordinary
        // value, 1 January 1400 in Boost, so it needs its own test.
        out.reset();
        return qv::ok;
    }
    std::string text;
    QV_TRY(convertDate(date->value(), text));
    if (xsiType)
        QV_TRY(initXsiProperty(prefix, name, text, out));
    else
        QV_TRY(initProperty(prefix, name, text, out));
    return qv::ok;
}

qv::ECode Core::packCategoryProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packList(object, xelem::category, out));
    return qv::ok;
}

qv::ECode Core::packContentStatusProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packPlainText(object, xns::cp, xelem::contentStatus, out));
    return qv::ok;
}

qv::ECode Core::packContentTypeProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packPlainText(object, xns::cp, xelem::contentType, out));
    return qv::ok;
}

// The package standard requires xsi:type with the value dcterms:W3CDTF on created, as on modified,
// so the flag is true.
qv::ECode Core::packCreatedProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packDate(object, xns::dcterms, xelem::created, true, out));
    return qv::ok;
}

qv::ECode Core::packCreatorProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packPlainText(object, xns::dc, xelem::creator, out));
    return qv::ok;
}

qv::ECode Core::packKeywordsProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packList(object, xelem::keywords, out));
    return qv::ok;
}

qv::ECode Core::packDescriptionProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packPlainText(object, xns::dc, xelem::description, out));
    return qv::ok;
}

qv::ECode Core::packLastPrintedProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packDate(object, xns::cp, xelem::lastPrinted, false, out));
    return qv::ok;
}

qv::ECode Core::packModifiedProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packDate(object, xns::dcterms, xelem::modified, true, out));
    return qv::ok;
}

qv::ECode Core::packRevisionProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::SmartNumberSPtr number = viewAs<orvek::SmartNumberPartial>(object);
    if (!number)
        return QV_FAIL(qv::null, nullptr);
    // Kept within what the next merge can read back.
    const long long value = std::min<long long>(std::max<long long>(number->value(), INT_MIN), INT_MAX);
    // A merged 2147483648 is written as 2147483647, which readRevision still accepts; unclamped,
    // the next merge would fail with qv::invalidDataFormat.
    QV_TRY(initProperty(xns::cp, xelem::revision, std::to_string(value), out));
    return qv::ok;
}

qv::ECode Core::packSubjectProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packPlainText(object, xns::dc, xelem::subject, out));
    return qv::ok;
}

qv::ECode Core::packTitleProperty(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packPlainText(object, xns::dc, xelem::title, out));
    return qv::ok;
}

qv::ECode Core::initProperty(const xml::NamespaceName& prefix, const xml::ElementName& name, const std::string& text,
                             orvek::ObjectSPtr& out) {
    QV_TRY(makeProperty(prefix, name, text, false, out));
    return qv::ok;
}

// For created and modified, the two dates that need xsi:type; the output document has to offer the
// xsi namespace, or the call fails.
qv::ECode Core::initXsiProperty(const xml::NamespaceName& prefix, const xml::ElementName& name,
                                const std::string& text, orvek::ObjectSPtr& out) {
    QV_TRY(makeProperty(prefix, name, text, true, out));
    return qv::ok;
}

// Builds one detached element in the output document and wraps it in an XML blob. out is set only
// by the last step, so a failure before that leaves it as it was.
qv::ECode Core::makeProperty(const xml::NamespaceName& prefix, const xml::ElementName& name, const std::string& text,
                             bool xsiType, orvek::ObjectSPtr& out) {
    // Taken before the document is fetched and declared first, so it is released last: on an early
    // return the new element is freed while the lock is still held.
    const PackLock lock = lockPackXmlDoc();
    const xml::XmlDocSPtr doc = getPackXmlDoc();
    xmlNs* ns = doc ? getNamespace(prefix) : nullptr;
    xmlNs* xsi = doc && xsiType ? getNamespace(xns::xsi) : nullptr;
    if (!ns || (xsiType && !xsi))
        return QV_FAIL(qv::null, "no namespace for a core property in the output document");
    xmlNode* node = nullptr;
    QV_TRY(xml::XmlDoc::createElement(doc.get(), ns, name, node));
    // Owned from here: freed with the wrapper.
    const xml::XmlElementSPtr element = xml::XmlElementFactory::create(node, doc, xml::XmlObject::owned);
    // Comes after the wrapper, so a failure here or below frees the node along with it.
    QV_TRY(xml::XmlElement::setTextContent(text, node));
    // The value is itself a prefixed name, so it makes sense only where dcterms is declared;
    // created and modified both pass that prefix, and ns was found for it above.
    if (xsiType)
        QV_TRY(xml::XmlElement::newAttribute(node, xsi, xattr::type, xval::dcterms_W3CDTF));
    orvek::XmlBlob::Builder builder;
    builder.set_xmlElement(element);
    QV_TRY(builder.finalize(out));
    return qv::ok;
}

} // namespace ooxml
