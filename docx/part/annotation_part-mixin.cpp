/*
 * Removes annotation elements from an XML tree and tells other walks which elements count as such.
 * The clean-up methods share one walk and differ only in the names they pass to it. unkeptKind and
 * unkeptCount let a caller remove several kinds in a single walk and still report the total that
 * separate walks would give. The names tested in unkeptKind therefore have to stay in step with
 * those of the first three clean-ups.
 */
#include "docx/part/annotation_part-mixin.h"

#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "docx/part/w_names.h"

#include <initializer_list>

namespace docx {

namespace {

void removeAll(xmlNode* root, std::initializer_list<const char*> names, std::size_t* removed) {
    xmlNs* const w = root ? xml::XmlNode::searchNamespace(root, xml::NamespaceName(AnnotationPartMixin::xns::w))
                          : nullptr;
    if (!w)
        return;
    // Starts at the first element after the root, so the root itself is not removed, whatever its
    // name.
    xmlNode* node = xml::XmlElement::nextDocElement(root, root);
    while (node) {
        bool annotation = false;
        for (const char* name : names)
            annotation = annotation || wnames::is(node, w, name);
        if (!annotation) {
            node = xml::XmlElement::nextDocElement(node, root);
            continue;
        }
        // Found before the node is freed, and past its subtree, which is freed with it.
        xmlNode* const next = xml::XmlElement::nextNotChildElement(node, root);
        xmlUnlinkNode(node);
        xmlFreeNode(node);
        if (removed)
            ++*removed;
        node = next;
    }
}

} // namespace

qv::ECode AnnotationPartMixin::cleanUpBookmarks(xmlNode* root, std::size_t* removed) {
    removeAll(root, {xelem::bookmarkStart, xelem::bookmarkEnd}, removed);
    return qv::ok;
}

qv::ECode AnnotationPartMixin::cleanUpCommentRange(xmlNode* root, std::size_t* removed) {
    removeAll(root, {xelem::commentRangeStart, xelem::commentRangeEnd, xelem::commentReference}, removed);
    return qv::ok;
}

qv::ECode AnnotationPartMixin::cleanUpPerm(xmlNode* root, std::size_t* removed) {
    removeAll(root, {xelem::permStart, xelem::permEnd}, removed);
    return qv::ok;
}

qv::ECode AnnotationPartMixin::cleanUpProofErr(xmlNode* root, std::size_t* removed) {
    removeAll(root, {xelem::proofErr}, removed);
    return qv::ok;
}

AnnotationPartMixin::EUnkept AnnotationPartMixin::unkeptKind(const xmlNode* node, const xmlNs* w) {
    if (wnames::is(node, w, xelem::bookmarkStart) || wnames::is(node, w, xelem::bookmarkEnd))
        return EUnkept::bookmark;
    if (wnames::is(node, w, xelem::commentRangeStart) || wnames::is(node, w, xelem::commentRangeEnd) ||
        wnames::is(node, w, xelem::commentReference))
        return EUnkept::commentRange;
    if (wnames::is(node, w, xelem::permStart) || wnames::is(node, w, xelem::permEnd))
        return EUnkept::perm;
    return EUnkept::none;
}

// A permission range holding two separate bookmarks counts 1 + 2 = 3. A comment anchor holding one
// bookmark counts 0 + 1 = 1, as the anchor itself adds nothing.
std::size_t AnnotationPartMixin::unkeptCount(xmlNode* node, EUnkept kind, const xmlNs* w) {
    if (kind == EUnkept::bookmark)
        return 1;
    std::size_t count = kind == EUnkept::perm ? 1 : 0;
    xmlNode* inner = xml::XmlElement::nextDocElement(node, node);
    while (inner) {
        if (unkeptKind(inner, w) == EUnkept::bookmark) {
            ++count;
            // Skips what lies inside the bookmark, since removing the outer one takes it along.
            inner = xml::XmlElement::nextNotChildElement(inner, node);
        } else {
            inner = xml::XmlElement::nextDocElement(inner, node);
        }
    }
    return count;
}

} // namespace docx
