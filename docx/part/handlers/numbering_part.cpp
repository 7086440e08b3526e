/*
 * Expands each w:num into a self-contained definition by folding in its abstract definition, level
 * overrides and picture bullets, so that lists are merged by content and not by ids local to one
 * input. explain rewrites the part's tree this way and publishes the definitions as a set. After
 * the merge, onPrepared numbers the merged definitions and records in remapIndex_ which new id
 * each old one became. pack then moves the definitions to the output and splits each into a
 * w:abstractNum and a w:num. onPrepared has to run before pack, which fails on a definition
 * without a numId and takes the elements out of their input trees.
 */
#include "docx/part/handlers/numbering_part.h"

#include "core/error/qverror.h"
#include "core/logger/file_logger.h"
#include "core/xml/algorithm/compare.h"
#include "core/xml/validator.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/configuration/docx_document_context.h"
#include "open_xml/part/handler_support.h"
#include "open_xml/part/object_view.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/object/set.h"
#include "orvek/object/xml_blob.h"
#include "orvek/system/global_memory_manager.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <charconv>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace docx {

const ooxml::ContentTypeSPtr NumberingPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml");
const ooxml::PartPathSPtr NumberingPart::thePath = ooxml::PartPathFactory::create("/word/numbering.xml");
const ooxml::PartPathSPtr GlossaryNumberingPart::thePath =
    ooxml::PartPathFactory::create("/word/glossary/numbering.xml");
const orvek::DescriptorSPtr NumberingPart::desc::expandedNum =
    orvek::DescriptorFactory::create("numbering - expanded num");
const orvek::DescriptorSPtr NumberingPart::desc::expandedNumSet =
    orvek::DescriptorFactory::create("numbering - expanded num set");

const xml::NamespaceName NumberingPart::xns::w{"w"};
const xml::ElementName NumberingPart::xelem::abstractNum{"abstractNum"};
const xml::ElementName NumberingPart::xelem::abstractNumId{"abstractNumId"};
const xml::ElementName NumberingPart::xelem::lvl{"lvl"};
const xml::ElementName NumberingPart::xelem::lvlOverride{"lvlOverride"};
const xml::ElementName NumberingPart::xelem::lvlPicBulletId{"lvlPicBulletId"};
const xml::ElementName NumberingPart::xelem::nsid{"nsid"};
const xml::ElementName NumberingPart::xelem::num{"num"};
const xml::ElementName NumberingPart::xelem::numbering{"numbering"};
const xml::ElementName NumberingPart::xelem::numPicBullet{"numPicBullet"};
const xml::ElementName NumberingPart::xelem::start{"start"};
const xml::ElementName NumberingPart::xelem::startOverride{"startOverride"};
const xml::ElementName NumberingPart::xelem::tmpl{"tmpl"};
const xml::AttributeName NumberingPart::xattr::abstractNumId{"abstractNumId"};
const xml::AttributeName NumberingPart::xattr::ilvl{"ilvl"};
const xml::AttributeName NumberingPart::xattr::numId{"numId"};
const xml::AttributeName NumberingPart::xattr::numPicBulletId{"numPicBulletId"};
const xml::AttributeName NumberingPart::xattr::tplc{"tplc"};
const xml::AttributeName NumberingPart::xattr::tentative{"tentative"};
const xml::AttributeName NumberingPart::xattr::val{"val"};

