#ifndef DOVETEL_PPTX_DIRECTORY_SLIDE_DIRECTORY_H
#define DOVETEL_PPTX_DIRECTORY_SLIDE_DIRECTORY_H

// The slides ("/ppt/slides/"), merged as one trackable sequence in the
// order of the presentation's slide list, so that insertions, deletions
// and moves of slides merge and the merged order is the result's slide
// order. Slides are cleaned as they are read and named slide1.xml ...
// (offset pptx.debug.slideFilesIdOffset) in merged order; while the result
// is written each slide records its notes slide for the notes directory.

#include "pptx/directory/numbered_directory.h"
#include "pptx/object/pptx_metadata-partial.h"

namespace pptx {

class PptxDocumentContext;
typedef boost::shared_ptr<PptxDocumentContext> PptxDocumentContextSPtr;

class SlideDirectory : public NumberedDirectory {
public:
    static const ooxml::PartPathSPtr directory;
    struct desc {
        static const orvek::DescriptorSPtr complex;  // "slide complex"
        static const orvek::DescriptorSPtr sequence; // "slide sequence"
    };

    // The metadata is the document's; the sequence carries none.
    SlideDirectory(const PptxMetadataSPtr& metadata, const PptxDocumentContextSPtr& context);

    // The sequence of the slides the context's slide list names, in its
    // order. A Warning when the list names another number of slides than
    // the folder holds (unlisted slides stay out of the merge);
    // qv::unexpected "slide listed in presentation that was not found",
    // naming the path, for a listed slide the folder lacks.
    qv::ECode appendEntryCollections(const ESourceId& source, std::vector<orvek::ObjectSPtr>& collections,
                                     ooxml::OoxmlDocumentContextSPtr context) override;
    // The slide cleaning.
    qv::ECode loadXmlPartEntryPreprocess(const ooxml::PartSPtr& part, const ooxml::PartMap& parts,
                                         xml::XmlElementSPtr root) override;
    // Links the slide to the notes slide the context chose for it (none:
    // no notes link), then records the slide's notes slide (its first
    // notes slide relationship) in the context.
    qv::ECode saveXmlPartRelEntryPostprocess(const ooxml::PartPathSPtr& outputPath,
                                             std::vector<ooxml::RelationshipSPtr>& relationships,
                                             ooxml::OoxmlDocumentContextSPtr context,
                                             xml::XmlElementSPtr root) override;

    // The notes-slide folder of the same input; each slide entry of the
    // sequence then carries its notes slide's entry as its metadata, so
    // that a leg's edit of the notes meets the other leg's removal of the
    // slide.
    void setNotes(const ooxml::PartDirectorySPtr& notes) { notes_ = notes; }

private:
    [[nodiscard]] qv::ECode attachNotes(std::vector<orvek::BlobSPtr>& slides);

    PptxMetadataSPtr metadata_;
    PptxDocumentContextSPtr context_;
    ooxml::PartDirectorySPtr notes_;
};

typedef boost::shared_ptr<SlideDirectory> SlideDirectorySPtr;

} // namespace pptx

#endif
