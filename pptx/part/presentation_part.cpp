/*
 * Splits the presentation part into mergeable pieces and builds the merged part from them.
 * explainPresentation turns the root's children and attributes into one group, onExplainObject
 * breaks the slide size down further, and onPackObject leads back through packSldSz and pack. The
 * slide master and slide lists are not merged: pack generates them from the result directories, so
 * the relationships have to be merged first. Slide sections carry result paths in place of slide
 * ids in between, written by sectionsToResultPaths and turned back by sectionsToSlideIds. The last
 * functions read lists from a part and use no handler state.
 */
#include "pptx/part/presentation_part.h"

#include "core/error/qverror.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/directory/part_directory.h"
#include "open_xml/document/ooxml_document.h"
#include "open_xml/object/log_text.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/algorithm/conflict.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/smarts/smart_number.h"
#include "orvek/object/xml_blob.h"
#include "orvek/xml/xml_element_transformer.h"
#include "pptx/configuration/pptx_document_context.h"
#include "pptx/part/slide_master_part.h"
#include "pptx/part/slide_part.h"

#include <libxml/tree.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <unordered_map>
#include <unordered_set>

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
const xml::ElementName PresentationPart::xelem::presentation{"presentation"};
const xml::ElementName PresentationPart::xelem::sldMasterIdLst{"sldMasterIdLst"};
const xml::ElementName PresentationPart::xelem::sldMasterId{"sldMasterId"};
const xml::ElementName PresentationPart::xelem::notesMasterIdLst{"notesMasterIdLst"};
const xml::ElementName PresentationPart::xelem::handoutMasterIdLst{"handoutMasterIdLst"};
const xml::ElementName PresentationPart::xelem::sldIdLst{"sldIdLst"};
const xml::ElementName PresentationPart::xelem::sldId{"sldId"};
const xml::ElementName PresentationPart::xelem::sldSz{"sldSz"};
const xml::ElementName PresentationPart::xelem::extLst{"extLst"};
const xml::ElementName PresentationPart::xelem::sectionLst{"sectionLst"};
const xml::AttributeName PresentationPart::xattr::cx{"cx"};
const xml::AttributeName PresentationPart::xattr::cy{"cy"};
const xml::AttributeName PresentationPart::xattr::id{"id"};

namespace {

// The shared prefix sets these descriptors apart from those of other parts: "sldSz" becomes "ppt
// presentation - sldSz".
orvek::DescriptorSPtr named(const char* name) {
    return orvek::DescriptorFactory::create(std::string("ppt presentation - ") + name);
}

} // namespace

// These definitions have to stay above groupSequenceItems. Statics of one source file are
// initialized from top to bottom, so a table placed higher up would read empty descriptors.
const orvek::DescriptorSPtr PresentationPart::desc::group = named("group");
const orvek::DescriptorSPtr PresentationPart::desc::attributes = named("attributes");
const orvek::DescriptorSPtr PresentationPart::desc::attribute = named("attribute");
const orvek::DescriptorSPtr PresentationPart::desc::sldSzGroup = named("sldSz - group");
const orvek::DescriptorSPtr PresentationPart::desc::sldSzCx = named("sldSz Cx");
const orvek::DescriptorSPtr PresentationPart::desc::sldSzCy = named("sldSz Cy");
const orvek::DescriptorSPtr PresentationPart::desc::notesMasterIdLst = named("notesMasterIdLst");
const orvek::DescriptorSPtr PresentationPart::desc::handoutMasterIdLst = named("handoutMasterIdLst");
const orvek::DescriptorSPtr PresentationPart::desc::sldSz = named("sldSz");
const orvek::DescriptorSPtr PresentationPart::desc::notesSz = named("notesSz");
const orvek::DescriptorSPtr PresentationPart::desc::smartTags = named("smartTags");
const orvek::DescriptorSPtr PresentationPart::desc::embeddedFontLst = named("embeddedFontLst");
const orvek::DescriptorSPtr PresentationPart::desc::custShowLst = named("custShowLst");
const orvek::DescriptorSPtr PresentationPart::desc::photoAlbum = named("photoAlbum");
const orvek::DescriptorSPtr PresentationPart::desc::custDataLst = named("custDataLst");
const orvek::DescriptorSPtr PresentationPart::desc::kinsoku = named("kinsoku");
const orvek::DescriptorSPtr PresentationPart::desc::defaultTextStyle = named("defaultTextStyle");
const orvek::DescriptorSPtr PresentationPart::desc::modifyVerifier = named("modifyVerifier");
const orvek::DescriptorSPtr PresentationPart::desc::extLst = named("extLst");