namespace {

typedef NumberingPart P;

bool isElement(const xmlNode* node) { return node && node->type == XML_ELEMENT_NODE; }

// Null and non-element nodes give false, so callers can pass any sibling. The namespace is not
// compared.
bool isNumberingElement(const xmlNode* node, const xml::ElementName& name) {
    return isElement(node) && xmlStrEqual(node->name, static_cast<const xmlChar*>(name));
}

const char* chars(const xmlChar* value) { return reinterpret_cast<const char*>(value); }

// The w: attribute's value, or null.
const xmlChar* wAttribute(xmlNode* node, const xml::AttributeName& name) {
    return xml::XmlElement::getAttributeValue(node, P::xns::w, name);
}

// A whole attribute value as a signed decimal 64-bit number.
qv::ECode parseId(const xmlChar* value, const char* what, NumberingId& id) {
    const char* first = chars(value);
    const char* last = first + std::strlen(first);
    // std::from_chars accepts a leading minus but no plus, so the plus is stepped over by hand:
    // "+7" is read as 7.
    if (first != last && *first == '+')
        ++first;
    std::int64_t parsed = 0;
    const std::from_chars_result result = std::from_chars(first, last, parsed);
    // The three tests reject different input: an empty value or a lone plus, text that is no
    // number or does not fit in 64 bits, and trailing characters as in "12a". id is left untouched
    // in each case.
    if (first == last || result.ec != std::errc() || result.ptr != last) {
        const std::string message = qv::withDetails("numbering id is not a decimal integer", {{what, chars(value)}});
        return QV_FAIL(qv::invalidDataFormat, message.c_str());
    }
    id = NumberingId(parsed);
    return qv::ok;
}

// Sets the attribute in the element's own namespace.
qv::ECode setOwnAttribute(xmlNode* node, const xml::AttributeName& name, const std::string& value) {
    // xmlSetNsProp overwrites an attribute that is already there, so setting an id twice does not
    // produce two attributes.
    if (!xmlSetNsProp(node, node->ns, name, reinterpret_cast<const xmlChar*>(value.c_str())))
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

// An absent attribute is fine. xmlRemoveProp also frees the attribute, so a value pointer obtained
// from it earlier must not be used afterwards.
void removeOwnAttribute(xmlNode* node, const xml::AttributeName& name) {
    if (xmlAttr* attribute = xml::XmlElement::getAttribute(node, node->ns, name))
        xmlRemoveProp(attribute);
}

// Template codes and tentative marks belong to the input's abstract
// definition, not to the list.
void dropTemplateMarks(xmlNode* node) {
    removeOwnAttribute(node, P::xattr::tplc);
    removeOwnAttribute(node, P::xattr::tentative);
}

qv::ECode copyNode(xmlNode* node, xmlNode*& copy) {
    QV_TRY(xml::XmlNode::lazyCopy(node, copy));
    return qv::ok;
}

// Takes over child whatever happens: it ends up linked under parent or freed. Callers can return
// at once on failure and must not touch child again.
qv::ECode appendChild(xmlNode* parent, xmlNode* child) {
    if (!xmlAddChild(parent, child)) {
        xmlFreeNode(child);
        return QV_FAIL(qv::null, nullptr);
    }
    return qv::ok;
}

// Each level's w:lvlPicBulletId is replaced by a copy of the picture bullet
// it names (without its id), so that definitions compare by the picture
// and not by an input's local id. A reference to no bullet is dropped.
qv::ECode inlinePictureBullets(xmlNode* definition, const P::NodeMap& picBullets,
                               const xml::XmlNodeFreeBucketSPtr& bucket) {
    for (xmlNode* level = definition->children; level; level = level->next) {
        if (!isNumberingElement(level, P::xelem::lvl))
            continue;
        xmlNode* reference = xml::XmlNode::getNamedChild(level, P::xns::w, P::xelem::lvlPicBulletId);
        if (!reference)
            continue;
        const xmlChar* value = wAttribute(reference, P::xattr::val);
        NumberingId id;
        P::NodeMap::const_iterator found = picBullets.end();
        // An id that cannot be parsed is handled like a dangling one: the recorded error is
        // cleared and found stays at the end. A reference without a value ends up there too.
        if (value && qv::isError(parseId(value, "lvlPicBulletId", id)))
            qv::resetError();
        else if (value)
            found = picBullets.find(id);
        if (found == picBullets.end()) {
            LGR_LOG(lgr::Warning) << "numbering level refers to a picture bullet that does not exist: id = "
                                  << (value ? chars(value) : "");
            bucket->insert(reference);
            continue;
        }
        xmlNode* bullet = nullptr;
        // Copied and not moved, because several levels and lists can name the same bullet.
        QV_TRY(copyNode(found->second, bullet));
        removeOwnAttribute(bullet, P::xattr::numPicBulletId);
        // The copy takes the exact place of the reference, which is then linked nowhere and is
        // handed to the bucket.
        xmlReplaceNode(reference, bullet);
        bucket->insert(reference);
    }
    return qv::ok;
}

// The abstract definition a w:num names, when it names one by a number.
bool namedAbstractId(xmlNode* num, NumberingId& id) {
    // A missing reference, a missing value and a malformed number all give false. The parse error
    // is cleared here because expandNumNode parses the same value again and reports it then.
    xmlNode* reference = xml::XmlNode::getNamedChild(num, P::xns::w, P::xelem::abstractNumId);
    const xmlChar* value = reference ? wAttribute(reference, P::xattr::val) : nullptr;
    if (!value)
        return false;
    if (qv::isError(parseId(value, "abstractNumId", id))) {
        qv::resetError();
        return false;
    }
    return true;
}

// Expanded definitions not yet in the tree, freed when the explanation fails.
struct Unlinked {
    P::NodeMap nodes;
    // The parent link tells who owns a node: once xmlAddChild has put it under the root the tree
    // frees it, and until then this destructor does. Null entries stand for lists that were left
    // out.
    ~Unlinked() {
        for (const P::NodeMap::value_type& entry : nodes)
            if (entry.second && !entry.second->parent)
                xmlFreeNode(entry.second);
    }
};

// The checksums of the child list, folded; equal child lists fold equally.
qv::ECode childrenChecksum(xmlNode* node, unsigned long long& checksum) {
    // Each step folds in the result of the one before, so the order of the children counts. The
    // node's own attributes are not included: a definition that has already been given a numId has
    // the same checksum as an equal one without it. An empty child list gives the starting value.
    checksum = 1469598103934665603ull;
    for (xmlNode* child = node->children; child; child = child->next) {
        unsigned long long one = 0;
        QV_TRY(xml::XmlNode::getChecksum(child, one));
        checksum = (checksum ^ one) * 1099511628211ull;
    }
    return qv::ok;
}

qv::ECode numberingElementOf(const orvek::BlobSPtr& value, xmlNode*& node) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(value);
    node = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
    if (!node)
        return QV_FAIL(qv::null, "a numbering value has no element");
    return qv::ok;
}

// Called just before onPrepared gives up, so that the log shows the definition next to everything
// it could have matched.
qv::ECode logUnmatched(xmlNode* node, const std::vector<xmlNode*>& candidates) {
    std::string dumped;
    QV_TRY(xml::XmlNode::dump(node, xml::XmlNode::indented, 4, dumped));
    LGR_LOG(lgr::Error) << "did not find match for node -------------";
    LGR_LOG(lgr::Error) << dumped;
    LGR_LOG(lgr::Error) << "candidates ----------------";
    for (xmlNode* candidate : candidates) {
        dumped.clear();
        QV_TRY(xml::XmlNode::dump(candidate, xml::XmlNode::indented, 4, dumped));
        LGR_LOG(lgr::Error) << dumped;
    }
    return qv::ok;
}

// Writes the picture bullets that the written levels carry inline as the
// first children of the root, numbered from 0, equal pictures once, and
// puts the levels' references back.
qv::ECode writePictureBullets(const xml::XmlDocSPtr& doc, xmlNode* root) {
    // The position of a bullet in this vector is the id it gets in the output.
    std::vector<xmlNode*> bullets;
    for (xmlNode* definition = root->children; definition; definition = definition->next) {
        if (!isNumberingElement(definition, P::xelem::abstractNum))
            continue;
        for (xmlNode* level = definition->children; level; level = level->next) {
            xmlNode* bullet = isNumberingElement(level, P::xelem::lvl)
                                  ? xml::XmlNode::getNamedChild(level, P::xns::w, P::xelem::numPicBullet)
                                  : nullptr;
            if (!bullet)
                continue;
            std::size_t id = 0;
            // The bullets lost their own ids when they were inlined, so the comparison sees only
            // the picture. If three levels carry pictures A, B and A, their references become 0, 1
            // and 0, and two bullets are written.
            while (id < bullets.size() && xml::Compare::compare(bullets[id], bullet, xml::Compare::byContent) != 0)
                ++id;
            xmlNode* reference = nullptr;
            QV_TRY(xml::XmlDoc::createElement(doc.get(), bullet->ns, P::xelem::lvlPicBulletId, reference));
            // The swap takes the bullet out of its level. It is then either freed as a duplicate
            // of one already collected or kept in bullets until it is placed under the root.
            xmlReplaceNode(bullet, reference);
            QV_TRY(setOwnAttribute(reference, P::xattr::val, std::to_string(id)));
            if (id < bullets.size())
                xmlFreeNode(bullet);
            else
                bullets.push_back(bullet);
        }
    }
    // Taken before anything is inserted. Each bullet goes directly in front of this same node, so
    // bullet 1 lands after bullet 0 and the ids come out in ascending order.
    xmlNode* const anchor = root->children;
    for (std::size_t id = 0; id < bullets.size(); ++id) {
        // The id goes first, where the schema has it.
        xmlNode* bullet = bullets[id];
        xmlAttr* first = bullet->properties;
        xmlAttr* made = xmlNewNsProp(bullet, bullet->ns, P::xattr::numPicBulletId,
                                     reinterpret_cast<const xmlChar*>(std::to_string(id).c_str()));
        if (!made)
            return QV_FAIL(qv::null, nullptr);
        // xmlNewNsProp appends, so when the bullet already had attributes the new one is last and
        // made->prev is the former last. It is cut off there and relinked at the head, with both
        // the forward and the backward pointers kept consistent. With no earlier attributes it is
        // already first.
        if (first && first != made) {
            made->prev->next = nullptr;
            made->prev = nullptr;
            made->next = first;
            first->prev = made;
            bullet->properties = made;
        }
        const bool placed =
            anchor ? xmlAddPrevSibling(anchor, bullet) != nullptr : xmlAddChild(root, bullet) != nullptr;
        if (!placed)
            return QV_FAIL(qv::null, nullptr);
    }
    return qv::ok;
}

} // namespace

