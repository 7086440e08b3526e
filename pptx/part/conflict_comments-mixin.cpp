/*
 * Queues a comment for each slide whose merge had a conflict and later writes the queued comments
 * into the parts of the result. addConflictComments walks the merged slides and hands each
 * conflicted one to addCommentToSlide, which only appends to the context's pending list.
 * addCommentsToDocumentParts has to run afterwards, when the slide parts are in the part map: it
 * loads or makes the authors part and the slides' comment parts, lets addCommentAndAuthor number
 * each comment, and rebuilds the parts. The author list is shared by the whole run, so numbering
 * continues from slide to slide.
 */
#include "pptx/part/conflict_comments-mixin.h"

#include "core/error/qverror.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "open_xml/directory/part_directory.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/object_factory.h"
#include "orvek/results/merged_blob.h"
#include "pptx/configuration/pptx_document_context.h"
#include "pptx/object/pptx_metadata.h"
#include "pptx/part/comment_authors_part.h"
#include "pptx/part/comment_part.h"
#include "pptx/part/presentation_part.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <algorithm>

namespace pptx {

const char ConflictCommentsMixin::theAuthorName[] = "Merge Conflict";
// The trailing space belongs to the value: authors are matched by exact initials, so a changed
// text would no longer find the author of comments written earlier.
const char ConflictCommentsMixin::theAuthorInitials[] = "MERGE CONFLICT ";
const char ConflictCommentsMixin::theNeutralAuthor[] = "both versions";

namespace {

// An absent path gives an empty pointer; unlike operator[], the lookup adds no entry to the map.
ooxml::OoxmlPartSPtr find(const ooxml::OoxmlPart::PartMap& parts, const ooxml::PartPathSPtr& path) {
    const auto found = parts.find(path);
    return found == parts.end() ? ooxml::OoxmlPartSPtr() : found->second;
}

// The root of a record to write: its element, or its stored bytes parsed.
qv::ECode rootOf(const ooxml::OoxmlPartSPtr& part, xml::XmlElementSPtr& root) {
    // The element is preferred because addCommentsToDocumentParts clears the stored bytes once it
    // has set one, so a part changed earlier in the same run can only be read this way.
    if (part->xmlElement()) {
        root = part->xmlElement();
        return qv::ok;
    }
    xml::XmlDocSPtr doc;
    QV_TRY(ooxml::PartBase::uncompress(part->path(), part->data(), part->contentType(), doc));
    xmlNode* node = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
    if (!node)
        return QV_FAIL(qv::null, nullptr);
    // The node belongs to the document, so the element borrows it and is handed the document along
    // with it.
    root = xml::XmlElementFactory::create(node, doc, xml::XmlObject::borrowed);
    return qv::ok;
}

qv::ECode authorStringOf(const boost::shared_ptr<orvek::Document::ProviderNotifier>& provider,
                         const orvek::EMergeSource& source, std::string& out) {
    // Set first, so that the neutral text also stands when the single input turns out to have no
    // metadata.
    out = ConflictCommentsMixin::theNeutralAuthor;
    // Slides of no single input get the neutral text.
    if (source == orvek::EMergeSource::all() || source == orvek::EMergeSource::multiple())
        return qv::ok;
    PptxMetadataSPtr metadata;
    QV_TRY(PptxMetadata::obtain(provider, source, metadata));
    if (metadata)
        QV_TRY(metadata->authorString(out));
    return qv::ok;
}

} // namespace

// With the neutral author the text begins "This slide is from both versions."; the author string
// is inserted as it is, and the full stop after it comes from here.
std::string ConflictCommentsMixin::commentText(const std::string& authorString) {
    return "This slide is from " + authorString +
           ".\n\nThis slide may not have been merged as expected. Review the slide and any adjacent slides that "
           "have a MERGE CONFLICT comment.";
}

qv::ECode ConflictCommentsMixin::addConflictComments(
    const boost::shared_ptr<orvek::Document::ProviderNotifier>& provider, const std::vector<orvek::BlobSPtr>& slides,
    const ooxml::PartDirectorySPtr& slideDirectory, const PptxDocumentContextSPtr& context) {
    // Position in the result, not in the input vector: for a kept, a removed and a conflicted
    // slide the last one is looked up with index 1. Counting the removed slide would attach the
    // comment to the wrong slide path.
    std::size_t kept = 0;
    for (const orvek::BlobSPtr& slide : slides) {
        // A slide that is no merged blob keeps this default detail and is its own entry.
        orvek::MergeDetail detail;
        orvek::BlobSPtr entry = slide;
        if (orvek::ObjectFactory::isA(slide, orvek::MergedBlobPartial::staticInprocId())) {
            const orvek::MergedBlobSPtr merged = orvek::MergedBlobPartial::downcast(slide);
            detail = merged->detail();
            entry = merged->blob();
        }
        // Tested before the entry is looked at, so a removed slide needs no usable blob.
        if (detail.action() == orvek::EMergeAction::removed())
            continue;
        // The first inner blob is what the directory names the slide by; the check for an empty
        // entry has to come before front() is called below.
        if (!orvek::ObjectFactory::isA(entry, orvek::ComplexBlobPartial::staticInprocId()) ||
            orvek::ComplexBlobPartial::downcast(entry)->blobs().empty())
            return QV_FAIL(qv::unexpected, nullptr);
        ooxml::PartPathSPtr path;
        QV_TRY(slideDirectory->pathForIndex(orvek::ComplexBlobPartial::downcast(entry)->blobs().front(), kept, path));
        // Counted before the conflict test, because slides without a conflict take up a result
        // index too.
        ++kept;
        if (!detail.conflict())
            continue;
        std::string author;
        QV_TRY(authorStringOf(provider, detail.source(), author));
        // Local time in whole seconds with a T between date and time, and no zone offset.
        const std::string now =
            boost::posix_time::to_iso_extended_string(boost::posix_time::second_clock::local_time());
        QV_TRY(addCommentToSlide(path, commentText(author), thePosition, thePosition, now, theAuthorInitials,
                                 theAuthorName, context));
    }
    return qv::ok;
}

qv::ECode ConflictCommentsMixin::addCommentToSlide(const ooxml::PartPathSPtr& slidePath, const std::string& text,
                                                   std::int64_t x, std::int64_t y, const std::string& dt,
                                                   const std::string& initials, const std::string& name,
                                                   const PptxDocumentContextSPtr& context) {
    // Author and comment are only templates here: the id copied below and the comment's index are
    // replaced by addCommentAndAuthor, once the authors of the result are known. Queuing the same
    // author for several slides is therefore harmless.
    const CommentAuthorSPtr author = boost::make_shared<CommentAuthor>();
    author->name = name;
    author->initials = initials;
    const CommentSPtr comment = boost::make_shared<Comment>();
    comment->authorId = author->id;
    comment->dt = dt;
    comment->text = text;
    comment->x = x;
    comment->y = y;
    context->pendingComments().push_back({slidePath, comment, author});
    return qv::ok;
}

qv::ECode ConflictCommentsMixin::addCommentsToDocumentParts(const PptxDocumentContextSPtr& context,
                                                            ooxml::OoxmlPart::PartMap& parts) {
    // A reference to the context's own queue, so that the clear() at the end empties it there.
    std::vector<PptxDocumentContext::PendingComment>& pending = context->pendingComments();
    if (pending.empty())
        return qv::ok;
    // Read once and written once after the loop; the last index of an author has to carry over
    // from one queued comment to the next.
    std::vector<CommentAuthor> authors;
    ooxml::OoxmlPartSPtr authorsPart = find(parts, CommentAuthorsPart::thePath);
    if (authorsPart) {
        xml::XmlElementSPtr root;
        QV_TRY(rootOf(authorsPart, root));
        QV_TRY(CommentAuthorsPart::parsePart(root, authors));
    } else {
        // Needed only when the authors part is new, since the presentation has to get a
        // relationship to it.
        const ooxml::OoxmlPartSPtr presentation = find(parts, PresentationPart::thePath);
        if (!presentation)
            return QV_FAIL(qv::unexpected, "no presentation part to hold the comment authors");
        authorsPart = boost::make_shared<ooxml::OoxmlPart>();
        authorsPart->set_path(CommentAuthorsPart::thePath);
        authorsPart->set_contentType(CommentAuthorsPart::theContentType);
        // Entered without content for now; its element is set after the loop, when the author list
        // is final.
        parts[CommentAuthorsPart::thePath] = authorsPart;
        QV_TRY(ooxml::RelationshipPartMixin::addImplicitRelationship(
            CommentAuthorsPart::thePath, CommentAuthorsPart::theRelationshipType,
            *presentation->mutable_relationships()));
    }
    for (const PptxDocumentContext::PendingComment& queued : pending) {
        const ooxml::OoxmlPartSPtr slide = find(parts, queued.slidePath);
        if (!slide)
            return QV_FAIL(qv::unexpected,
                           qv::withDetails("no slide for a conflict comment", {{"path", queued.slidePath->value()}})
                               .c_str());
        // Read anew for each queued comment. A second comment for the same slide finds the
        // relationship and the part the first one left, and rootOf returns the element just built,
        // so the earlier comment is kept.
        std::vector<Comment> comments;
        ooxml::OoxmlPartSPtr commentsPart;
        const ooxml::RelationshipSPtr link =
            ooxml::RelationshipManager::findRelationship(slide->relationships(), CommentPart::theRelationshipType);
        if (link) {
            commentsPart = find(parts, link->targetPath());
            if (!commentsPart)
                return QV_FAIL(qv::unexpected, qv::withDetails("no comments part of the slide",
                                                               {{"path", queued.slidePath->value()}})
                                                   .c_str());
            xml::XmlElementSPtr root;
            QV_TRY(rootOf(commentsPart, root));
            QV_TRY(CommentPart::parsePart(root, comments));
        } else {
            ooxml::PartPathSPtr name;
            // The empty name makes the loop run at least once, then it goes on until a name is
            // free. With an offset of 10 and number 11 already in the map, 11 is tried first and
            // 12 is taken.
            for (std::uint64_t j = 1; !name || parts.count(name); ++j) {
                name = CommentPart::thePathPattern->replaceFilenameIndex(
                    ooxml::PartPath::fromLeadingDot,
                    static_cast<std::uint64_t>(context->options().commentFilesIdOffset) + j);
            }
            commentsPart = boost::make_shared<ooxml::OoxmlPart>();
            commentsPart->set_path(name);
            commentsPart->set_contentType(CommentPart::theContentType);
            QV_TRY(ooxml::RelationshipPartMixin::addImplicitRelationship(name, CommentPart::theRelationshipType,
                                                                         *slide->mutable_relationships()));
        }
        QV_TRY(addCommentAndAuthor(*queued.comment, *queued.author, comments, authors));
        xml::XmlElementSPtr built;
        QV_TRY(CommentPart::buildPart(comments, built));
        // The old bytes no longer match the comments, so they are dropped before the new element
        // takes their place.
        commentsPart->clear_data();
        commentsPart->set_xmlElement(built);
        // For a new part this is the step that enters it in the map, which also keeps the next
        // search for a free name from choosing it again.
        parts[commentsPart->path()] = commentsPart;
    }
    xml::XmlElementSPtr built;
    QV_TRY(CommentAuthorsPart::buildPart(authors, built));
    authorsPart->clear_data();
    authorsPart->set_xmlElement(built);
    // Reached only after each part was built; an earlier return leaves the queue as it was.
    pending.clear();
    return qv::ok;
}

// Comment and author are taken by value, so the queued objects stay unchanged while the copies get
// their numbers.
qv::ECode ConflictCommentsMixin::addCommentAndAuthor(Comment comment, CommentAuthor author,
                                                     std::vector<Comment>& comments,
                                                     std::vector<CommentAuthor>& authors) {
    // Both name and initials must match; an author with the same name but other initials is a
    // separate one.
    const auto same = std::find_if(authors.begin(), authors.end(), [&author](const CommentAuthor& known) {
        return known.initials == author.initials && known.name == author.name;
    });
    if (same != authors.end()) {
        comment.authorId = same->id;
        // Raises the index in the author list and uses the new value: with a last index of 4 both
        // the author and the comment now hold 5.
        comment.idx = ++same->lastIdx;
    } else {
        // The highest id and the highest colour index are sought separately, as they may belong to
        // different authors. Ids 0 and 3 give the new author 4; an empty list gives 1 for both.
        std::uint64_t id = 0;
        std::uint64_t colour = 0;
        for (const CommentAuthor& known : authors) {
            id = std::max(id, known.id);
            colour = std::max(colour, known.clrIdx);
        }
        author.id = id + 1;
        author.clrIdx = colour + 1;
        // The new author's first comment gets index 0, which agrees with this value; the next one
        // raises both to 1.
        author.lastIdx = 0;
        // A new record has no source element whose further children could be carried over.
        author.parsed.reset();
        authors.push_back(author);
        comment.authorId = author.id;
        comment.idx = 0;
    }
    comment.parsed.reset();
    comments.push_back(comment);
    return qv::ok;
}

} // namespace pptx