namespace {

typedef orvek::GroupSequenceItem Item;
const xml::NamespaceName& p = PresentationPart::xns::p;

// The children of p:presentation in schema order; the two id lists are
// consumed and written anew.
const Item groupSequenceItems[PresentationPart::theChildCount] = {
    {Item::skipped, 0, orvek::DescriptorSPtr(), p, xml::ElementName("sldMasterIdLst")},
    {Item::optional, 0, PresentationPart::desc::notesMasterIdLst, p, xml::ElementName("notesMasterIdLst")},
    {Item::optional, 0, PresentationPart::desc::handoutMasterIdLst, p, xml::ElementName("handoutMasterIdLst")},
    {Item::skipped, 0, orvek::DescriptorSPtr(), p, xml::ElementName("sldIdLst")},
    {Item::optional, 0, PresentationPart::desc::sldSz, p, xml::ElementName("sldSz")},
    {Item::optional, 0, PresentationPart::desc::notesSz, p, xml::ElementName("notesSz")},
    {Item::optional, 0, PresentationPart::desc::smartTags, p, xml::ElementName("smartTags")},
    {Item::optional, 0, PresentationPart::desc::embeddedFontLst, p, xml::ElementName("embeddedFontLst")},
    {Item::optional, 0, PresentationPart::desc::custShowLst, p, xml::ElementName("custShowLst")},
    {Item::optional, 0, PresentationPart::desc::photoAlbum, p, xml::ElementName("photoAlbum")},
    {Item::optional, 0, PresentationPart::desc::custDataLst, p, xml::ElementName("custDataLst")},
    {Item::optional, 0, PresentationPart::desc::kinsoku, p, xml::ElementName("kinsoku")},
    {Item::optional, 0, PresentationPart::desc::defaultTextStyle, p, xml::ElementName("defaultTextStyle")},
    {Item::optional, 0, PresentationPart::desc::modifyVerifier, p, xml::ElementName("modifyVerifier")},
    {Item::optional, 0, PresentationPart::desc::extLst, p, xml::ElementName("extLst")},
};

// Compared with the namespace address of an element, so the prefix a document chose for it does
// not matter.
const char theSectionsNamespace[] = "http://schemas.microsoft.com/office/powerpoint/2010/main";

// Compares the local name only; where the namespace matters, the caller has to check it as well.
bool isElement(const xmlNode* node, const xml::ElementName& name) {
    return node && node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, name);
}

// Looks at direct children only. A null node gives null, so lookups can be chained without a test
// in between.
xmlNode* firstChild(xmlNode* node, const xml::ElementName& name) {
    for (xmlNode* child = node ? node->children : nullptr; child; child = child->next) {
        if (isElement(child, name))
            return child;
    }
    return nullptr;
}

// An absent attribute and an empty one both come back as empty text.
std::string attributeText(xmlNode* node, const xml::AttributeName& name) {
    const xmlChar* value = xml::XmlElement::getAttributeValue(node, xml::NamespaceName::nil, name);
    return value ? reinterpret_cast<const char*>(value) : std::string();
}

bool setAttribute(xmlNode* node, const xml::AttributeName& name, const std::string& value) {
    // xmlSetProp replaces an existing value, so this serves for new and for rewritten attributes;
    // null means that the library failed.
    return xmlSetProp(node, name, reinterpret_cast<const xmlChar*>(value.c_str())) != nullptr;
}

// Signed decimal digits and nothing else, within 64 bits.
bool readInteger(const std::string& text, long long& value) {
    if (text.empty())
        return false;
    // strtoll reports overflow only through errno, which has to be cleared beforehand.
    errno = 0;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    // The end test refuses "12x", and the test of the first character refuses leading white space,
    // which strtoll would skip. "-5" and "+5" pass, a lone "-" does not.
    return errno == 0 && end && *end == '\0' && (std::isdigit(static_cast<unsigned char>(text[0])) ||
                                                 ((text[0] == '-' || text[0] == '+') && text.size() > 1));
}

// The p14:sldId entries of every slide section under the extension list.
void sectionSlidesUnder(xmlNode* extensions, std::vector<std::vector<xmlNode*>>& sections) {
    // An explicit stack takes the place of recursion, so deeply nested extensions do not use up
    // the call stack. A null start node yields no sections.
    std::vector<xmlNode*> pending{extensions};
    while (!pending.empty()) {
        xmlNode* node = pending.back();
        pending.pop_back();
        // Walked from last to first, so that of the children pushed the first one is taken from
        // the stack next.
        for (xmlNode* child = node ? node->last : nullptr; child; child = child->prev) {
            if (child->type != XML_ELEMENT_NODE)
                continue;
            if (!isElement(child, PresentationPart::xelem::sectionLst) || !child->ns ||
                !xmlStrEqual(child->ns->href, reinterpret_cast<const xmlChar*>(theSectionsNamespace))) {
                // Not a section list, so its own children are searched later; below a section list
                // the search does not go on.
                pending.push_back(child);
                continue;
            }
            for (xmlNode* section = child->children; section; section = section->next) {
                if (section->type != XML_ELEMENT_NODE)
                    continue;
                // Added before the slides are looked for, so a section without slides still
                // counts. An empty result therefore means that there are no sections at all.
                sections.emplace_back();
                xmlNode* list = firstChild(section, PresentationPart::xelem::sldIdLst);
                for (xmlNode* slide = list ? list->children : nullptr; slide; slide = slide->next) {
                    if (isElement(slide, PresentationPart::xelem::sldId))
                        sections.back().push_back(slide);
                }
            }
        }
    }
}