NumberingPart::NumberingPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                             const ooxml::RelationshipPartSPtr& relationships)
    : NumberingPart(document, context, relationships, thePath) {}

NumberingPart::NumberingPart(const orvek::DocumentSPtr& document, const DocxDocumentContextSPtr& context,
                             const ooxml::RelationshipPartSPtr& relationships, const ooxml::PartPathSPtr& path)
    : PartBase(document), path_(path), context_(context), relationships_(relationships), remapIndex_(0) {
    remapIndex_.max_load_factor(1.0);
    setRootElement(xns::w, xml::NamespaceHref::nil, xelem::numbering);
    // The paths are compared by value, so a handler created with an equal path object still uses
    // the shared descriptors.
    if (path->value() == thePath->value()) {
        expandedNum_ = desc::expandedNum;
        expandedNumSet_ = desc::expandedNumSet;
    } else {
        // The path becomes part of the descriptor name, as in "numbering - expanded
        // num@/word/glossary/numbering.xml". This keeps the glossary's lists apart from those of
        // the main document, and onPackObject relies on the difference to pick its own set.
        expandedNum_ = orvek::DescriptorFactory::create("numbering - expanded num@" + path->value());
        expandedNumSet_ = orvek::DescriptorFactory::create("numbering - expanded num set@" + path->value());
    }
}

