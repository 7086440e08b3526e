/*
 * Converts between the comment authors XML and a vector of records. Reading goes from parsePart
 * through the shared child loop to parseOne; writing starts from an empty part and lets buildOne
 * append one element per record. Each record that was read also carries its source element, from
 * which buildOne copies the children that the record does not hold. Ids are not compared in either
 * direction, so authors with the same id all come through.
 */
#include "pptx/part/comment_authors_part.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "pptx/part/comment_xml.h"

#include <libxml/tree.h>

namespace pptx {

const ooxml::ContentTypeSPtr CommentAuthorsPart::theContentType = ooxml::ContentTypeFactory::create(
    "application/vnd.openxmlformats-officedocument.presentationml.commentAuthors+xml");
const ooxml::RelationshipTypeSPtr CommentAuthorsPart::theRelationshipType = ooxml::RelationshipTypeFactory::create(
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/commentAuthors");
const ooxml::PartPathSPtr CommentAuthorsPart::thePath = ooxml::PartPathFactory::create("/ppt/commentAuthors.xml");
const xml::NamespaceName CommentAuthorsPart::xns::p{"p"};
const xml::ElementName CommentAuthorsPart::xelem::cmAuthorLst{"cmAuthorLst"};
const xml::ElementName CommentAuthorsPart::xelem::cmAuthor{"cmAuthor"};
const xml::AttributeName CommentAuthorsPart::xattr::id{"id"};
const xml::AttributeName CommentAuthorsPart::xattr::name{"name"};
const xml::AttributeName CommentAuthorsPart::xattr::initials{"initials"};
const xml::AttributeName CommentAuthorsPart::xattr::lastIdx{"lastIdx"};
const xml::AttributeName CommentAuthorsPart::xattr::clrIdx{"clrIdx"};
// The xmlns:p declaration is needed: appendChild looks up "p" from the list element and fails when
// it is not in scope.
const char CommentAuthorsPart::emptyPartXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<p:cmAuthorLst xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"/>\n";

qv::ECode CommentAuthorsPart::parsePart(const xml::XmlElementSPtr& root, std::vector<CommentAuthor>& authors) {
    QV_TRY(commentxml::forEachChild(root, xelem::cmAuthorLst, xelem::cmAuthor, [&root, &authors](xmlNode* node) {
        CommentAuthor author;
        QV_TRY(parseOne(node, author));
        // Borrowed, as the node belongs to the part's tree; the document is passed along with it
        // for buildOne's later use of the children.
        author.parsed = xml::XmlElementFactory::create(node, root->doc(), xml::XmlObject::borrowed);
        authors.push_back(author);
        return qv::ok;
    }));
    return qv::ok;
}

qv::ECode CommentAuthorsPart::parseOne(xmlNode* node, CommentAuthor& author) {
    // Only the local name is compared here; for children that come from parsePart, forEachChild
    // has already matched the namespace too.
    if (!node || node->type != XML_ELEMENT_NODE || !xmlStrEqual(node->name, xelem::cmAuthor))
        return QV_FAIL(qv::unexpected, nullptr);
    QV_TRY(commentxml::readNumber(node, xattr::id, author.id));
    commentxml::readText(node, xattr::name, author.name);
    commentxml::readText(node, xattr::initials, author.initials);
    QV_TRY(commentxml::readNumber(node, xattr::lastIdx, author.lastIdx));
    QV_TRY(commentxml::readNumber(node, xattr::clrIdx, author.clrIdx));
    return qv::ok;
}

qv::ECode CommentAuthorsPart::buildPart(const std::vector<CommentAuthor>& authors, xml::XmlElementSPtr& root) {
    // Built in a local, so that a failing author leaves the caller's root unchanged and the
    // half-filled document is dropped.
    xml::XmlElementSPtr made;
    QV_TRY(commentxml::newPart(emptyPartXml, made));
    for (const CommentAuthor& author : authors)
        QV_TRY(buildOne(author, made->node()));
    root = made;
    return qv::ok;
}

qv::ECode CommentAuthorsPart::buildOne(const CommentAuthor& author, xmlNode* node) {
    xmlNode* cmAuthor = nullptr;
    QV_TRY(commentxml::appendChild(node, xelem::cmAuthor, cmAuthor));
    // All five attributes are written even if the source lacked them: an author read without
    // lastIdx has 0 in the record and gets lastIdx 0 here.
    QV_TRY(commentxml::setAttribute(cmAuthor, xattr::id, std::to_string(author.id)));
    QV_TRY(commentxml::setAttribute(cmAuthor, xattr::lastIdx, std::to_string(author.lastIdx)));
    QV_TRY(commentxml::setAttribute(cmAuthor, xattr::clrIdx, std::to_string(author.clrIdx)));
    QV_TRY(commentxml::setAttribute(cmAuthor, xattr::initials, author.initials));
    QV_TRY(commentxml::setAttribute(cmAuthor, xattr::name, author.name));
    // The record holds no child of p:cmAuthor, so there is no name to skip.
    QV_TRY(commentxml::copyOtherChildren(author.parsed, cmAuthor, xml::ElementName(), xml::ElementName()));
    return qv::ok;
}

} // namespace pptx