void sectionSlides(xmlNode* root, std::vector<std::vector<xmlNode*>>& sections) {
    sectionSlidesUnder(firstChild(root, PresentationPart::xelem::extLst), sections);
}

// A tree as text for comparison: names with their namespaces, attributes,
// texts; the nodes skipped left out.
void appendComparable(const xmlNode* node, const std::unordered_set<const xmlNode*>& skipped, std::string& out) {
    // A skipped node drops out with its whole subtree, leaving no trace in the text.
    if (skipped.count(node))
        return;
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        // The quotes mark where a text begins and ends; white space between elements is part of
        // the comparison.
        out += '"';
        out += node->content ? reinterpret_cast<const char*>(node->content) : "";
        out += '"';
        return;
    }
    // Comments and processing instructions do not count as a difference.
    if (node->type != XML_ELEMENT_NODE)
        return;
    // Writes the namespace address instead of the prefix, so two documents that bind different
    // prefixes to one namespace compare equal.
    const auto name = [&out](const xmlNs* ns, const xmlChar* local) {
        if (ns && ns->href) {
            out += reinterpret_cast<const char*>(ns->href);
            out += ' ';
        }
        out += reinterpret_cast<const char*>(local);
    };
    out += '<';
    name(node->ns, node->name);
    // Attributes are taken in document order, so the same attributes in another order give another
    // text.
    for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
        out += ' ';
        name(attribute->ns, attribute->name);
        out += '=';
        for (const xmlNode* text = attribute->children; text; text = text->next)
            out += text->content ? reinterpret_cast<const char*>(text->content) : "";
    }
    out += '>';
    for (const xmlNode* child = node->children; child; child = child->next)
        appendComparable(child, skipped, out);
    out += "</>";
}

void removeNode(xmlNode* node) {
    // Freeing alone would leave the parent and the siblings pointing at the released node. Lists
    // collected earlier still hold the pointer, so it must not be used again.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

} // namespace

// The document is kept as a weak pointer, locked where it is needed. If it is not an OoxmlDocument
// the cast leaves that pointer empty, which sectionsToResultPaths reports once there are sections
// to convert.
PresentationPart::PresentationPart(const orvek::DocumentSPtr& document, const PptxDocumentContextSPtr& context,
                                   const ooxml::RelationshipPartSPtr& relationships,
                                   const ooxml::PartDirectorySPtr& masters, const ooxml::PartDirectorySPtr& slides,
                                   const PptxMetadataSPtr& metadata)
    : PartBase(document), document_(boost::dynamic_pointer_cast<ooxml::OoxmlDocument>(document)), context_(context),
      relationships_(relationships), masters_(masters), slides_(slides), metadata_(metadata) {
    setRootElement(xns::p, xml::NamespaceHref::nil, xelem::presentation);
}

PresentationPart::~PresentationPart() = default;

qv::ECode PresentationPart::explainPresentation(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    // Also renumbers the relationship ids in the tree, so the pieces taken from it already use the
    // merged ids.
    QV_TRY(ooxml::readPart(object, relationships_, doc, root));
    // Has to come before the children are split off. Slide ids are numbered per input, and only as
    // result paths do the sections of the three versions name the same slide alike.
    QV_TRY(sectionsToResultPaths(root));
    orvek::ObjectSPtr children;
    QV_TRY(orvek::XmlElementTransformer::explainSequenceAsGroup(
        desc::group, groupSequenceItems, theChildCount, source(),
        xml::XmlElementFactory::create(root, doc, xml::XmlObject::borrowed),
        boost::dynamic_pointer_cast<orvek::IObjectObserver>(shared_from_this()), children));
    // The root's attributes merge one by one.
    orvek::XmlBlob::Builder attribute;
    attribute.set_source(source()).set_descriptor(desc::attribute);
    orvek::DictionaryPartial::Builder attributes;
    attributes.set_source(source()).set_descriptor(desc::attributes);
    QV_TRY(orvek::XmlElementTransformer::transformIntoAttributeDictionaryByAttributeName(doc, root, attribute,
                                                                                         attributes));
    orvek::Group::Builder group;
    group.set_source(source()).set_descriptor(desc::group);
    *group.mutable_values() = orvek::GroupPartial::downcast(children)->values();
    // The attributes go last, behind the theChildCount children; pack finds them by that position.
    group.mutable_values()->push_back(attributes.finalize());
    out = group.finalize();
    return qv::ok;
}

