#ifndef DOVETEL_DOCX_STORY_STORY_WORDS_H
#define DOVETEL_DOCX_STORY_STORY_WORDS_H

// Private to the handlers of the main document, headers and footers: runs
// of their block elements as text passages for the word-level merge, and
// merged passages back into paragraphs, with the styles of the part's
// style observer.

#include "core/error/object/error.h"
#include "orvek/object/object-partial.h"

namespace ooxml {
class PartBase;
} // namespace ooxml

namespace docx {

class DocxDocumentContext;
class DocxStyleObserver;
typedef boost::shared_ptr<DocxDocumentContext> DocxDocumentContextSPtr;
typedef boost::shared_ptr<DocxStyleObserver> DocxStyleObserverSPtr;

namespace story {

// The range of a block sequence (an orvek::SubSequence) as a passage with
// that descriptor. qv::null without an observer; qv::unable when a block
// has no text form.
[[nodiscard]] qv::ECode rangeToPassage(const DocxStyleObserverSPtr& observer, const orvek::ObjectSPtr& range,
                                       const orvek::DescriptorSPtr& descriptor,
                                       const DocxDocumentContextSPtr& context, orvek::ObjectSPtr& out);
// The merged passage as a sequence of paragraphs made in the part's output
// document, under its pack lock. qv::null without an observer or an
// output document.
[[nodiscard]] qv::ECode passageToBlocks(ooxml::PartBase& part, const DocxStyleObserverSPtr& observer,
                                        const orvek::ObjectSPtr& passage, const DocxDocumentContextSPtr& context,
                                        orvek::ObjectSPtr& out);

} // namespace story
} // namespace docx

#endif
