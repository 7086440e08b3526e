#include "docx/part/field_part-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/xml_node.h"
#include "core/xml/xml_node_free_bucket.h"
#include "docx/part/w_names.h"

#include <vector>

namespace docx {

namespace {

const char* const theSdtContent = "sdtContent";

void discard(xmlNode* node, const xml::XmlNodeFreeBucketSPtr& bucket) {
    if (bucket) {
        bucket->insert(node);
        return;
    }
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

std::vector<xmlNode*> childrenOf(xmlNode* node) {
    std::vector<xmlNode*> children;
    for (xmlNode* child = node->children; child; child = child->next)
        children.push_back(child);
    return children;
}

// Refuses before anything changes: blocks without a run-level form.
qv::ECode check(xmlNode* content, xmlNs* w) {
    for (xmlNode* block = content->children; block; block = block->next) {
        if (wnames::is(block, w, "tbl") || wnames::is(block, w, "customXml") || wnames::is(block, w, "altChunk"))
            return QV_FAIL(qv::unable,
                           qv::withDetails("a content control holding this block cannot be joined to a paragraph",
                                           {{"block", reinterpret_cast<const char*>(block->name)}})
                               .c_str());
        if (wnames::is(block, w, "sdt"))
            if (xmlNode* inner = wnames::child(block, w, theSdtContent))
                QV_TRY(check(inner, w));
    }
    return qv::ok;
}

qv::ECode flatten(xmlNode* content, xmlNs* w, const xml::XmlNodeFreeBucketSPtr& bucket) {
    for (xmlNode* block : childrenOf(content)) {
        if (wnames::is(block, w, "sdt")) {
            if (xmlNode* inner = wnames::child(block, w, theSdtContent))
                QV_TRY(flatten(inner, w, bucket));
        }
        if (!wnames::is(block, w, "p")) {
            // Already run level: it keeps its place in the order.
            xmlUnlinkNode(block);
            if (!xmlAddChild(content, block))
                return QV_FAIL(qv::null, nullptr);
            continue;
        }
        for (xmlNode* child : childrenOf(block)) {
            if (wnames::is(child, w, "pPr")) {
                discard(child, bucket);
                continue;
            }
            xmlUnlinkNode(child);
            if (!xmlAddChild(content, child))
                return QV_FAIL(qv::null, nullptr);
        }
        discard(block, bucket);
    }
    return qv::ok;
}

} // namespace

qv::ECode FieldPartMixin::convertSdtToRunLevel(xmlNode* sdt, const xml::XmlNodeFreeBucketSPtr& bucket) {
    xmlNs* const w = xml::XmlNode::searchNamespace(sdt, xml::NamespaceName("w"));
    xmlNode* const content = wnames::child(sdt, w, theSdtContent);
    if (!content)
        return qv::ok;
    QV_TRY(check(content, w));
    QV_TRY(flatten(content, w, bucket));
    return qv::ok;
}

} // namespace docx