qv::ECode PresentationPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    if (!descriptor)
        return qv::notInterested;
    // Must be tested before the loop, since the slide size is in the table too and would be
    // answered with qv::unable there.
    if (descriptor == desc::sldSz) {
        QV_TRY(explainSldSz(object, out));
        return qv::ok;
    }
    for (const Item& item : groupSequenceItems) {
        // Children that are merged whole: this part knows them but has no finer structure to
        // offer. Skipped items have no descriptor and are passed over.
        if (item.descriptor && descriptor == item.descriptor)
            return QV_FAIL(qv::unable, nullptr);
    }
    // The pieces made by explainSldSz and explainPresentation are not divided any further either.
    for (const orvek::DescriptorSPtr& own : {desc::sldSzCx, desc::sldSzCy, desc::attributes, desc::attribute}) {
        if (descriptor == own)
            return QV_FAIL(qv::unable, nullptr);
    }
    return qv::notInterested;
}

qv::ECode PresentationPart::onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::DescriptorSPtr descriptor = object ? object->descriptor() : orvek::DescriptorSPtr();
    // The reverse of explaining: the group becomes the finished part, the slide size group becomes
    // one element again, and anything else is left to others.
    if (descriptor && descriptor == desc::group) {
        QV_TRY(pack(object, out));
        return qv::ok;
    }
    if (descriptor && descriptor == desc::sldSzGroup) {
        QV_TRY(packSldSz(object, out));
        return qv::ok;
    }
    return qv::notInterested;
}

qv::ECode PresentationPart::explainSldSz(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    xmlNode* node = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
    if (!node)
        return QV_FAIL(qv::null, nullptr);
    const xmlChar* cx = xml::XmlElement::getAttributeValue(node, xml::NamespaceName::nil, xattr::cx);
    const xmlChar* cy = xml::XmlElement::getAttributeValue(node, xml::NamespaceName::nil, xattr::cy);
    // Both dimensions are required; a slide size with only one of them fails instead of getting a
    // default.
    if (!cx || !cy)
        return QV_FAIL(qv::unexpected, nullptr);
    long long width = 0;
    long long height = 0;
    if (!readInteger(reinterpret_cast<const char*>(cx), width) ||
        !readInteger(reinterpret_cast<const char*>(cy), height))
        return QV_FAIL(qv::invalidDataFormat,
                       qv::withDetails("slide size is not a whole number",
                                       {{"cx", ooxml::logText(reinterpret_cast<const char*>(cx))},
                                        {"cy", ooxml::logText(reinterpret_cast<const char*>(cy))}})
                           .c_str());
    orvek::Group::Builder group;
    group.set_source(blob->source()).set_descriptor(desc::sldSzGroup);
    // Width first, then height: packSldSz tells the two numbers apart by position. A size of
    // 12192000 by 6858000 becomes these two values in this order, each merged on its own.
    for (const std::pair<orvek::DescriptorSPtr, long long>& dimension :
         {std::make_pair(desc::sldSzCx, width), std::make_pair(desc::sldSzCy, height)}) {
        group.mutable_values()->push_back(orvek::SmartNumberPartial::Builder()
                                              .set_source(blob->source())
                                              .set_descriptor(dimension.first)
                                              .set_type(orvek::SmartNumberPartial::EType::maximal())
                                              .set_value(dimension.second)
                                              .finalize());
    }
    out = group.finalize();
    return qv::ok;
}

qv::ECode PresentationPart::packSldSz(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::GroupSPtr group = ooxml::viewAs<orvek::GroupPartial>(object);
    // Anything but a width and a height means that the group did not come from explainSldSz.
    if (!group || group->values().size() != 2)
        return QV_FAIL(qv::impossible, nullptr);
    const orvek::SmartNumberSPtr cx = ooxml::viewAs<orvek::SmartNumberPartial>(group->values()[0]);
    const orvek::SmartNumberSPtr cy = ooxml::viewAs<orvek::SmartNumberPartial>(group->values()[1]);
    if (!cx || !cy)
        return QV_FAIL(qv::null, nullptr);
    // Held until the return, because the output document is shared while the new element is made
    // in it.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc = getPackXmlDoc();
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    xmlNs* ns = root ? getNamespace(xns::p) : nullptr;
    if (!ns)
        return QV_FAIL(qv::null, nullptr);
    xmlNode* size = nullptr;
    QV_TRY(xml::XmlDoc::createElement(doc.get(), ns, xelem::sldSz, size));
    if (!setAttribute(size, xattr::cx, std::to_string(cx->value())) ||
        !setAttribute(size, xattr::cy, std::to_string(cy->value()))) {
        // Nothing owns the element yet, so it has to be freed by hand on this path.
        xmlFreeNode(size);
        return QV_FAIL(qv::null, nullptr);
    }
    // Made in the output document, held by the blob until the part is packed.
    orvek::XmlBlob::Builder blob;
    // From here the owned element is responsible for the node. The descriptor is that of the
    // original child, so pack can place the result like any other child.
    blob.set_source(group->source())
        .set_descriptor(desc::sldSz)
        .set_xmlElement(xml::XmlElementFactory::create(size, doc, xml::XmlObject::owned));
    QV_TRY(blob.finalize(out));
    return qv::ok;
}

