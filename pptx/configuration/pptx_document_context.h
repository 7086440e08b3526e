#ifndef DOVETEL_PPTX_CONFIGURATION_PPTX_DOCUMENT_CONTEXT_H
#define DOVETEL_PPTX_CONFIGURATION_PPTX_DOCUMENT_CONTEXT_H

// The context of one presentation input: what every package context holds,
// the presentation options the merge started with, the slide order read from
// the presentation part, and what the directories and parts hand each other
// while the merged result is written (which layouts belong to which master,
// which notes slide to which slide, the comments queued for conflicted
// slides, the master and layout ids). It belongs to one document and is used
// by one thread at a time.

#include "open_xml/configuration/ooxml_document_context.h"
#include "open_xml/object/part_path.h"
#include "pptx/configuration/pptx_merge_options.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace pptx {

struct Comment;
struct CommentAuthor;
typedef boost::shared_ptr<Comment> CommentSPtr;
typedef boost::shared_ptr<CommentAuthor> CommentAuthorSPtr;

class PptxDocumentContext : public ooxml::OoxmlDocumentContext {
public:
    // The first id drawn for the master and layout lists: 2^31.
    static constexpr std::uint64_t theFirstMasterLayoutId = 2147483648u;

    // A comment queued for the output slide at slidePath.
    struct PendingComment {
        ooxml::PartPathSPtr slidePath;
        CommentSPtr comment;
        CommentAuthorSPtr author;
    };
    typedef std::unordered_map<ooxml::PartPathSPtr, ooxml::PartPathSPtr, ooxml::PartPath::hasher,
                               ooxml::PartPath::hasher>
        PathMap;
    typedef std::vector<ooxml::PartPathSPtr> PathList;

    explicit PptxDocumentContext(const MergeOptions& options = MergeOptions(),
                                 const ooxml::MergeOptions& packageOptions = ooxml::MergeOptions())
        : ooxml::OoxmlDocumentContext(packageOptions), options_(options) {}

    // The presentation options the merge started with.
    const MergeOptions& options() const { return options_; }

    // The current id of the master and layout lists, then the counter
    // moves on: ids drawn from one context never repeat.
    std::uint64_t nextMasterLayoutId() { return masterLayoutId_++; }
    // Ids up to largest are taken (by a master list written as read): the
    // counter moves above it when it is not there yet.
    void reserveMasterLayoutIds(std::uint64_t largest) {
        if (largest >= masterLayoutId_)
            masterLayoutId_ = largest + 1;
    }

    std::vector<PendingComment>& pendingComments() { return pendingComments_; }

    // Records an output layout of an output master; layouts keep the order
    // in which they were added.
    void addLayoutOfMaster(const ooxml::PartPathSPtr& master, const ooxml::PartPathSPtr& layout);
    // The layouts added for the master, in that order; empty when none.
    const PathList& layoutsOfMaster(const ooxml::PartPathSPtr& master) const;

    // Output notes slide -> output slide.
    PathMap& notesSlideToSlide() { return notesSlideToSlide_; }
    const PathMap& notesSlideToSlide() const { return notesSlideToSlide_; }

    // Output slide -> the output notes slide it is written with; a null
    // path: written without notes. A slide not held keeps its own link.
    PathMap& notesOfSlide() { return notesOfSlide_; }
    const PathMap& notesOfSlide() const { return notesOfSlide_; }

    // The input's slide paths in the order of the presentation's slide list.
    PathList& slideList() { return slideList_; }
    const PathList& slideList() const { return slideList_; }

private:
    typedef std::unordered_map<ooxml::PartPathSPtr, PathList, ooxml::PartPath::hasher, ooxml::PartPath::hasher>
        LayoutMap;

    MergeOptions options_;
    std::uint64_t masterLayoutId_ = theFirstMasterLayoutId;
    std::vector<PendingComment> pendingComments_;
    LayoutMap masterLayouts_;
    PathMap notesSlideToSlide_;
    PathMap notesOfSlide_;
    PathList slideList_;
};

typedef boost::shared_ptr<PptxDocumentContext> PptxDocumentContextSPtr;

} // namespace pptx

#endif