NumberingPart::~NumberingPart() = default;

// thePath names this class's own member, which hides the one in NumberingPart, so the base
// constructor takes the branch with path-specific descriptors.
GlossaryNumberingPart::GlossaryNumberingPart(const orvek::DocumentSPtr& document,
                                             const DocxDocumentContextSPtr& context,
                                             const ooxml::RelationshipPartSPtr& relationships)
    : NumberingPart(document, context, relationships, thePath) {}

GlossaryNumberingPart::~GlossaryNumberingPart() = default;

qv::ECode NumberingPart::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    const ooxml::PartSPtr part = ooxml::viewAs<ooxml::PartPartial>(object);
    if (!part)
        return QV_FAIL(qv::null, nullptr);
    // Kept in a member because the pointers in expanded_ and the borrowed elements of the
    // published blobs refer to nodes of this tree.
    QV_TRY(part->getXmlDoc(partDoc_));
    // The tree stands for the part from now on: its text is not held beside it.
    part->releaseData();
    // The picture bullets' images keep pointing at their renumbered relationships.
    if (relationships_ && !relationships_->remapIndex().empty())
        QV_TRY(ooxml::RelationshipPartMixin::updateRelationshipIds(relationships_->remapIndex(),
                                                                   xmlDocGetRootElement(partDoc_.get())));
    // Comes after the relationship ids are rewritten, since it copies the picture bullets into the
    // levels and discards the originals.
    QV_TRY(initWithXml(partDoc_));
    QV_TRY(explainInitialized(object, out));
    return qv::ok;
}