qv::ECode PresentationPart::pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const orvek::GroupSPtr merged = ooxml::viewAs<orvek::GroupPartial>(object);
    // One value for each child in the table plus the attribute dictionary, as explainPresentation
    // built it.
    if (!merged || merged->values().size() != theChildCount + 1)
        return QV_FAIL(qv::impossible, nullptr);
    // Covers the whole build, including generateIdLst, which uses the output document without
    // taking the lock itself.
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(packRoot(doc, root));
    orvek::Group::Builder children;
    children.set_source(merged->source()).set_descriptor(desc::group);
    // Only the children go to the sequence packing; it knows no place for the attribute dictionary
    // at the end.
    children.mutable_values()->assign(merged->values().begin(), merged->values().begin() + theChildCount);
    orvek::ObjectSPtr unused;
    QV_TRY(orvek::XmlElementTransformer::packSequenceAsGroup(
        desc::group, xns::p, xelem::presentation, groupSequenceItems, theChildCount, children.finalize(),
        xml::XmlElementFactory::create(root, doc, xml::XmlObject::borrowed), documents_, unused));
    // Without a dictionary at that position the root simply gets no merged attributes.
    if (const orvek::DictionarySPtr attributes =
            ooxml::viewAs<orvek::DictionaryPartial>(merged->values()[theChildCount]))
        QV_TRY(orvek::XmlElementTransformer::reformAttributeDictionary(attributes, root, documents_));

    std::vector<ooxml::PartPathSPtr> masters;
    // The result directory decides which masters are listed and in which order, not the lists of
    // the inputs.
    QV_TRY(masters_->resultPartPathList(masters));
    xmlNode* masterList = nullptr;
    // Zero is more than a start value: generateIdLst takes it as the sign to draw the ids from the
    // context.
    std::uint64_t masterId = 0;
    QV_TRY(generateIdLst(xelem::sldMasterIdLst, xelem::sldMasterId, masters, SlideMasterPart::theRelationshipType,
                         masterId, masterList));
    // The schema wants the master list first. Until it is linked the list belongs to this method,
    // hence the free on failure.
    if (!xml::XmlNode::addFirstChild(root, masterList)) {
        xmlFreeNode(masterList);
        return QV_FAIL(qv::null, nullptr);
    }

    std::vector<ooxml::PartPathSPtr> slides;
    QV_TRY(slides_->resultPartPathList(slides));
    xmlNode* slideList = nullptr;
    // Must be the same first id that sectionsToSlideIds adds its indexes to; otherwise the
    // sections would name ids that are not in the slide list.
    std::uint64_t slideId = theFirstSlideId;
    QV_TRY(generateIdLst(xelem::sldIdLst, xelem::sldId, slides, SlidePart::theRelationshipType, slideId, slideList));
    // Finds the first element that has to follow the slide list. With a master list, a notes
    // master list and a slide size under the root, the walk stops at the slide size and the list
    // goes in before it; with nothing left, it is appended.
    xmlNode* before = root->children;
    while (before && (before->type != XML_ELEMENT_NODE || isElement(before, xelem::sldMasterIdLst) ||
                      isElement(before, xelem::notesMasterIdLst) || isElement(before, xelem::handoutMasterIdLst)))
        before = before->next;
    if (!(before ? xmlAddPrevSibling(before, slideList) : xmlAddChild(root, slideList))) {
        xmlFreeNode(slideList);
        return QV_FAIL(qv::null, nullptr);
    }
    // Takes the same slide vector as the list above, so an index means the same slide in both.
    QV_TRY(sectionsToSlideIds(root, slides));
    // Comes last, since the namespaces and compatibility attributes have to be settled on the
    // complete tree.
    QV_TRY(ooxml::finishPack(*this, doc, root, &documents_, out));
    return qv::ok;
}

