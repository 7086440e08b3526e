#ifndef DOVETEL_PPTX_PART_COMMENT_AUTHORS_PART_H
#define DOVETEL_PPTX_PART_COMMENT_AUTHORS_PART_H

// The authors of a presentation's comments ("/ppt/commentAuthors.xml",
// p:cmAuthorLst) read into plain records and written back from them; a
// record read from a part keeps its element, whose children (p:extLst)
// are written back.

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

namespace xml {
class XmlElement;
typedef boost::shared_ptr<XmlElement> XmlElementSPtr;
} // namespace xml

namespace pptx {

struct CommentAuthor {
    std::uint64_t clrIdx = 0; // colour index
    std::uint64_t id = 0;
    std::string initials;
    std::uint64_t lastIdx = 0; // the last comment number used
    std::string name;
    // The p:cmAuthor it was read from; null for a new author.
    xml::XmlElementSPtr parsed;
};

typedef boost::shared_ptr<CommentAuthor> CommentAuthorSPtr;

class CommentAuthorsPart {
public:
    static const ooxml::ContentTypeSPtr theContentType;
    static const ooxml::RelationshipTypeSPtr theRelationshipType;
    static const ooxml::PartPathSPtr thePath; // "/ppt/commentAuthors.xml"
    struct xns {
        static const xml::NamespaceName p;
    };
    struct xelem {
        static const xml::ElementName cmAuthorLst;
        static const xml::ElementName cmAuthor;
    };
    struct xattr {
        static const xml::AttributeName id;
        static const xml::AttributeName name;
        static const xml::AttributeName initials;
        static const xml::AttributeName lastIdx;
        static const xml::AttributeName clrIdx;
    };
    // An empty comment authors part.
    static const char emptyPartXml[];

    // Appends the authors of a p:cmAuthorLst root in document order.
    // qv::unexpected for another root or a child other than p:cmAuthor; the
    // failures of parseOne; what was appended before a failure stays.
    [[nodiscard]] static qv::ECode parsePart(const xml::XmlElementSPtr& root, std::vector<CommentAuthor>& authors);
    // One p:cmAuthor; every attribute optional. qv::unexpected for another
    // element, qv::invalidDataFormat for a number that is no decimal.
    [[nodiscard]] static qv::ECode parseOne(xmlNode* node, CommentAuthor& author);
    // A new document holding a p:cmAuthorLst of the authors.
    [[nodiscard]] static qv::ECode buildPart(const std::vector<CommentAuthor>& authors, xml::XmlElementSPtr& root);
    // Appends one p:cmAuthor (id, lastIdx, clrIdx, initials, name, then the
    // children of the parsed element). qv::null when the library makes
    // nothing or "p" is not in scope.
    [[nodiscard]] static qv::ECode buildOne(const CommentAuthor& author, xmlNode* node);
};

} // namespace pptx

#endif
