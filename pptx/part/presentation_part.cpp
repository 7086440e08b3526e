#include "pptx/part/presentation_part.h"

#include "core/error/qverror.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/object/log_text.h"
#include "open_xml/object/relationship.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"

#include <libxml/tree.h>

#include <cerrno>
#include <cstdlib>

namespace pptx {

const ooxml::ContentTypeSPtr PresentationPart::theContentType1 = ooxml::ContentTypeFactory::create(
    "application/vnd.openxmlformats-officePresentation.presentationml.presentation.main+xml");
const ooxml::ContentTypeSPtr PresentationPart::theContentType2 = ooxml::ContentTypeFactory::create(
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml");
const ooxml::PartPathSPtr PresentationPart::thePath = ooxml::PartPathFactory::create("/ppt/presentation.xml");
const ooxml::PartPathSPtr PresentationPart::theRelationshipPath =
    ooxml::PartPathFactory::create("/ppt/_rels/presentation.xml.rels");
const xml::NamespaceName PresentationPart::xns::p{"p"};
const xml::NamespaceName PresentationPart::xns::r{"r"};
const xml::ElementName PresentationPart::xelem::sldMasterIdLst{"sldMasterIdLst"};
const xml::ElementName PresentationPart::xelem::sldMasterId{"sldMasterId"};
const xml::ElementName PresentationPart::xelem::sldIdLst{"sldIdLst"};
const xml::ElementName PresentationPart::xelem::sldId{"sldId"};

namespace {

// The first child of the part's root with that local name, or null.
qv::ECode firstList(const ooxml::PartSPtr& part, const xml::ElementName& name, xml::XmlDocSPtr& doc, xmlNode*& list) {
    list = nullptr;
    QV_TRY(part->getXmlDoc(doc));
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    for (xmlNode* child = root ? root->children : nullptr; child && !list; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && xmlStrEqual(child->name, name))
            list = child;
    }
    return qv::ok;
}

} // namespace

qv::ECode PresentationPart::getSlideListPaths(const ooxml::PartSPtr& part, const ooxml::PartSPtr& relationships,
                                              std::vector<ooxml::PartPathSPtr>& paths) {
    if (!part || !relationships)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlDocSPtr doc;
    xmlNode* list = nullptr;
    QV_TRY(firstList(part, xelem::sldIdLst, doc, list));
    std::vector<ooxml::RelationshipSPtr> read;
    QV_TRY(ooxml::RelationshipPart::getRelationships(relationships, read));
    for (xmlNode* entry = list ? list->children : nullptr; entry; entry = entry->next) {
        if (entry->type != XML_ELEMENT_NODE || !xmlStrEqual(entry->name, xelem::sldId))
            return QV_FAIL(qv::unexpected, "sldIdLst had an unexpected child");
        ooxml::RelationshipId id;
        QV_TRY(ooxml::RelationshipPartMixin::getReferenceRelationshipId(entry, ooxml::RelationshipPartMixin::xattr::id,
                                                                        id));
        const ooxml::RelationshipSPtr slide = ooxml::RelationshipManager::findRelationship(read, id);
        if (!slide || !slide->targetPath()) {
            const std::string message = qv::withDetails("slide list entry without its relationship",
                                                        {{"r:id", ooxml::logText(id.value())}});
            return QV_FAIL(qv::unexpected, message.c_str());
        }
        paths.push_back(slide->targetPath());
    }
    return qv::ok;
}

qv::ECode PresentationPart::getLargestSlideMasterId(const ooxml::PartSPtr& part, std::uint64_t& id) {
    id = 0;
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlDocSPtr doc;
    xmlNode* list = nullptr;
    QV_TRY(firstList(part, xelem::sldMasterIdLst, doc, list));
    for (xmlNode* entry = list ? list->children : nullptr; entry; entry = entry->next) {
        const char* text = reinterpret_cast<const char*>(
            xml::XmlElement::getAttributeValue(entry, xml::NamespaceName::nil, xml::AttributeName("id")));
        if (!text || *text < '0' || *text > '9')
            continue;
        errno = 0;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text, &end, 10);
        if (errno == 0 && end && *end == '\0' && value > id)
            id = value;
    }
    return qv::ok;
}

} // namespace pptx