// The caller holds the pack lock and receives a list that is not yet linked into the tree, so it
// has to link or free it. On failure the list is already freed and null.
qv::ECode PresentationPart::generateIdLst(const xml::ElementName& listName, const xml::ElementName& itemName,
                                          const std::vector<ooxml::PartPathSPtr>& paths,
                                          const ooxml::RelationshipTypeSPtr& type, std::uint64_t& counter,
                                          xmlNode*& list) {
    list = nullptr;
    xml::XmlDocSPtr doc = getPackXmlDoc();
    xmlNs* p = doc ? getNamespace(xns::p) : nullptr;
    xmlNs* r = doc ? getNamespace(xns::r) : nullptr;
    if (!p || !r)
        return QV_FAIL(qv::null, nullptr);
    // Listed parts need the merged relationships; an empty path list gets by without them and
    // still yields an empty list element.
    if (!paths.empty() && (!relationships_ || !relationships_->preparedRelationshipManager()))
        return QV_FAIL(qv::null, "the presentation's relationships were not merged");
    QV_TRY(xml::XmlDoc::createElement(doc.get(), p, listName, list));
    // Masters draw their ids from the context (shared with the layouts);
    // slides count from the caller's first id.
    const bool masterIds = counter == 0;
    // Stands in when there is nothing to list, so that a missing relationship part is not
    // dereferenced. Being static, it outlives the index built from it.
    static const ooxml::RelationshipManager::List none;
    const ooxml::RelationshipIndex prepared(paths.empty() ? none : *relationships_->preparedRelationshipManager());
    for (const ooxml::PartPathSPtr& path : paths) {
        const ooxml::RelationshipSPtr relationship = prepared.findRelationship(type, path);
        xmlNode* item = relationship ? xmlNewChild(list, p, itemName, nullptr) : nullptr;
        // Slides count upwards from the first id: three slides get that id, the next and the one
        // after. For masters the caller's counter stays untouched.
        const std::uint64_t id = masterIds ? context_->nextMasterLayoutId() : counter++;
        if (!item || !setAttribute(item, xattr::id, std::to_string(id)) ||
            !xmlSetNsProp(item, r, xattr::id, reinterpret_cast<const xmlChar*>(relationship->id().value().c_str()))) {
            // Frees the items added so far along with the list.
            xmlFreeNode(list);
            list = nullptr;
            return QV_FAIL(qv::null, qv::withDetails("no relationship of the presentation to a listed part",
                                                     {{"path", path->value()}})
                                         .c_str());
        }
    }
    return qv::ok;
}

// Tells whether a collision over the extension list is a real one. True keeps it as a conflict;
// false means that, apart from slides which not all three versions name, at most one side changed
// the list or both changed it alike. The section entries must already hold result paths.
bool PresentationPart::extensionsChangedApart(const orvek::Conflict& conflict) {
    if (conflict.kind() != orvek::Conflict::collision)
        return true;
    // The sections name slides by result path; a slide that the merge
    // changed is named in some versions only.
    xmlNode* lists[3];
    std::vector<std::vector<xmlNode*>> sections[3];
    std::unordered_map<std::string, int> versionsOf;
    for (std::size_t i = 0; i < 3; ++i) {
        const orvek::ObjectSPtr& version = conflict.version(i);
        // A missing version, or one that is no XML, cannot be compared, so the conflict stands.
        if (!version || !orvek::ObjectFactory::isA(version, orvek::XmlBlobPartial::staticInprocId()))
            return true;
        const xml::XmlElementSPtr& element = orvek::XmlBlobPartial::downcast(version)->xmlElement();
        lists[i] = element ? element->node() : nullptr;
        if (!lists[i])
            return true;
        sectionSlidesUnder(lists[i], sections[i]);
        // Counts a slide once per version even if the version names it twice, so that versionsOf
        // never exceeds 3.
        std::unordered_set<std::string> named;
        for (const std::vector<xmlNode*>& section : sections[i]) {
            for (xmlNode* slide : section) {
                if (named.insert(attributeText(slide, xattr::id)).second)
                    ++versionsOf[attributeText(slide, xattr::id)];
            }
        }
    }
    std::unordered_set<const xmlNode*> skipped;
    for (const std::vector<std::vector<xmlNode*>>& version : sections) {
        for (const std::vector<xmlNode*>& section : version) {
            for (xmlNode* slide : section) {
                // If version 0 names slides A and B, version 1 names A, B and C, and version 2
                // only A, the counts are 3, 2 and 1. B and C are skipped and the three lists
                // compare equal.
                if (versionsOf[attributeText(slide, xattr::id)] < 3)
                    skipped.insert(slide);
            }
        }
    }
    std::string text[3];
    for (std::size_t i = 0; i < 3; ++i)
        appendComparable(lists[i], skipped, text[i]);
    // Version 0 serves as the base: both others must differ from it and from each other. A section
    // renamed in version 1 alone leaves texts 2 and 0 equal, which gives false.
    return text[1] != text[0] && text[2] != text[0] && text[1] != text[2];
}

