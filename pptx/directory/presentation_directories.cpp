/*
 * Creates the folders of one presentation, puts them in the list that fixes their order of work,
 * and links the slide folder to the notes slide folder. Masters, layouts, slides and notes slides
 * are also kept in typed members, which share ownership of the very objects in the list.
 */
#include "pptx/directory/presentation_directories.h"

#include "open_xml/directory/common/common_directories.h"
#include "pptx/configuration/pptx_document_context.h"
#include "pptx/directory/comment_directory.h"
#include "pptx/directory/handout_master_directory.h"
#include "pptx/directory/notes_master_directory.h"
#include "pptx/directory/notes_slide_directory.h"
#include "pptx/directory/slide_directory.h"
#include "pptx/directory/slide_layout_directory.h"
#include "pptx/directory/slide_master_directory.h"

#include <boost/make_shared.hpp>

namespace pptx {

PresentationDirectories makePresentationDirectories(const PptxMetadataSPtr& metadata,
                                                    const PptxDocumentContextSPtr& context) {
    // The custom XML folders below take no root, and the presentation's own folders bring their
    // full paths with them.
    const ooxml::PartPathSPtr ppt = ooxml::PartPathFactory::create("ppt");
    PresentationDirectories directories;
    // Position counts here: a folder added to this list takes its turn in claiming and writing
    // parts from where it stands.
    directories.all = {
        boost::make_shared<ooxml::EmbeddingsDirectory>(ppt),
        boost::make_shared<ooxml::MediaDirectory>(ppt),
        boost::make_shared<ooxml::ActiveXBinDirectory>(ppt),
        boost::make_shared<ooxml::ActiveXDirectory>(ppt),
        boost::make_shared<ooxml::ThemeMainDirectory>(ppt, context),
        boost::make_shared<ooxml::ThemeDirectory>(ppt),
        boost::make_shared<ooxml::DrawingBinaryDirectory>(ppt),
        boost::make_shared<ooxml::DrawingVmlDirectory>(ppt),
        boost::make_shared<ooxml::DrawingXmlDirectory>(ppt),
        boost::make_shared<ooxml::ChartColorsDirectory>(ppt),
        boost::make_shared<ooxml::ChartStyleDirectory>(ppt),
        boost::make_shared<ooxml::ChartChartDirectory>(ppt),
        boost::make_shared<ooxml::CustomXmlPropsDirectory>(),
        boost::make_shared<ooxml::CustomXmlDirectory>(),
        boost::make_shared<ooxml::DiagramsColorsDirectory>(ppt),
        boost::make_shared<ooxml::DiagramsDataDirectory>(ppt),
        boost::make_shared<ooxml::DiagramsDrawingDirectory>(ppt),
        boost::make_shared<ooxml::DiagramsLayoutDirectory>(ppt),
        boost::make_shared<ooxml::DiagramsQuickstyleDirectory>(ppt),
        boost::make_shared<CommentDirectory>(),
        boost::make_shared<NotesMasterDirectory>(),
        boost::make_shared<HandoutMasterDirectory>(),
    };
    directories.masters = boost::make_shared<SlideMasterDirectory>();
    directories.layouts = boost::make_shared<SlideLayoutDirectory>();
    // The slide folder keeps the context for calls that bring none of their own.
    directories.slides = boost::make_shared<SlideDirectory>(metadata, context);
    directories.all.push_back(directories.masters);
    directories.all.push_back(directories.layouts);
    // Slides record their notes slides before the notes slides are written.
    directories.all.push_back(directories.slides);
    directories.notes = boost::make_shared<NotesSlideDirectory>();
    // The slides must get the same object that goes into the list. They look up notes among its
    // loaded entries, so a second instance would have no entries to offer and no slide would carry
    // its notes into the merge.
    directories.slides->setNotes(directories.notes);
    directories.all.push_back(directories.notes);
    return directories;
}

} // namespace pptx
