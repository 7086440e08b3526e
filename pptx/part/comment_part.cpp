/*
 * Converts between a slide's comment list and plain records. parsePart runs parseOne on each child
 * and adds a record only once it is complete; buildPart does the reverse with buildOne on a fresh
 * empty part. The record's fields decide attributes, position and text, while the source element
 * kept in it supplies only the remaining children. A changed field therefore takes effect on
 * writing without touching the old tree.
 */
#include "pptx/part/comment_part.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "orvek/descriptor/descriptor.h"
#include "pptx/part/comment_xml.h"

#include <libxml/tree.h>

namespace pptx {

const orvek::DescriptorSPtr CommentPart::desc::comment = orvek::DescriptorFactory::create("comment");
const ooxml::ContentTypeSPtr CommentPart::theContentType =
    ooxml::ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.comments+xml");
const ooxml::RelationshipTypeSPtr CommentPart::theRelationshipType = ooxml::RelationshipTypeFactory::create(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments");
const ooxml::PartPathSPtr CommentPart::thePathPattern = ooxml::PartPathFactory::create("/ppt/comments/comment0.xml");
const xml::NamespaceName CommentPart::xns::p{"p"};
const xml::ElementName CommentPart::xelem::cmLst{"cmLst"};
const xml::ElementName CommentPart::xelem::cm{"cm"};
const xml::ElementName CommentPart::xelem::pos{"pos"};
const xml::ElementName CommentPart::xelem::text{"text"};
const xml::AttributeName CommentPart::xattr::authorId{"authorId"};
const xml::AttributeName CommentPart::xattr::dt{"dt"};
const xml::AttributeName CommentPart::xattr::idx{"idx"};
const xml::AttributeName CommentPart::xattr::x{"x"};
const xml::AttributeName CommentPart::xattr::y{"y"};
const char CommentPart::emptyPartXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<p:cmLst xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"/>\n";

qv::ECode CommentPart::parsePart(const xml::XmlElementSPtr& root, std::vector<Comment>& comments) {
    QV_TRY(commentxml::forEachChild(root, xelem::cmLst, xelem::cm, [&root, &comments](xmlNode* node) {
        Comment comment;
        // parseOne fills the record step by step and may fail midway; working on a local keeps
        // half-read comments out of the vector.
        QV_TRY(parseOne(node, comment));
        comment.parsed = xml::XmlElementFactory::create(node, root->doc(), xml::XmlObject::borrowed);
        comments.push_back(comment);
        return qv::ok;
    }));
    return qv::ok;
}

qv::ECode CommentPart::parseOne(xmlNode* node, Comment& comment) {
    if (!node || node->type != XML_ELEMENT_NODE || !xmlStrEqual(node->name, xelem::cm))
        return QV_FAIL(qv::unexpected, nullptr);
    QV_TRY(commentxml::readNumber(node, xattr::authorId, comment.authorId));
    commentxml::readText(node, xattr::dt, comment.dt);
    QV_TRY(commentxml::readNumber(node, xattr::idx, comment.idx));

    xmlNode* const text = xml::XmlNode::getNamedChild(node, xns::p, xelem::text);
    if (!text)
        return QV_FAIL(qv::null, "a comment without text");
    // All of it: split text, CDATA sections and entity references included.
    xmlChar* content = xmlNodeGetContent(text);
    // xmlNodeGetContent returns an allocated copy, or null on failure. The string takes its own
    // copy before the buffer is freed, and null becomes an empty text.
    comment.text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);

    xmlNode* const pos = xml::XmlNode::getNamedChild(node, xns::p, xelem::pos);
    // Presence is tested here because readNumber accepts an absent attribute and leaves the value
    // alone: without this test a comment lacking x would be read as lying at x = 0.
    if (!pos || !xml::XmlElement::getAttributeValue(pos, xml::NamespaceName::nil, xattr::x) ||
        !xml::XmlElement::getAttributeValue(pos, xml::NamespaceName::nil, xattr::y))
        return QV_FAIL(qv::null, "a comment without position");
    QV_TRY(commentxml::readNumber(pos, xattr::x, comment.x));
    QV_TRY(commentxml::readNumber(pos, xattr::y, comment.y));
    return qv::ok;
}

qv::ECode CommentPart::buildPart(const std::vector<Comment>& comments, xml::XmlElementSPtr& root) {
    xml::XmlElementSPtr made;
    QV_TRY(commentxml::newPart(emptyPartXml, made));
    for (const Comment& comment : comments)
        QV_TRY(buildOne(comment, made->node()));
    root = made;
    return qv::ok;
}

qv::ECode CommentPart::buildOne(const Comment& comment, xmlNode* node) {
    xmlNode* cm = nullptr;
    // Children are appended at the end, so the order of calls is the order in the file: pos, text,
    // then the rest, as the schema's sequence wants it. For example, author 2, number 5, no date,
    // position (10, -4) gives a p:cm with authorId 2 and idx 5 but no dt, then a p:pos with x 10
    // and y -4.
    QV_TRY(commentxml::appendChild(node, xelem::cm, cm));
    QV_TRY(commentxml::setAttribute(cm, xattr::authorId, std::to_string(comment.authorId)));
    // An empty date would not be a valid date-time: it is left out.
    if (!comment.dt.empty())
        QV_TRY(commentxml::setAttribute(cm, xattr::dt, comment.dt));
    QV_TRY(commentxml::setAttribute(cm, xattr::idx, std::to_string(comment.idx)));
    xmlNode* pos = nullptr;
    QV_TRY(commentxml::appendChild(cm, xelem::pos, pos));
    QV_TRY(commentxml::setAttribute(pos, xattr::x, std::to_string(comment.x)));
    QV_TRY(commentxml::setAttribute(pos, xattr::y, std::to_string(comment.y)));
    xmlNode* text = nullptr;
    QV_TRY(commentxml::appendChild(cm, xelem::text, text));
    QV_TRY(xml::XmlElement::setTextContent(comment.text, text));
    // pos and text have just been written from the record; copying them from the source too would
    // give the comment two of each, the second pair with the old values.
    QV_TRY(commentxml::copyOtherChildren(comment.parsed, cm, xelem::pos, xelem::text));
    return qv::ok;
}

} // namespace pptx