qv::ECode PresentationPart::sectionsToResultPaths(xmlNode* root) {
    std::vector<std::vector<xmlNode*>> sections;
    sectionSlides(root, sections);
    // Returned before the document and context are needed, so a presentation without sections does
    // not depend on them.
    if (sections.empty())
        return qv::ok;
    const boost::shared_ptr<ooxml::OoxmlDocument> document = document_.lock();
    if (!document || !context_)
        return QV_FAIL(qv::null, nullptr);
    // The input's slide ids in list order name the context's slide list.
    std::unordered_map<std::string, ooxml::PartPathSPtr> slideOfId;
    xmlNode* list = firstChild(root, xelem::sldIdLst);
    std::size_t index = 0;
    for (xmlNode* entry = list ? list->children : nullptr; entry; entry = entry->next) {
        if (!isElement(entry, xelem::sldId))
            continue;
        // Entries beyond the context's slide list get no path, and their section entries are
        // removed below. If an id occurs twice, emplace keeps the first slide.
        if (index < context_->slideList().size())
            slideOfId.emplace(attributeText(entry, xattr::id), context_->slideList()[index]);
        // Counts each sldId element, with or without a path, to stay in step with the slide list.
        ++index;
    }
    const ooxml::OoxmlDocument::PathRemap& remap = document->pathRemap();
    for (const std::vector<xmlNode*>& section : sections) {
        for (xmlNode* slide : section) {
            const auto input = slideOfId.find(attributeText(slide, xattr::id));
            // The end of the remap stands for both an unknown id and a slide without a result
            // path, so one test covers the two cases.
            const auto output = input == slideOfId.end() ? remap.end() : remap.find(input->second);
            if (output == remap.end() || !output->second ||
                output->second->isEqual(*ooxml::RelationshipPartMixin::dropped)) {
                // The slide is not in the result, so its entry leaves the section. The section
                // itself stays, even if it is now empty.
                removeNode(slide);
                continue;
            }
            // From here until sectionsToSlideIds the id attribute holds a path: if id 257 is the
            // second list entry and its slide becomes /ppt/slides/slide5.xml, the attribute now
            // reads that path.
            if (!setAttribute(slide, xattr::id, output->second->value()))
                return QV_FAIL(qv::null, nullptr);
        }
    }
    return qv::ok;
}

qv::ECode PresentationPart::sectionsToSlideIds(xmlNode* root, const std::vector<ooxml::PartPathSPtr>& slides) {
    std::vector<std::vector<xmlNode*>> sections;
    sectionSlides(root, sections);
    if (sections.empty())
        return qv::ok;
    std::unordered_map<std::string, std::size_t> indexOfPath;
    for (std::size_t i = 0; i < slides.size(); ++i)
        indexOfPath.emplace(slides[i]->value(), i);
    // For each result slide its one section entry; null means that no section holds it yet.
    std::vector<xmlNode*> entryOf(slides.size(), nullptr);
    xmlNode* firstList = nullptr;
    for (const std::vector<xmlNode*>& section : sections) {
        for (xmlNode* slide : section) {
            // Noted before the entry may be removed, since unlinking clears its parent. The list
            // remains as a place for slides even when its first entry goes.
            if (!firstList)
                firstList = slide->parent;
            const auto found = indexOfPath.find(attributeText(slide, xattr::id));
            // A slide the result lacks, or one named twice, leaves the section.
            if (found == indexOfPath.end() || entryOf[found->second]) {
                removeNode(slide);
                continue;
            }
            entryOf[found->second] = slide;
            // The same number generateIdLst gave the slide at this index.
            if (!setAttribute(slide, xattr::id, std::to_string(theFirstSlideId + found->second)))
                return QV_FAIL(qv::null, nullptr);
        }
    }
    // Every slide in a section: one that none holds follows the slide before it.
    for (std::size_t i = 0; i < slides.size(); ++i) {
        if (entryOf[i])
            continue;
        // The loop runs in order and fills each gap, so for any index above 0 the slide before has
        // an entry by now. If sections hold slides 0 and 2, slide 1 is put right behind slide 0.
        xmlNode* previous = i > 0 ? entryOf[i - 1] : nullptr;
        // A missing first slide goes to the front of the first list that had an entry. If no
        // section had any, there is no place to insert and the sections stay as they are.
        xmlNode* parent = previous ? previous->parent : firstList;
        if (!parent)
            break;
        // Takes the namespace of the surrounding list, so the new entry matches its siblings.
        xmlNode* entry = xmlNewDocNode(parent->doc, parent->ns, xelem::sldId, nullptr);
        if (!entry)
            return QV_FAIL(qv::null, nullptr);
        const bool linked = previous ? xmlAddNextSibling(previous, entry) != nullptr
                                     : xml::XmlNode::addFirstChild(parent, entry) != nullptr;
        if (!linked) {
            // Only an entry that was not linked is freed here; once linked it belongs to the
            // document.
            xmlFreeNode(entry);
            return QV_FAIL(qv::null, nullptr);
        }
        if (!setAttribute(entry, xattr::id, std::to_string(theFirstSlideId + i)))
            return QV_FAIL(qv::null, nullptr);
        entryOf[i] = entry;
    }
    return qv::ok;
}