qv::ECode NumberingPart::initWithXml(const xml::XmlDocSPtr& doc) {
    xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    QV_TRY(xml::Validator::expectElement(root, xns::w, xelem::numbering));
    QV_TRY(xml::Validator::expectAlone(root));

    // Both maps are filled in a pass of their own, so a w:num is expanded correctly wherever its
    // abstract definition or bullets stand in the part.
    NodeMap abstractNums;
    NodeMap picBullets;
    for (xmlNode* child = root->children; child; child = child->next) {
        if (isNumberingElement(child, xelem::abstractNum)) {
            const xmlChar* value = wAttribute(child, xattr::abstractNumId);
            if (!value)
                return QV_FAIL(qv::null, "abstractNum with no abstractNumId");
            NumberingId id;
            QV_TRY(parseId(value, "abstractNumId", id));
            // If an id occurs twice, the later definition is the one that lists get.
            abstractNums[id] = child;
        } else if (isNumberingElement(child, xelem::numPicBullet)) {
            // A bullet without a usable id is never referred to.
            const xmlChar* value = wAttribute(child, xattr::numPicBulletId);
            NumberingId id;
            if (value && qv::isError(parseId(value, "numPicBulletId", id)))
                qv::resetError();
            else if (value)
                picBullets[id] = child;
        }
    }

    // The inputs' definitions are dropped below: the last list to use one
    // takes its children instead of copies.
    std::map<NumberingId, std::size_t> usesLeft;
    // Counts the lists per abstract definition. If lists 1 and 2 both name definition 0, its count
    // is 2: list 1 brings it to 1 and gets copies, list 2 brings it to 0 and takes the nodes
    // themselves.
    for (xmlNode* child = root->children; child; child = child->next) {
        NumberingId abstractId;
        if (isNumberingElement(child, xelem::num) && namedAbstractId(child, abstractId))
            ++usesLeft[abstractId];
    }

    const xml::XmlNodeFreeBucketSPtr bucket = xml::XmlNodeFreeBucket::create(doc, orvek::gMemoryManager);
    Unlinked made;
    for (xmlNode* child = root->children; child; child = child->next) {
        if (!isNumberingElement(child, xelem::num))
            continue;
        const xmlChar* value = wAttribute(child, xattr::numId);
        if (!value)
            return QV_FAIL(qv::null, "num with no numId");
        NumberingId id;
        QV_TRY(parseId(value, "numId", id));
        NumberingId abstractId;
        // Uses the same test as the counting pass, so the count reaches zero exactly at the last
        // list that names the definition. The short circuit keeps a list without a readable
        // reference from touching the counts.
        const bool lastUse = namedAbstractId(child, abstractId) && --usesLeft[abstractId] == 0;
        xmlNode* expanded = nullptr;
        const qv::ECode code =
            expandNumNode(child, doc, abstractNums, picBullets, bucket, expanded, lastUse ? takeAbstract : copyAbstract);
        // Malformed data costs only the list it occurs in: expanded stays null, a null entry is
        // stored under the id, and later steps skip it, so that id gets no remap entry. Any other
        // error ends the whole part.
        if (code == qv::invalidDataFormat) {
            // This list is left out; the others go on.
            const qv::ErrorSPtr report = qv::handleError(code);
            LGR_LOG(lgr::Error) << (report ? qv::describe(*report) : std::string());
        }
        if (code != qv::invalidDataFormat)
            QV_TRY(code);
        // A later w:num of the same id replaces the earlier one.
        if (xmlNode* earlier = made.nodes[id])
            xmlFreeNode(earlier);
        made.nodes[id] = expanded;
    }

    // The original children are removed only now, because abstractNums and picBullets point at
    // them during the expansion. next is read first, since the child leaves the list when the
    // bucket takes it.
    for (xmlNode* child = root->children; child;) {
        xmlNode* next = child->next;
        bucket->insert(child);
        child = next;
    }
    // From here on the tree owns the expanded definitions, which are the root's only children.
    for (NodeMap::value_type& entry : made.nodes) {
        if (entry.second && !xmlAddChild(root, entry.second))
            return QV_FAIL(qv::null, nullptr);
    }
    // expanded_ gets plain pointers keyed by the old numId. The swap leaves its former contents in
    // made, and clearing them keeps the destructor of Unlinked from freeing nodes that made never
    // owned.
    expanded_.swap(made.nodes);
    made.nodes.clear();
    return qv::ok;
}

