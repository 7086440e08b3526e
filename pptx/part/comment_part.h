#ifndef DOVETEL_PPTX_PART_COMMENT_PART_H
#define DOVETEL_PPTX_PART_COMMENT_PART_H

// The comments of one slide (p:cmLst, in "/ppt/comments/") read into plain
// records and written back from them. A record read from a part keeps the
// element it came from, so that what the record does not hold (p:extLst)
// is written back after pos and text.

#include "core/error/object/error.h"
#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"
#include "open_xml/object/relationship_type.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvek {
class Descriptor;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
} // namespace orvek

namespace xml {
class XmlElement;
typedef boost::shared_ptr<XmlElement> XmlElementSPtr;
} // namespace xml

namespace pptx {

struct Comment {
    std::uint64_t authorId = 0; // the id of the author in the comment authors part
    std::string dt;             // date and time, as written
    std::uint64_t idx = 0;      // the number among the author's comments
    std::string text;
    std::int64_t x = 0;
    std::int64_t y = 0;
    // The p:cm it was read from; null for a new comment.
    xml::XmlElementSPtr parsed;
};

typedef boost::shared_ptr<Comment> CommentSPtr;

class CommentPart {
public:
    struct desc {
        // The part inside a comment entry.
        static const orvek::DescriptorSPtr comment;
    };
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::RelationshipTypeSPtr theRelationshipType;
    // "/ppt/comments/comment0.xml": the name pattern of comment parts.
    static const ooxml::PartPathSPtr thePathPattern;
    struct xns {
        static const xml::NamespaceName p;
    };
    struct xelem {
        static const xml::ElementName cmLst;
        static const xml::ElementName cm;
        static const xml::ElementName pos;
        static const xml::ElementName text;
    };
    struct xattr {
        static const xml::AttributeName authorId;
        static const xml::AttributeName dt;
        static const xml::AttributeName idx;
        static const xml::AttributeName x;
        static const xml::AttributeName y;
    };
    // An empty comments part.
    static const char emptyPartXml[];

    // Appends the comments of a p:cmLst root in document order.
    // qv::unexpected for another root or a child other than p:cm; the
    // failures of parseOne; what was appended before a failure stays.
    [[nodiscard]] static qv::ECode parsePart(const xml::XmlElementSPtr& root, std::vector<Comment>& comments);
    // One p:cm: its attributes (absent ones stay 0 or empty), the whole
    // text of p:text and the position of p:pos. qv::unexpected for another
    // element, qv::null without p:text, p:pos or one of its coordinates,
    // qv::invalidDataFormat for a number that is no decimal of its type.
    [[nodiscard]] static qv::ECode parseOne(xmlNode* node, Comment& comment);
    // A new document holding a p:cmLst of the comments; root is its root.
    [[nodiscard]] static qv::ECode buildPart(const std::vector<Comment>& comments, xml::XmlElementSPtr& root);
    // Appends one p:cm to a p:cmLst: authorId, dt (when not empty), idx, then p:pos, p:text
    // and the children of the parsed element other than those two.
    // qv::null when the library makes nothing or "p" is not in scope.
    [[nodiscard]] static qv::ECode buildOne(const Comment& comment, xmlNode* node);
};

} // namespace pptx

#endif
