#ifndef DOVETEL_PPTX_PPTX_DOCUMENT_H
#define DOVETEL_PPTX_PPTX_DOCUMENT_H

// One presentation input: a package document with the 19 common part
// folders under "ppt" and the presentation folders (comments, the two
// singleton masters, slide masters, layouts, slides in slide-list order,
// notes slides), the package check, and the dispatch of the parts the
// merge hands back to their handlers. Before the merged package is written
// the layouts are grouped by master and, on request, the conflicted slides
// get "MERGE CONFLICT" comments.

#include "open_xml/configuration/ooxml_merge_options.h"
#include "open_xml/document/ooxml_document.h"
#include "pptx/configuration/pptx_merge_options.h"
#include "pptx/part/conflict_comments-mixin.h"

#include <vector>

namespace pptx {

class NotesSlideDirectory;
typedef boost::shared_ptr<NotesSlideDirectory> NotesSlideDirectorySPtr;
class PptxMetadata;
typedef boost::shared_ptr<PptxMetadata> PptxMetadataSPtr;
class PresentationPart;
typedef boost::shared_ptr<PresentationPart> PresentationPartSPtr;
class SlideDirectory;
typedef boost::shared_ptr<SlideDirectory> SlideDirectorySPtr;
class SlideLayoutDirectory;
typedef boost::shared_ptr<SlideLayoutDirectory> SlideLayoutDirectorySPtr;
class SlideMasterDirectory;
typedef boost::shared_ptr<SlideMasterDirectory> SlideMasterDirectorySPtr;

class PptxDocument : public ooxml::OoxmlDocument, private ConflictCommentsMixin {
public:
    struct desc {
        static const orvek::DescriptorSPtr pptxGroup;     // "pptx main group"
        static const orvek::DescriptorSPtr pptxViewProps; // "pptx view props"
    };

    // The options are those the merge started with; the document's context
    // carries them to its directories and parts.
    explicit PptxDocument(const primitive::LocalPathSPtr& path, const MergeOptions& options = MergeOptions(),
                          const ooxml::MergeOptions& packageOptions = ooxml::MergeOptions());
    ~PptxDocument() override;

    boost::shared_ptr<PptxDocument> shared_from_this();

    // The metadata of the input; empty until the whole file is explained.
    [[nodiscard]] qv::ECode getMetadata(orvek::ObjectSPtr& out) override;
    // The whole file into the package group; a package part to its
    // handler; folder collections and entries and the document's own
    // containers qv::unable; anything else to the handlers.
    [[nodiscard]] qv::ECode explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    // The merged package group into a temporary package; anything else to
    // the handlers ("unable to pack object" naming the descriptor).
    [[nodiscard]] qv::ECode packObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) override;
    // Also gives both singleton masters, the presentation's extension list
    // and its attributes to the newest input.
    [[nodiscard]] qv::ECode setTimeAgency(const orvek::TimeMergeAgencySPtr& agency) override;

    [[nodiscard]] qv::ECode explainPptxObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // The part by the dispatch table.
    [[nodiscard]] qv::ECode explainPart(const ooxml::PartSPtr& part, orvek::ObjectSPtr& out) override;

    typedef ooxml::PartDispatchRow<PptxDocument> DispatchRow;

    // The rows, tried top to bottom; the first whose test matches decides.
    static const std::vector<DispatchRow>& dispatchTable();

    const PptxDocumentContextSPtr& context() const { return context_; }
    const PptxMetadataSPtr& metadata() const { return metadata_; }

protected:
    [[nodiscard]] qv::ECode explainWholeFile(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    // Groups the layouts by master and queues the conflict comments first.
    [[nodiscard]] qv::ECode packWholeFile(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) override;
    // Gives the presentation handler its relationships handler.
    void relationshipHandlerMade(const ooxml::RelationshipPartSPtr& handler) override;
    // Exactly one each of "/[Content_Types].xml", "/_rels/.rels" and
    // "/ppt/presentation.xml", else qv::unrecognized.
    ooxml::OoxmlDocumentContextSPtr packageContext() const override;
    [[nodiscard]] qv::ECode checkMyFileType(std::vector<zip::ZipArchiveReader::Files>& files) override;
    bool partIsCanonical(const ooxml::PartPathSPtr& path, const ooxml::ContentTypeSPtr& contentType) override;
    // The view properties go to the newest input.
    [[nodiscard]] qv::ECode registerAgencies(const ooxml::ContentTypeSPtr& contentType,
                                             ooxml::PartPartial::Builder& part) override;
    // The slide list and the main theme from the presentation part;
    // qv::unexpected when it or its relationships are missing.
    [[nodiscard]] qv::ECode processPartsDuringDocExplain(const PartsByName& parts,
                                                         const orvek::DependencyManagerSPtr& dependencies) override;
    // A master's links to its layouts (each layout links back).
    bool shouldIgnoreRelationship(const ooxml::PartSPtr& part, const ooxml::RelationshipSPtr& relationship) override;
    // Leaves out the notes slides and comments of removed slides, then
    // writes the queued conflict comments.
    [[nodiscard]] qv::ECode updateDuringPackingAfterCloning(RecordMap& records) override;

private:
    [[nodiscard]] qv::ECode preprocessDirectoriesBeforePacking(const orvek::ObjectSPtr& merged);

    // Rows of the presentation's own parts; a master outside its folder
    // qv::unexpected.
    [[nodiscard]] qv::ECode explainPresentation(const PartCall& call);
    [[nodiscard]] qv::ECode explainPresentationProperties(const PartCall& call);
    [[nodiscard]] qv::ECode explainTableStyles(const PartCall& call);
    [[nodiscard]] qv::ECode refuseMaster(const PartCall& call);

    PptxDocumentContextSPtr context_;
    SlideMasterDirectorySPtr masters_;
    SlideLayoutDirectorySPtr layouts_;
    SlideDirectorySPtr slides_;
    NotesSlideDirectorySPtr notes_;
    PptxMetadataSPtr metadata_;
    PresentationPartSPtr presentation_;
};

typedef boost::shared_ptr<PptxDocument> PptxDocumentSPtr;

} // namespace pptx

#endif
