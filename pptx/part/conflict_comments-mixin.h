#ifndef DOVETEL_PPTX_PART_CONFLICT_COMMENTS_MIXIN_H
#define DOVETEL_PPTX_PART_CONFLICT_COMMENTS_MIXIN_H

// "MERGE CONFLICT" comments on the slides whose merge had a conflict:
// queued in the document context while the merged slides are prepared for
// writing, then written into the slides' comment parts and the comment
// authors part of the result, which are made where missing.

#include "core/error/object/error.h"
#include "open_xml/part/ooxml_part.h"
#include "orvek/document/document.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ooxml {
class PartDirectory;
typedef boost::shared_ptr<PartDirectory> PartDirectorySPtr;
} // namespace ooxml

namespace orvek {
class Blob;
typedef boost::shared_ptr<Blob> BlobSPtr;
} // namespace orvek

namespace pptx {

struct Comment;
struct CommentAuthor;
class PptxDocumentContext;
typedef boost::shared_ptr<PptxDocumentContext> PptxDocumentContextSPtr;

class ConflictCommentsMixin {
public:
    static const char theAuthorName[];     // "Merge Conflict"
    static const char theAuthorInitials[]; // "MERGE CONFLICT "
    // Where the source of a slide is no single input.
    static const char theNeutralAuthor[]; // "both versions"
    static const std::int64_t thePosition = 25;

    // The comment text for a slide taken from the input the author string names.
    static std::string commentText(const std::string& authorString);

    // Queues a comment for each conflicted slide of the merged sequence,
    // under the slide's result name (removed slides are not counted). A
    // value that is no merge result is a kept slide without conflict.
    [[nodiscard]] static qv::ECode addConflictComments(
        const boost::shared_ptr<orvek::Document::ProviderNotifier>& provider, const std::vector<orvek::BlobSPtr>& slides,
        const ooxml::PartDirectorySPtr& slideDirectory, const PptxDocumentContextSPtr& context);
    [[nodiscard]] static qv::ECode addCommentToSlide(const ooxml::PartPathSPtr& slidePath, const std::string& text,
                                                     std::int64_t x, std::int64_t y, const std::string& dt,
                                                     const std::string& initials, const std::string& name,
                                                     const PptxDocumentContextSPtr& context);
    // Writes the queued comments into the parts to write and empties the
    // queue; nothing when none is queued. qv::unexpected when the
    // presentation, a commented slide or its comments part is missing.
    [[nodiscard]] static qv::ECode addCommentsToDocumentParts(const PptxDocumentContextSPtr& context,
                                                              ooxml::OoxmlPart::PartMap& parts);
    // The author found by name and initials, or added with the next id and
    // colour index; the comment numbered after the author's last one.
    [[nodiscard]] static qv::ECode addCommentAndAuthor(Comment comment, CommentAuthor author,
                                                       std::vector<Comment>& comments,
                                                       std::vector<CommentAuthor>& authors);
};

} // namespace pptx

#endif
