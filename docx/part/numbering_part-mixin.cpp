/*
 * Rewrites numbering references below a root through a remap index, and strips the ids of
 * numbering-change marks or numbers them afresh. The walks look up the w namespace at the root
 * first, and without one they return qv::ok with the tree untouched. updateNumberingIds goes
 * through the elements in document order and hands each numId to updateNumberingId. A caller with
 * a walk of its own can do the same through referenceNamespace and isNumberingReference. Nothing
 * is kept between calls, and the index is only read.
 */
#include "docx/part/numbering_part-mixin.h"

#include "core/error/qverror.h"
#include "core/logger/logger.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/part/w_names.h"

namespace docx {

using wnames::bad;

const char* const numberingElems = "numId";

namespace {

xmlNs* numberingNamespaceAt(xmlNode* root) {
    // A null root gives null here, so the walks return before their loops.
    return root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(NumberingPartMixin::xns::w)) : nullptr;
}

} // namespace

const std::set<NumberingId>& NumberingPartMixin::defaultNumIds() {
    static const std::set<NumberingId> ids = {NumberingId(0)};
    return ids;
}

qv::ECode NumberingPartMixin::scrubNumberingChangeIds(xmlNode* root) {
    xmlNs* const w = numberingNamespaceAt(root);
    if (!w)
        return qv::ok;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        scrubNumberingChangeId(node, w);
    return qv::ok;
}

void NumberingPartMixin::scrubNumberingChangeId(xmlNode* node, const xmlNs* w) {
    if (wnames::is(node, w, xelem::numberingChange))
        if (xmlAttr* id = wnames::attributeNode(node, w, xattr::id))
            xmlRemoveProp(id);
}

qv::ECode NumberingPartMixin::regenerateNumberingChangeIds(xmlNode* root) {
    xmlNs* const w = numberingNamespaceAt(root);
    if (!w)
        return qv::ok;
    // The counter is local, so each call starts again at 1: ids are distinct below one root, not
    // across several roots.
    std::int64_t counter = 1;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        if (wnames::is(node, w, xelem::numberingChange))
            xmlSetNsProp(node, w, bad(xattr::id), bad(std::to_string(counter++).c_str()));
    return qv::ok;
}

xmlNs* NumberingPartMixin::referenceNamespace(xmlNode* root) { return numberingNamespaceAt(root); }

bool NumberingPartMixin::isNumberingReference(const xmlNode* node) { return wnames::isNamed(node, numberingElems); }

qv::ECode NumberingPartMixin::updateNumberingIds(const RemapIndex& remap, xmlNode* root, EDangling dangling) {
    xmlNs* const w = numberingNamespaceAt(root);
    if (!w)
        return qv::ok;
    for (xmlNode* node = root; node; node = xml::XmlElement::nextDocElement(node, root))
        if (isNumberingReference(node))
            QV_TRY(updateNumberingId(remap, node, w, dangling));
    return qv::ok;
}

qv::ECode NumberingPartMixin::updateNumberingId(const RemapIndex& remap, xmlNode* node, xmlNs* w,
                                                EDangling dangling) {
    const xmlChar* const value =
        xml::XmlElement::getAttributeValue(node, xml::NamespaceName(xns::w), xml::AttributeName(xattr::val));
    // Elements are matched by local name alone, so one without a w:val can arrive here; it refers
    // to nothing and stays as it is.
    if (!value)
        return qv::ok;
    std::int64_t number = 0;
    if (!wnames::parseDecimal(value, number))
        return QV_FAIL(qv::invalidDataFormat,
                       qv::withDetails("the numbering id is not a number", {{"w:val", reinterpret_cast<const char*>(value)}})
                           .c_str());
    const NumberingId oldId(number);
    const auto mapped = remap.find(oldId);
    // With an index of 3 -> 7 and 7 -> 9, a w:val of 3 becomes 7 and not 9, because each call
    // looks up once. A second pass over the same tree would turn that 7 into 9, so run the update
    // once per tree.
    if (mapped != remap.end()) {
        std::string text;
        QV_TRY(getNumberingIdAttributeValue(mapped->second, text));
        if (!xmlSetNsProp(node, w, bad(xattr::val), bad(text.c_str())))
            return QV_FAIL(qv::null, "the XML library set no numbering id");
    } else if (defaultNumIds().count(oldId) == 0) {
        const std::string message = qv::withDetails("old numbering id was not found in the remap index",
                                                    {{"oldId.value()", std::to_string(oldId.value())}});
        // The caller's choice matters only for ids that are neither in the index nor among the
        // defaults; 0 without an entry passes silently.
        if (dangling == EDangling::fail)
            return QV_FAIL(qv::notFound, message.c_str());
        LGR_LOG(lgr::Warning) << message << "; the reference is left unchanged";
    }
    return qv::ok;
}

qv::ECode NumberingPartMixin::getNumberingIdAttributeValue(const NumberingId& id, std::string& text) {
    text = std::to_string(id.value());
    return qv::ok;
}

} // namespace docx