namespace {

// The first child of the part's root with that local name, or null.
qv::ECode firstList(const ooxml::PartSPtr& part, const xml::ElementName& name, xml::XmlDocSPtr& doc, xmlNode*& list) {
    // Null with qv::ok means that the part has no such list. The list points into doc, so the
    // caller has to keep doc for as long as it uses the list.
    list = nullptr;
    QV_TRY(part->getXmlDoc(doc));
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    list = firstChild(root, name);
    return qv::ok;
}

} // namespace

// Reads the relationships from their part first and leaves the rest to the overload that takes
// them as a list.
qv::ECode PresentationPart::getSlideListPaths(const ooxml::PartSPtr& part, const ooxml::PartSPtr& relationships,
                                              std::vector<ooxml::PartPathSPtr>& paths) {
    if (!part || !relationships)
        return QV_FAIL(qv::null, nullptr);
    std::vector<ooxml::RelationshipSPtr> read;
    QV_TRY(ooxml::RelationshipPart::getRelationships(relationships, read));
    QV_TRY(getSlideListPaths(part, read, paths));
    return qv::ok;
}

// Appends the slide paths in list order, which is the order of the slides in the presentation. A
// part without a slide list adds nothing and succeeds; on failure the paths found up to then
// remain in the vector.
qv::ECode PresentationPart::getSlideListPaths(const ooxml::PartSPtr& part,
                                              const std::vector<ooxml::RelationshipSPtr>& relationships,
                                              std::vector<ooxml::PartPathSPtr>& paths) {
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlDocSPtr doc;
    xmlNode* list = nullptr;
    QV_TRY(firstList(part, xelem::sldIdLst, doc, list));
    const ooxml::RelationshipIndex index(relationships);
    std::unordered_set<std::string> listed;
    for (xmlNode* entry = list ? list->children : nullptr; entry; entry = entry->next) {
        // Nothing is skipped here: even a text node between the entries counts as an unexpected
        // child.
        if (entry->type != XML_ELEMENT_NODE || !xmlStrEqual(entry->name, xelem::sldId))
            return QV_FAIL(qv::unexpected, "sldIdLst had an unexpected child");
        ooxml::RelationshipId id;
        QV_TRY(ooxml::RelationshipPartMixin::getReferenceRelationshipId(entry, ooxml::RelationshipPartMixin::xattr::id,
                                                                        id));
        const ooxml::RelationshipSPtr slide = index.findRelationship(id);
        if (!slide || !slide->targetPath()) {
            const std::string message = qv::withDetails("slide list entry without its relationship",
                                                        {{"r:id", ooxml::logText(id.value())}});
            return QV_FAIL(qv::unexpected, message.c_str());
        }
        // One slide shown twice would be one part written twice.
        if (!listed.insert(slide->targetPath()->value()).second) {
            const std::string message =
                qv::withDetails("the slide list names one slide twice",
                                {{"part", thePath->value()}, {"slide", ooxml::logText(slide->targetPath()->value())}});
            return QV_FAIL(qv::unexpected, message.c_str());
        }
        paths.push_back(slide->targetPath());
    }
    return qv::ok;
}

qv::ECode PresentationPart::getLargestSlideMasterId(const ooxml::PartSPtr& part, std::uint64_t& id) {
    // Zero remains when there is no master list or no usable id in it.
    id = 0;
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlDocSPtr doc;
    xmlNode* list = nullptr;
    QV_TRY(firstList(part, xelem::sldMasterIdLst, doc, list));
    for (xmlNode* entry = list ? list->children : nullptr; entry; entry = entry->next) {
        const std::string text = attributeText(entry, xattr::id);
        // strtoull would accept white space and a minus sign in front, and would turn a negative
        // number into a huge one, so the first character has to be a digit.
        if (text.empty() || text[0] < '0' || text[0] > '9')
            continue;
        errno = 0;
        char* end = nullptr;
        const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
        // Numbers that overflow or have trailing text are passed over: of "300", "280" and "999x"
        // the result is 300.
        if (errno == 0 && end && *end == '\0' && value > id)
            id = value;
    }
    return qv::ok;
}

} // namespace pptx
