#ifndef DOVETEL_PPTX_DIRECTORY_NOTES_SLIDE_DIRECTORY_H
#define DOVETEL_PPTX_DIRECTORY_NOTES_SLIDE_DIRECTORY_H

// The notes slides ("/ppt/notesSlides/"), merged as a set and named
// notesSlide1.xml ... (offset pptx.debug.notesSlideFilesIdOffset). A notes
// slide's link to its slide is cut when it is read, so that it never makes
// two versions differ, and put back when the result is written, from what
// the slides of the result say (the slide directory saves first).

#include "pptx/directory/numbered_directory.h"

namespace pptx {

class NotesSlideDirectory : public NumberedDirectory {
public:
    static const ooxml::PartPathSPtr directory;
    struct desc {
        static const orvek::DescriptorSPtr complex; // "notesSlide complex"
        static const orvek::DescriptorSPtr set;     // "notesSlide set"
    };

    NotesSlideDirectory();

    // The notes slide cleaning.
    qv::ECode loadXmlPartEntryPreprocess(const ooxml::PartSPtr& part, const ooxml::PartMap& parts,
                                         xml::XmlElementSPtr root) override;
    // Drops the relationships to a slide.
    qv::ECode loadXmlRelEntryPreprocess(std::vector<ooxml::RelationshipSPtr>& relationships) override;
    // Appends a relationship to the slide that the context names for the
    // notes slide, under the first free "rId" number.
    qv::ECode saveXmlPartRelEntryPostprocess(const ooxml::PartPathSPtr& outputPath,
                                             std::vector<ooxml::RelationshipSPtr>& relationships,
                                             ooxml::OoxmlDocumentContextSPtr context,
                                             xml::XmlElementSPtr root) override;
};

} // namespace pptx

#endif
