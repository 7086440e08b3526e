#ifndef DOVETEL_DOCX_PLAIN_CONVERTOR_H
#define DOVETEL_DOCX_PLAIN_CONVERTOR_H

// Renders a word-processing package as marked-up plain text for the
// comparison: one paragraph per line, and the headers, body, comments,
// footnotes, endnotes and footers in this order, each block between marker
// lines. The SAX parser library must be initialised (docx::SaxLibrary).

#include "core/error/object/error.h"
#include "core/primitive/system/local_path.h"

#include <map>
#include <string>

namespace docx {

class ContentTypes;

// One relationship of a part: its type and its target as written.
struct Relation {
    std::string type;
    std::string target;
    bool external = false; // TargetMode "External"
};

// The relationships of one part by id.
typedef std::map<std::string, Relation> RelationMap;

class Convertor {
public:
    Convertor() = default;
    Convertor(const Convertor&) = delete;
    Convertor& operator=(const Convertor&) = delete;

    // Replaces text with the rendering of the package at path; on failure
    // text is left as it was. qv::inaccessible when the file is no readable
    // archive, qv::invalidDataFormat when a part it needs is missing or
    // unreadable, is in or declares an encoding other than UTF-8 and UTF-16,
    // has a document type declaration, an element with more attributes than
    // xml::XmlDoc::theAttributeLimit, an attribute value longer than
    // xml::XmlDoc::theValueLimit or nests its elements more than 256 levels
    // deep, or when the main part is missing or no
    // word-processing main document (with a message naming the file),
    // qv::unexpected when a part is not well-formed XML, qv::allocationFailed
    // when memory runs out, qv::deserializationFailed for another parser
    // failure.
    [[nodiscard]] qv::ECode convert(const primitive::LocalPathSPtr& path, std::string& text);

    // Adds the relationships of a relationships part to relations; a later
    // relationship with the same id replaces an earlier one.
    [[nodiscard]] qv::ECode loadRelationships(const std::string& xml, RelationMap& relations);

    // Adds the defaults and overrides of a content types part to types.
    [[nodiscard]] qv::ECode loadContentTypes(const std::string& xml, ContentTypes& types);

    // Appends the rendering of a main document, header or footer part;
    // hyperlinks are looked up in the part's own relations.
    [[nodiscard]] qv::ECode convertDocumentXml(const std::string& xml, const RelationMap& relations,
                                               std::string& text);

    // Appends the rendering of a footnotes, endnotes or comments part.
    [[nodiscard]] qv::ECode convertUnderLineNotesXml(const std::string& xml, const RelationMap& relations,
                                                     std::string& text);
};

} // namespace docx

#endif