// Produces a w:num without numId and abstractNumId that holds everything the list uses. Children
// already in the w:num win over those of the abstract definition, and the w:lvlOverride elements
// are applied on top. With takeAbstract the nodes are moved out of the abstract definition, so no
// later list may expand from it.
qv::ECode NumberingPart::expandNumNode(xmlNode* num, const xml::XmlDocSPtr& doc, const NodeMap& abstractNums,
                                       const NodeMap& picBullets, const xml::XmlNodeFreeBucketSPtr& bucket,
                                       xmlNode*& out, AbstractUse use) {
    // A copy of the document, so that freeing it knows the document's names
    // in the children it may take from the abstract definition.
    xmlNode* copy = xmlDocCopyNode(num, doc.get(), 1);
    if (!copy)
        return QV_FAIL(qv::null, "the XML library made no copy of the node");
    // Frees the copy on every failure below.
    const xml::XmlElementSPtr holder = xml::XmlElementFactory::create(copy, doc, xml::XmlObject::owned);

    if (xmlNode* reference = xml::XmlNode::getNamedChild(copy, xns::w, xelem::abstractNumId)) {
        const xmlChar* value = wAttribute(reference, xattr::val);
        if (!value)
            return QV_FAIL(qv::null, "Error: num node has abstractNumId but no val");
        NumberingId abstractId;
        QV_TRY(parseId(value, "abstractNumId", abstractId));
        const NodeMap::const_iterator abstract = abstractNums.find(abstractId);
        if (abstract == abstractNums.end())
            return QV_FAIL(qv::invalidDataFormat, "Error: num node referenced abstractNum that does not exist");

        // levels maps the text of w:ilvl to the level now in force in the copy, and names holds
        // the other elements the w:num brings itself. Together they decide which children of the
        // abstract definition are still wanted.
        std::map<std::string, xmlNode*> levels;
        std::set<std::string> names;
        for (xmlNode* child = copy->children; child; child = child->next) {
            if (!isElement(child))
                continue;
            if (isNumberingElement(child, xelem::lvl)) {
                const xmlChar* level = wAttribute(child, xattr::ilvl);
                if (!level)
                    return QV_FAIL(qv::null, "lvl with no ilvl");
                levels[chars(level)] = child;
            } else if (!isNumberingElement(child, xelem::nsid) && !isNumberingElement(child, xelem::tmpl)) {
                names.insert(chars(child->name));
            }
        }

        // next is read before the child is handled, because takeAbstract unlinks the child and
        // would end the walk after the first one taken.
        for (xmlNode *child = abstract->second->children, *next = nullptr; child; child = next) {
            next = child->next;
            if (!isElement(child))
                continue;
            std::string level;
            if (isNumberingElement(child, xelem::lvl)) {
                const xmlChar* value = wAttribute(child, xattr::ilvl);
                if (!value)
                    return QV_FAIL(qv::null, "lvl with no ilvl");
                // A level that the w:num defines itself stays, and the abstract definition's level
                // with the same number is passed over.
                level = chars(value);
                if (levels.count(level))
                    continue;
            } else if (strcasecmp(chars(child->name), "nsid") == 0 || strcasecmp(chars(child->name), "tmpl") == 0 ||
                       names.count(chars(child->name))) {
                // nsid and tmpl are left behind whatever the w:num holds, so abstract definitions
                // that differ only in these two expand to the same content.
                continue;
            }
            xmlNode* copied = child;
            if (use == takeAbstract)
                xmlUnlinkNode(child);
            else
                QV_TRY(copyNode(child, copied));
            dropTemplateMarks(copied);
            QV_TRY(appendChild(copy, copied));
            // Recorded so that the overrides below can reach levels that came from the abstract
            // definition. level is empty for the elements that are no w:lvl.
            if (!level.empty())
                levels[level] = copied;
        }

        // The loop looks up the first remaining override each time and relies on bucket->insert at
        // its end to take that one out of the copy. Without the removal the same override would be
        // found again and again.
        while (xmlNode* override = xml::XmlNode::getNamedChild(copy, xns::w, xelem::lvlOverride)) {
            const xmlChar* value = wAttribute(override, xattr::ilvl);
            if (!value)
                return QV_FAIL(qv::null, "lvlOverride with no ilvl");
            const std::string level = chars(value);
            const std::map<std::string, xmlNode*>::iterator target = levels.find(level);
            // An override for a level the list does not have makes the data malformed, so the
            // caller leaves out this list and goes on.
            if (target == levels.end())
                return QV_FAIL(qv::invalidDataFormat, "ilvl in lvlOverride references nonexistent lvl");
            for (xmlNode* child = override->children; child;) {
                xmlNode* next = child->next;
                if (isNumberingElement(child, xelem::startOverride)) {
                    const xmlChar* startValue = wAttribute(child, xattr::val);
                    if (!startValue)
                        return QV_FAIL(qv::null, "startOverride with no val");
                    xmlNode* start = xml::XmlNode::getNamedChild(target->second, xns::w, xelem::start);
                    if (!start)
                        return QV_FAIL(qv::null, "lvl with no start");
                    // Only the start value of the level changes: an override for level 2 with a
                    // startOverride of 5 sets that level's w:start to 5 and keeps its other
                    // settings.
                    QV_TRY(setOwnAttribute(start, xattr::val, chars(startValue)));
                } else if (isNumberingElement(child, xelem::lvl)) {
                    xmlUnlinkNode(child);
                    // A whole w:lvl in an override replaces the level in force. The map entry is
                    // moved to the new node, so a further override of that level works on the
                    // replacement and not on the discarded one.
                    bucket->insert(target->second);
                    QV_TRY(appendChild(copy, child));
                    dropTemplateMarks(child);
                    target->second = child;
                } else if (isElement(child)) {
                    const std::string message =
                        qv::withDetails("lvlOveride with unknown child", {{"lvlOverChild->name", chars(child->name)}});
                    return QV_FAIL(qv::invalidDataFormat, message.c_str());
                }
                child = next;
            }
            bucket->insert(override);
        }
        // The reference is no longer needed once its children are folded in, and leaving it would
        // put an id local to this input into the content that is compared.
        bucket->insert(reference);
    }

    // Runs after the overrides, so that levels brought in by a w:lvlOverride get their pictures
    // inlined as well.
    QV_TRY(inlinePictureBullets(copy, picBullets, bucket));
    xmlAttr* id = xml::XmlElement::getAttribute(copy, copy->ns, xattr::numId);
    if (!id)
        return QV_FAIL(qv::unexpected, nullptr);
    // The old number lives on only as the caller's map key. onPrepared also depends on its
    // absence, since a numId on the first merged definition tells it that the numbering has been
    // done.
    xmlRemoveProp(id);
    // Hands the node to the caller. Up to this point a return lets holder free it.
    out = holder->release();
    return qv::ok;
}

