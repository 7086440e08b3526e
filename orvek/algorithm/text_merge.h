#ifndef DOVETEL_ORVEK_ALGORITHM_TEXT_MERGE_H
#define DOVETEL_ORVEK_ALGORITHM_TEXT_MERGE_H

// The word-level three-way merge of text passages. Each version is cut into
// words and paragraph marks, each leg is diffed against the base, the two
// change lists are diffed against each other, and the merged items are put
// back into paragraphs with merged styles and merge-detail styles.
//
// qv::pointless means the texts changed too much for a word merge, qv::unable that a diff
// reached its work limit or the texts are longer than theTextLimit: the
// caller then falls back to a coarser merge.

#include "core/error/qverror.h"
#include "orvek/algorithm/merge_objects_subject.h"
#include "orvek/results/merge_detail.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace dtl {
struct eleminfo;
} // namespace dtl

namespace orvek {

class Descriptor;
class MergeDetailStyle;
class TextItemizedPassage;
class TextPassage;
typedef boost::shared_ptr<Descriptor> DescriptorSPtr;
typedef boost::shared_ptr<MergeDetailStyle> MergeDetailStyleSPtr;
typedef boost::shared_ptr<TextItemizedPassage> TextItemizedPassageSPtr;
typedef boost::shared_ptr<TextPassage> TextPassageSPtr;

class TextMerge {
public:
    struct desc {
        // "merge detail style": the descriptor of the merge-detail styles
        // laid over merged paragraphs.
        static const DescriptorSPtr mergeDetailStyle;
    };

    // Details of the versions an item is split into when its styles cannot
    // be merged; all flagged as conflicts.
    static const MergeDetail mergeDetailBase;     // removed, both legs
    static const MergeDetail mergeDetailBaseLeg1; // removed, leg 2
    static const MergeDetail mergeDetailBaseLeg2; // removed, leg 1
    static const MergeDetail mergeDetailLeg1;     // added, leg 1
    static const MergeDetail mergeDetailLeg2;     // added, leg 2
    static const MergeDetail mergeDetailLegs;     // added, both legs

    // While one lives on a thread, the caller of the word merges there
    // merges whole paragraphs when they give up (a detailed sequence
    // merge): a word merge whose conflicting changes add or remove a
    // paragraph mark then gives up with qv::pointless, instead of mixing
    // the words of different paragraphs. Scopes nest.
    class WholeParagraphFallback {
    public:
        WholeParagraphFallback();
        ~WholeParagraphFallback();
        WholeParagraphFallback(const WholeParagraphFallback&) = delete;
        WholeParagraphFallback& operator=(const WholeParagraphFallback&) = delete;
        static bool active();
    };

    // The most bytes of text, plus one per paragraph, that the three
    // versions of one word-level merge may hold together: each byte can
    // become a word item, and each item costs some hundred bytes of memory.
    static const std::uint64_t theTextLimit = 3000000;

    // One entry of a leg's change list.
    struct DiffElement2 {
        std::int32_t type = 0;     // 0 unchanged, 1 removed, 2 added
        std::int64_t position = 0; // 1-based: base index, leg index for added entries
        TextItemSPtr baseItem;     // empty for added entries
        TextItemSPtr legItem;      // empty for removed entries
    };
    typedef std::vector<DiffElement2> ChangeList;
    // Base item (by identity) to the leg item the diff paired it with, for
    // unchanged items outside change blocks.
    typedef std::unordered_map<TextItemSPtr, TextItemSPtr> BaseToLegMap;
    typedef std::vector<std::pair<TextItemSPtr, dtl::eleminfo> > EditScript;

    // The merged passage into `result`; base, leg1 and leg2 are passages.
    [[nodiscard]] static qv::ECode merge3way(const MergeObjectsSubjectSPtr& subject, const ObjectSPtr& base,
                                             const ObjectSPtr& leg1, const ObjectSPtr& leg2, ObjectSPtr& result);

    // The merged items (MergedTextItem) of three passages itemized by word,
    // conflicts flagged; sends no notices. The subject gives the options
    // (the defaults without one).
    [[nodiscard]] static qv::ECode merge3wayItemized(const MergeObjectsSubjectSPtr& subject,
                                                     const TextItemizedPassageSPtr& base,
                                                     const TextItemizedPassageSPtr& leg1,
                                                     const TextItemizedPassageSPtr& leg2,
                                                     TextItemizedPassageSPtr& merged);

    // One leg's base-to-leg edit script as change blocks: changes closer than
    // the options' hole size (and not separated by a paragraph mark) form
    // one block. qv::pointless when the leg changed too much.
    [[nodiscard]] static qv::ECode convert(const TextMergeOptions& options, const EditScript& script,
                                           const std::vector<TextItemSPtr>& legItems, ChangeList& changeList,
                                           BaseToLegMap& map);

    // The merged items back into a passage: styles merged per run, items
    // whose styles conflict split into their versions, conflicts reported.
    [[nodiscard]] static qv::ECode pullTogether(const MergeObjectsSubjectSPtr& subject,
                                                const TextItemizedPassageSPtr& merged, TextPassageSPtr& passage);

    // One text-item conflict notice per run of conflicting merged items.
    [[nodiscard]] static qv::ECode notifyConflicts(const MergeObjectsSubjectSPtr& subject,
                                                   const std::vector<TextItemSPtr>& items);
};

// The merged style of a triple that cannot be merged.
extern const MergeDetailStyleSPtr gErrorStyle;

// True when the item is a paragraph mark (or of a type derived from it).
bool isParagraphMark(const TextItemSPtr& item);

} // namespace orvek

#endif
