#ifndef DOVETEL_ORVEK_TEXT_TEXT_PASSAGE_H
#define DOVETEL_ORVEK_TEXT_TEXT_PASSAGE_H

// Running text handed to the word-level merge: a list of paragraphs. Only
// the three-way merge is defined; the other cases answer qv::notImplemented.

#include "orvek/text/text_passage-partial.h"

namespace orvek {

class EGrammarPart;
class TextItemizedPassage;
typedef boost::shared_ptr<TextItemizedPassage> TextItemizedPassageSPtr;

class TextPassage : public TextPassagePartial {
public:
    // The word-level merge with this passage as base; leg1 and leg2 are text
    // passages. qv::pointless or qv::unable when the caller should fall back to a coarser
    // merge.
    [[nodiscard]] qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg1,
                                      const ObjectSPtr& leg2, ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode merge2way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& leg,
                                      ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeTwins(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& other,
                                       ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode mergeSingle(const MergeObjectsSubjectSPtr& subject, ObjectSPtr& result) override;

    // Cuts every paragraph by the part into one itemized passage: each
    // paragraph's segments followed by one paragraph mark, also after an
    // empty paragraph. It takes the passage's descriptor and metadata, not
    // its source. A paragraph that cannot be cut fails the whole; `out` is
    // unchanged then.
    [[nodiscard]] qv::ECode itemize(const EGrammarPart& part, TextItemizedPassageSPtr& out) const;

protected:
    friend class TextPassagePartial;
    friend class TextPassagePartial::Builder;

    TextPassage() = default;
    TextPassage(const TextPassage&) = default;
};

} // namespace orvek

#endif