// object is only checked for being a part. The values come from expanded_, so initWithXml has to
// run first.
qv::ECode NumberingPart::explainInitialized(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    if (!ooxml::viewAs<ooxml::PartPartial>(object))
        return QV_FAIL(qv::null, nullptr);
    std::vector<orvek::BlobSPtr> values;
    for (const NodeMap::value_type& entry : expanded_) {
        if (!entry.second)
            continue;
        orvek::XmlBlob::Builder builder;
        // The blobs borrow the elements, which stay linked under the root of partDoc_.
        builder.set_source(source())
            .set_descriptor(expandedNum_)
            .set_xmlElement(xml::XmlElementFactory::create(entry.second, partDoc_, xml::XmlObject::borrowed));
        orvek::XmlBlobSPtr blob;
        QV_TRY(builder.finalize(blob));
        values.push_back(blob);
    }
    orvek::SetPartial::Builder set;
    set.set_source(source()).set_descriptor(expandedNumSet_).set_type(orvek::SetPartial::EType::completeConsolidation());
    set.mutable_values()->swap(values);
    const orvek::SetSPtr made = set.finalize();
    // Subscribing is how this handler gets hold of the merged set in onPrepared. shared_from_this
    // needs the handler to be owned by a shared_ptr already, so explain cannot be used on one that
    // lives on the stack.
    QV_TRY(made->subscribe(boost::static_pointer_cast<NumberingPart>(shared_from_this())));
    out = made;
    return qv::ok;
}

// Finds out what became of each of this input's lists by looking for its content among the merged
// definitions. An empty merged set leaves the remap index as it is.
qv::ECode NumberingPart::onPrepared(const orvek::ObjectSPtr& merged) {
    const orvek::SetSPtr set = ooxml::viewAs<orvek::SetPartial>(merged);
    if (!set)
        return QV_FAIL(qv::null, "the merged numbering is no set");
    std::vector<xmlNode*> nodes;
    for (const orvek::BlobSPtr& value : set->values()) {
        xmlNode* node = nullptr;
        QV_TRY(numberingElementOf(value, node));
        nodes.push_back(node);
    }
    if (nodes.empty())
        return qv::ok;

    // The first handler told numbers the shared elements; the others see the ids.
    if (!wAttribute(nodes.front(), xattr::numId)) {
        if (!context_)
            return QV_FAIL(qv::null, "the numbering has no document context to number its definitions by");
        // The counter is raised before use, so an offset of 100 gives three definitions the ids
        // 101, 102 and 103. They are numbered in one go, which is why looking at the first node is
        // enough to know whether it has happened.
        std::int64_t counter = context_->options().numberingIdOffset;
        for (xmlNode* node : nodes)
            QV_TRY(setOwnAttribute(node, xattr::numId, std::to_string(++counter)));
    }

    // Definitions by the checksum of their children, compared in depth only
    // on equal checksums.
    std::unordered_map<unsigned long long, std::vector<std::size_t>> byChecksum;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        unsigned long long checksum = 0;
        QV_TRY(childrenChecksum(nodes[i], checksum));
        // Different definitions can share a checksum, so each entry holds a list of positions and
        // not a single one.
        byChecksum[checksum].push_back(i);
    }
    for (const NodeMap::value_type& entry : expanded_) {
        xmlNode* node = entry.second;
        if (!node)
            continue;
        unsigned long long checksum = 0;
        QV_TRY(childrenChecksum(node, checksum));
        xmlNode* match = nullptr;
        const auto candidates = byChecksum.find(checksum);
        if (candidates != byChecksum.end()) {
            // The comparison covers the node type, the name and the children. The numId is left
            // out because by now the merged definition carries one, while this input's own may
            // not.
            for (std::size_t i : candidates->second) {
                xmlNode* candidate = nodes[i];
                // This input's own definition, kept by the merge, is equal to itself.
                if (candidate == node ||
                    (candidate->type == node->type && xmlStrEqual(candidate->name, node->name) &&
                     xml::Compare::compareChildren(candidate, node, xml::Compare::runCombining) == 0)) {
                    match = candidate;
                    break;
                }
            }
        }
        // Each definition of this input has to be found in the merged set. Without a match there
        // is no new id for the paragraphs that use the list, so the step fails and does not leave
        // a gap in the index.
        if (!match) {
            QV_TRY(logUnmatched(node, nodes));
            return QV_FAIL(qv::impossible, nullptr);
        }
        const xmlChar* value = wAttribute(match, xattr::numId);
        if (!value)
            return QV_FAIL(qv::null, nullptr);
        NumberingId newId;
        QV_TRY(parseId(value, "numId", newId));
        // If this input's list 3 matches the definition numbered 102, the entry is 3 to 102. Lists
        // with equal content share one merged definition and so map to the same new id.
        remapIndex_[entry.first] = newId;
    }
    return qv::ok;
}

