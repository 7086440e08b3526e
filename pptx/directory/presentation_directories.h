#ifndef DOVETEL_PPTX_DIRECTORY_PRESENTATION_DIRECTORIES_H
#define DOVETEL_PPTX_DIRECTORY_PRESENTATION_DIRECTORIES_H

// The part folders of a presentation in the order they claim and write
// their parts: the 19 common folders under "ppt", comments, the two
// singleton masters, slide masters, layouts, slides and notes slides.

#include "open_xml/directory/part_directory.h"

#include <vector>

namespace pptx {

class PptxDocumentContext;
typedef boost::shared_ptr<PptxDocumentContext> PptxDocumentContextSPtr;
class PptxMetadata;
typedef boost::shared_ptr<PptxMetadata> PptxMetadataSPtr;
class SlideDirectory;
typedef boost::shared_ptr<SlideDirectory> SlideDirectorySPtr;
class SlideLayoutDirectory;
typedef boost::shared_ptr<SlideLayoutDirectory> SlideLayoutDirectorySPtr;
class SlideMasterDirectory;
typedef boost::shared_ptr<SlideMasterDirectory> SlideMasterDirectorySPtr;
class NotesSlideDirectory;
typedef boost::shared_ptr<NotesSlideDirectory> NotesSlideDirectorySPtr;

struct PresentationDirectories {
    std::vector<ooxml::PartDirectorySPtr> all;
    SlideMasterDirectorySPtr masters;
    SlideLayoutDirectorySPtr layouts;
    SlideDirectorySPtr slides;
    NotesSlideDirectorySPtr notes;
};

PresentationDirectories makePresentationDirectories(const PptxMetadataSPtr& metadata,
                                                    const PptxDocumentContextSPtr& context);

} // namespace pptx

#endif
