#ifndef DOVETEL_PPTX_DIRECTORY_SLIDE_NOTES_H
#define DOVETEL_PPTX_DIRECTORY_SLIDE_NOTES_H

// The notes of the merged slides. Slides and notes slides merge apart: the
// notes as a set that keeps every version's notes slides. Each slide of the
// result then takes its notes three ways from its versions: those its
// merged value stands for and, for a slide one leg changed, the base slide
// the leg's change replaced (a run of changes that removes as many base
// slides as the leg puts in their place pairs them in order). A version not
// known counts as unchanged; a slide without a base version keeps its own
// notes. Notes both legs changed apart are a conflict: the newest input's
// stand.

#include "open_xml/directory/part_directory.h"

#include <functional>
#include <vector>

namespace pptx {

class PptxDocumentContext;

// Which of two versions of a slide, of leg 1 and leg 2, wins a conflict:
// true for leg 1.
typedef std::function<qv::ECode(const orvek::BlobSPtr& leg1, const orvek::BlobSPtr& leg2, bool& first)> SlideArbiter;

// The notes slide a slide entry links to, as a part path of its input;
// empty without one.
std::string notesTarget(const orvek::BlobSPtr& entry);

// Fills the context's notes of every kept slide of the merged sequence,
// with the output paths the two directories give; conflicted gets the
// output paths of the slides whose notes were a conflict.
[[nodiscard]] qv::ECode chooseSlideNotes(ooxml::PartDirectory& slides, const orvek::ObjectSPtr& mergedSlides,
                                         ooxml::PartDirectory& notes, const orvek::ObjectSPtr& mergedNotes,
                                         const SlideArbiter& arbiter, PptxDocumentContext& context,
                                         std::vector<ooxml::PartPathSPtr>& conflicted);

} // namespace pptx

#endif
