#ifndef DOVETEL_ORVEK_TEXT_TEXT_ITEMIZED_PASSAGE_H
#define DOVETEL_ORVEK_TEXT_TEXT_ITEMIZED_PASSAGE_H

// A passage cut into text items, the input (and the merged output) of the
// word-level merge, which merges it directly: its own merge operations are
// those of Object (qv::notImplemented).

#include "orvek/text/text_itemized_passage-partial.h"

namespace orvek {

class TextItemizedPassage : public TextItemizedPassagePartial {
protected:
    friend class TextItemizedPassagePartial;
    friend class TextItemizedPassagePartial::Builder;

    TextItemizedPassage() = default;
    TextItemizedPassage(const TextItemizedPassage&) = default;
};

} // namespace orvek

#endif