qv::ECode NumberingPart::pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) {
    const orvek::SetSPtr set = ooxml::viewAs<orvek::SetPartial>(merged);
    if (!set)
        return QV_FAIL(qv::null, "the merged numbering is no set");
    const PackLock lock = lockPackXmlDoc();
    xml::XmlDocSPtr doc;
    xmlNode* root = nullptr;
    QV_TRY(packRoot(doc, root, "the numbering part has no output root"));
    // The definitions move out of the inputs: the remap indexes are made,
    // and this is the definitions' last reader.
    DocSet documents;
    for (const orvek::BlobSPtr& value : set->values()) {
        const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(value);
        if (!blob || !blob->xmlElement())
            return QV_FAIL(qv::unexpected, "a merged numbering value is no XML element");
        xmlNode* moved = nullptr;
        QV_TRY(xml::XmlElement::moveElement(blob->xmlElement(), root, moved));
        // Remembers which input documents the elements came from, because finishPack is given that
        // set.
        documents.insert(blob->xmlElement()->doc());
    }

    // Collected before anything is changed, because the loop below appends new w:num elements to
    // the root. A direct walk over the children would reach those too and take them for
    // definitions.
    std::vector<xmlNode*> definitions;
    for (xmlNode* child = root->children; child; child = child->next)
        if (isNumberingElement(child, xelem::num))
            definitions.push_back(child);
    for (xmlNode* definition : definitions) {
        const xmlChar* value = wAttribute(definition, xattr::numId);
        if (!value)
            return QV_FAIL(qv::null, "merged numbering definition has no numId");
        // Copied into a string because value points into the numId attribute, which is freed a few
        // steps further down while the id is still needed.
        const std::string id = chars(value);
        // The expanded w:num becomes the abstract definition, and a small new w:num with the same
        // id refers to it. Id 102 gives a w:abstractNum 102 and a w:num 102 whose w:abstractNumId
        // is 102. The definitions are already under the root, so the appended instances all follow
        // them.
        xmlNodeSetName(definition, xelem::abstractNum);
        QV_TRY(setOwnAttribute(definition, xattr::abstractNumId, id));
        removeOwnAttribute(definition, xattr::numId);
        xmlNode* instance = nullptr;
        QV_TRY(xml::XmlDoc::createElement(doc.get(), definition->ns, xelem::num, instance));
        // Linked before its attribute is set, so that the tree already owns the element if a later
        // step fails.
        QV_TRY(appendChild(root, instance));
        QV_TRY(setOwnAttribute(instance, xattr::numId, id));
        xmlNode* reference = nullptr;
        QV_TRY(xml::XmlDoc::createElement(doc.get(), definition->ns, xelem::abstractNumId, reference));
        QV_TRY(appendChild(instance, reference));
        QV_TRY(setOwnAttribute(reference, xattr::val, id));
    }
    // Has to follow the renaming, because it looks for inlined bullets only below w:abstractNum
    // elements.
    QV_TRY(writePictureBullets(doc, root));
    QV_TRY(ooxml::finishPack(*this, doc, root, &documents, out));
    return qv::ok;
}

// Compares with this handler's own descriptors, so the main numbering and the glossary numbering
// each answer for their own set and definitions and ignore the other's.
qv::ECode NumberingPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr&) {
    if (ooxml::hasDescriptor(object, {&expandedNumSet_, &expandedNum_}))
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

// A set made by a handler for another path has another descriptor and is passed over, as is a null
// object.
qv::ECode NumberingPart::onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    if (!object || object->descriptor() != expandedNumSet_)
        return qv::notInterested;
    QV_TRY(pack(object, out));
    return qv::ok;
}

} // namespace docx
