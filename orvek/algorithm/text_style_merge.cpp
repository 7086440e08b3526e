// The second half of the word-level merge: merging the styles of the merged
// items and putting the items back into paragraphs.

#include "orvek/algorithm/text_merge.h"

#include "core/i18n/locale_name.h"
#include "orvek/results/merge_detail_style.h"
#include "orvek/results/merged_text_item.h"
#include "orvek/text/text_item_factory.h"
#include "orvek/text/text_itemized_passage.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_mark.h"
#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_passage.h"
#include "orvek/text/text_segment.h"
#include "orvek/text/text_style.h"

#include <boost/functional/hash.hpp>
#include <boost/icl/interval_set.hpp>
#include <boost/icl/right_open_interval.hpp>

#include <algorithm>
#include <array>
#include <map>
#include <tuple>
#include <unordered_map>

namespace orvek {

namespace {

// A null entry means that the version is absent or, for a paragraph mark, that it has no style of
// the descriptor. Text that is present but unstyled holds the empty style of its source instead,
// so a merge can tell missing text from plain text.
typedef std::array<TextStyleSPtr, 3> Styles; // base, leg 1, leg 2

// The key under which a style merge is remembered. Keys match by the addresses of the styles, not
// their contents, so styles are swapped for their shared representatives before a triple is built;
// without that, equal styles would be merged again and again.
struct TextStyleTriple {
    Styles styles;
    bool operator==(const TextStyleTriple& other) const { return styles == other.styles; }
};

// Hashes the three addresses in order, in step with the equality above. The map's keys own their
// styles, so an address cannot be reused by another style while an entry exists.
struct TripleHasher {
    std::size_t operator()(const TextStyleTriple& triple) const {
        std::size_t seed = 0;
        for (const TextStyleSPtr& style : triple.styles)
            boost::hash_combine(seed, style.get());
        return seed;
    }
};

// A joining set of half-open byte ranges: adding [3,5) to [0,3) leaves the single range [0,5), so
// neighbouring words with the same styling end up under one range.
typedef boost::icl::interval_set<std::size_t, std::less, boost::icl::right_open_interval<std::size_t> > ByteRanges;

// The tables of one reassembly.
struct Tables {
    // Descriptors in the order first seen, with the empty styles of each source.
    std::vector<std::pair<DescriptorSPtr, Styles> > emptyStyles;
    // Maps each source style to the object that stands for all its equals. It is filled once by
    // computeStyleMap and only read afterwards; a style not found here stands for itself.
    std::unordered_map<const TextStyle*, TextStyleSPtr> representatives;
    // Results of style merges, gErrorStyle included. The conflict passes fill it and mergeStyles
    // later only reads it.
    std::unordered_map<TextStyleTriple, TextStyleSPtr, TripleHasher> triples;
    // Merged styles by crc.
    std::unordered_map<std::uint64_t, std::vector<TextStyleSPtr> > uniqueStyles;
    // The range styles of each paragraph and descriptor looked up so far,
    // made on demand; the entry keeps its paragraph.
    struct Lookup {
        // Ownership matters because the key holds a bare address: while the entry lives, no other
        // paragraph can take that address and be given the wrong index.
        TextParagraphSPtr paragraph;
        TextParagraphStyleIndex index;
    };
    typedef std::pair<const TextParagraph*, const Descriptor*> LookupKey;
    mutable std::unordered_map<LookupKey, Lookup, boost::hash<LookupKey> > lookups;

    // Const because it changes only the mutable cache. The descriptor's address is a sound key
    // since callers pass descriptors held by emptyStyles, which live as long as the tables.
    const TextParagraphStyleIndex& lookup(const TextParagraphSPtr& paragraph, const DescriptorSPtr& descriptor) const {
        const LookupKey key(paragraph.get(), descriptor.get());
        auto found = lookups.find(key);
        if (found == lookups.end())
            found = lookups.emplace(key, Lookup{paragraph, TextParagraphStyleIndex(*paragraph, descriptor)}).first;
        return found->second.index;
    }
};

typedef std::unordered_map<std::uint64_t, std::vector<TextStyleSPtr> > UniqueStyles;

// In the same order as Styles and versions(), so one index i picks the source, the version and its
// empty style together.
const ObjectPartial::ESourceId theSources[3] = {ObjectPartial::ESourceId::base(), ObjectPartial::ESourceId::leg1(),
                                                ObjectPartial::ESourceId::leg2()};

// Patterns (bit 1 base, 2 leg 1, 4 leg 2) that share a version with the
// pattern and differ from it.
const std::uint64_t compatible[8] = {0x0, 0xa8, 0xc8, 0xe6, 0xe0, 0xda, 0xbc, 0x7e};

// The item must be a MergedTextItem: callers use the result without testing it.
MergedTextItemSPtr merged(const TextItemSPtr& item) { return MergedTextItem::downcast(item); }

std::array<TextItemSPtr, 3> versions(const MergedTextItem& item) { return {item.base(), item.leg1(), item.leg2()}; }

// Gives the set of versions present as a number from 0 to 7: an item in base and leg 2 gives 1 + 4
// = 5, one in all three gives 7. The number is also the index into the compatible table.
unsigned pattern(const MergedTextItem& item) {
    return (item.base() ? 1u : 0u) | (item.leg1() ? 2u : 0u) | (item.leg2() ? 4u : 0u);
}

bool isSegment(const TextItemSPtr& item) {
    return item && TextItemFactory::isA(item, TextSegmentPartial::staticInprocId());
}

// Equal styles of one source share one object; a style without a crc is its own.
qv::ECode uniqueStyle(const TextStyleSPtr& style, TextStyleSPtr& representative, UniqueStyles& uniqueStyles) {
    // The result is the style itself unless an equal one turns up below, so a null style comes
    // back as null.
    representative = style;
    if (!style || !style->exist_crc())
        return qv::ok;
    std::vector<TextStyleSPtr>& seen = uniqueStyles[style->crc()];
    for (const TextStyleSPtr& other : seen) {
        // Styles of different sources stay apart even with equal contents, so a base style is
        // never replaced by a leg's object.
        if (other->source() != style->source())
            continue;
        bool equal = false;
        // The crc only picks the bucket; different styles can share a crc, so the contents decide.
        QV_TRY(other->isEqual(style, equal));
        if (equal) {
            representative = other;
            return qv::ok;
        }
    }
    seen.push_back(style);
    return qv::ok;
}

// Searches by descriptor address, in a list kept in first-seen order so that descriptors are
// handled in the same order on each pass. The returned pointer goes stale once emptyStyles grows,
// so it must not be kept across addStyle.
const Styles* emptyStylesOf(const Tables& tables, const DescriptorSPtr& descriptor) {
    for (const auto& entry : tables.emptyStyles)
        if (entry.first == descriptor)
            return &entry.second;
    return nullptr;
}

qv::ECode addStyle(const TextStyleSPtr& style, UniqueStyles& uniqueStyles, Tables& tables) {
    if (!style)
        return qv::ok;
    // The first style seen of a descriptor supplies the three empty styles, one for each source.
    // Sharing these objects lets unstyled runs produce identical triples and hit the merge cache.
    if (!emptyStylesOf(tables, style->descriptor())) {
        Styles empty;
        for (int i = 0; i < 3; ++i)
            QV_TRY(style->createEmpty(theSources[i], empty[i]));
        tables.emptyStyles.emplace_back(style->descriptor(), empty);
    }
    TextStyleSPtr representative;
    QV_TRY(uniqueStyle(style, representative, uniqueStyles));
    tables.representatives[style.get()] = representative;
    return qv::ok;
}

// Gathers the styles of the paragraphs that the items' versions come from. It must run before the
// other passes: they loop over emptyStyles, so a descriptor not gathered here would be neither
// merged nor checked for conflicts.
qv::ECode computeStyleMap(const std::vector<TextItemSPtr>& items, Tables& tables) {
    UniqueStyles uniqueStyles;
    std::unordered_map<const TextParagraph*, bool> seen;
    for (const TextItemSPtr& item : items) {
        for (const TextItemSPtr& version : versions(*merged(item))) {
            // Many words share a paragraph, so each paragraph is scanned only at its first
            // appearance. Its whole style list is taken, not just the styles over the words at
            // hand.
            if (!version || !version->paragraph() || !seen.emplace(version->paragraph().get(), true).second)
                continue;
            const TextParagraph& paragraph = *version->paragraph();
            for (const TextParagraphStyleSPtr& range : paragraph.styles())
                if (range)
                    QV_TRY(addStyle(range->style(), uniqueStyles, tables));
            for (const TextStyleSPtr& style : paragraph.markStyles())
                QV_TRY(addStyle(style, uniqueStyles, tables));
        }
    }
    return qv::ok;
}

TextStyleSPtr representativeOf(const Tables& tables, const TextStyleSPtr& style) {
    const auto found = tables.representatives.find(style.get());
    return found == tables.representatives.end() ? style : found->second;
}

// The style of one version at `offset` into its segment, and where its run
// ends: at the end of the covering range, or where the next range of the
// descriptor begins inside the segment.
qv::ECode getStyle(std::size_t offset, const TextItemSPtr& version, const DescriptorSPtr& descriptor,
                   const TextStyleSPtr& emptyStyle, const Tables& tables, TextStyleSPtr& style, std::size_t& runEnd) {
    // For an absent version the style stays null and runEnd is untouched, so that version does not
    // shorten the run.
    style.reset();
    if (!version)
        return qv::ok;
    const TextSegmentSPtr segment = TextSegment::downcast(version);
    if (!segment->paragraph()) {
        style = emptyStyle;
        return qv::ok;
    }
    const TextParagraphStyleIndex& ranges = tables.lookup(segment->paragraph(), descriptor);
    // The offset is shared by the versions, but each segment starts at its own place in its own
    // paragraph, so positions are converted per version and runEnd is converted back to an offset.
    const std::size_t position = segment->start() + offset;
    if (const TextParagraphStyleSPtr range = ranges.positionStyle(position)) {
        style = representativeOf(tables, range->style());
        // Takes the minimum because the three versions narrow one runEnd in turn. For a segment
        // starting at 10 with size 5, a covering range that ends at 12 cuts the run from 5 to 2.
        runEnd = std::min(runEnd, range->end().value() - segment->start());
        return qv::ok;
    }
    style = emptyStyle;
    std::size_t start = 0;
    // An unstyled run stops where styling begins: with a segment start of 10 and runEnd 5, a next
    // range at 13 cuts the run to 3, while one at 15 or later changes nothing.
    if (ranges.nextStart(position, start) && start < segment->start() + runEnd)
        runEnd = start - segment->start();
    return qv::ok;
}

// Calls `visit(offset, runEnd, triple)` for each run of uniform styling of
// the descriptor over the item's segment.
template <class Visit>
qv::ECode walkRuns(const MergedTextItem& item, const DescriptorSPtr& descriptor, const Styles& empty,
                   const Tables& tables, Visit visit) {
    const TextSegmentSPtr representative = TextSegment::downcast(item.representativeItem());
    // The representative's length serves for all versions, so their segments are taken to be
    // equally long. An empty segment gives no run and no visit.
    const std::size_t size = representative->end() - representative->start();
    const std::array<TextItemSPtr, 3> all = versions(item);
    std::size_t offset = 0;
    while (offset < size) {
        // Each run starts out as the rest of the segment and is narrowed by the versions. For five
        // bytes where only leg 1 changes style, at offset 3, the visits are [0,3) and [3,5).
        std::size_t runEnd = size;
        TextStyleTriple triple;
        for (int i = 0; i < 3; ++i)
            QV_TRY(getStyle(offset, all[i], descriptor, empty[i], tables, triple.styles[i], runEnd));
        if (runEnd <= offset)
            runEnd = size; // a range that ends before it starts is no run
        QV_TRY(visit(offset, runEnd, triple));
        offset = runEnd;
    }
    return qv::ok;
}

// Merges one triple at most once for the whole passage: a repeated triple takes the stored result,
// so the merge and whatever notices it sends are not repeated. A failed merge is stored as well,
// as gErrorStyle.
qv::ECode mergeTriple(const MergeObjectsSubjectSPtr& subject, const TextStyleTriple& triple, Tables& tables,
                      TextStyleSPtr& mergedStyle) {
    const auto found = tables.triples.find(triple);
    if (found != tables.triples.end()) {
        mergedStyle = found->second;
        return qv::ok;
    }
    ObjectSPtr out;
    const qv::ECode code = subject ? subject->notifyNewMergeThread(triple.styles[0], triple.styles[1],
                                                                   triple.styles[2], out)
                                   : Object::merge3Objects(subject, triple.styles[0], triple.styles[1],
                                                           triple.styles[2], out);
    if (code == qv::unable) {
        // Styles that cannot be merged.
        qv::ignoreError();
        mergedStyle = gErrorStyle;
    } else if (qv::isError(code)) {
        // Errors other than qv::unable end the whole reassembly and are not stored.
        QV_CONTEXT(nullptr);
        return code;
    } else {
        // Different triples can merge to equal styles. Sharing one object lets mergeStyles join
        // their ranges by address.
        QV_TRY(uniqueStyle(TextStyle::downcast(out), mergedStyle, tables.uniqueStyles));
    }
    tables.triples.emplace(triple, mergedStyle);
    return qv::ok;
}

// Only the versions present are set, since pattern() and the splitting code read an absent version
// as null.
MergedTextItemSPtr makeItem(const TextItemSPtr& base, const TextItemSPtr& leg1, const TextItemSPtr& leg2,
                            const MergeDetail& detail) {
    MergedTextItemPartial::Builder builder;
    if (base)
        builder.set_base(base);
    if (leg1)
        builder.set_leg1(leg1);
    if (leg2)
        builder.set_leg2(leg2);
    builder.set_detail(detail);
    return builder.finalize();
}

// The versions that the item at `index` gives way to, all in conflict, in
// list order.
qv::ECode splitVersions(const MergedTextItem& item, const TextStyleTriple& triple,
                        std::vector<MergedTextItemSPtr>& created) {
    // A null style counts as different from everything, so a mark version without a style of the
    // descriptor becomes an item of its own.
    const Styles& s = triple.styles;
    bool baseLeg1 = false, baseLeg2 = false, legs = false;
    if (s[0] && s[1])
        QV_TRY(s[0]->isEqual(s[1], baseLeg1));
    if (s[0] && s[2])
        QV_TRY(s[0]->isEqual(s[2], baseLeg2));
    if (s[1] && s[2])
        QV_TRY(s[1]->isEqual(s[2], legs));

    // Each new item goes in front of those made before it.
    const auto insert = [&created](const MergedTextItemSPtr& made) { created.insert(created.begin(), made); };
    if (item.base()) {
        // The base version, with the leg that kept its style.
        if (baseLeg1)
            insert(makeItem(item.base(), item.leg1(), TextItemSPtr(), TextMerge::mergeDetailBaseLeg1));
        else if (baseLeg2)
            insert(makeItem(item.base(), TextItemSPtr(), item.leg2(), TextMerge::mergeDetailBaseLeg2));
        else
            insert(makeItem(item.base(), TextItemSPtr(), TextItemSPtr(), TextMerge::mergeDetailBase));
    }
    // With three different styles the list grows from base to leg 1, base and then to leg 2, leg
    // 1, base. For text, the later group sort puts the removed base version first and leg 1 before
    // leg 2.
    if (legs) {
        // Both legs styled it alike.
        insert(makeItem(TextItemSPtr(), item.leg1(), item.leg2(), TextMerge::mergeDetailLegs));
    } else {
        // Each leg's own version.
        if (item.leg1() && !baseLeg1)
            insert(makeItem(TextItemSPtr(), item.leg1(), TextItemSPtr(), TextMerge::mergeDetailLeg1));
        if (item.leg2() && !baseLeg2)
            insert(makeItem(TextItemSPtr(), TextItemSPtr(), item.leg2(), TextMerge::mergeDetailLeg2));
    }
    return qv::ok;
}

// A style conflict at `index`: reported, then the item is split into its
// versions. An item that cannot be split into fewer versions (one version,
// or versions whose styles compare equal but do not merge) is flagged as a
// conflict instead, so the walk always moves on.
qv::ECode styleConflict(const MergeObjectsSubjectSPtr& subject, std::size_t index, const TextStyleTriple& triple,
                        std::vector<TextItemSPtr>& items, bool& advance) {
    const MergedTextItemSPtr item = merged(items[index]);
    std::vector<MergedTextItemSPtr> created;
    QV_TRY(splitVersions(*item, triple, created));
    // A split must make progress. Legs with equal styles and no base give back one item with the
    // same pattern 6, which would loop forever, so it is kept. With all versions present and only
    // leg 2 styled differently, the pieces have patterns 4 and 3 and the split stands.
    const bool split = !(created.size() == 1 && pattern(*created.front()) == pattern(*item)) && !created.empty() &&
                       pattern(*item) != 1 && pattern(*item) != 2 && pattern(*item) != 4;
    // On a split the caller must stay at this index, because the new items can still conflict in
    // another run or descriptor.
    advance = !split;
    if (!split && item->detail().conflict())
        return qv::ok; // already flagged and reported
    if (subject)
        QV_TRY(subject->notifyTextStyleConflict(1));
    if (!split) {
        MergeDetail detail = item->detail();
        detail.set_conflict(true);
        // The item is replaced, not altered, so the passage handed in keeps its own details.
        items[index] = makeItem(item->base(), item->leg1(), item->leg2(), detail);
        return qv::ok;
    }
    // The pieces take the exact place of the old item, so the word order around them holds.
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(index), created.begin(), created.end());
    return qv::ok;
}

// The triple of the mark styles of a mark item's versions; false when no
// version has a mark style of the descriptor.
qv::ECode markTriple(const MergedTextItem& item, const DescriptorSPtr& descriptor, const Tables& tables,
                     TextStyleTriple& triple, bool& any) {
    any = false;
    const std::array<TextItemSPtr, 3> all = versions(item);
    for (int i = 0; i < 3; ++i) {
        // Unlike text, a mark gets no empty style here: null covers both a missing version and a
        // mark without this style. This is what lets a descriptor that no version uses be skipped.
        triple.styles[i].reset();
        if (!all[i])
            continue;
        TextStyleSPtr style;
        QV_TRY(TextParagraphMark::downcast(all[i])->style(descriptor, style));
        if (style) {
            triple.styles[i] = representativeOf(tables, style);
            any = true;
        }
    }
    return qv::ok;
}

// Splits marks whose styles clash. It runs before the text pass because each mark closes a group
// of words there, so the final marks must already be in the list.
qv::ECode resolveParagraphMarkStyleConflicts(const MergeObjectsSubjectSPtr& subject, Tables& tables,
                                             std::vector<TextItemSPtr>& items) {
    std::size_t index = 0;
    while (index < items.size()) {
        const MergedTextItemSPtr item = merged(items[index]);
        bool advance = true;
        if (isParagraphMark(item->representativeItem())) {
            for (const auto& entry : tables.emptyStyles) {
                TextStyleTriple triple;
                bool any = false;
                QV_TRY(markTriple(*item, entry.first, tables, triple, any));
                if (!any)
                    continue;
                TextStyleSPtr mergedStyle;
                QV_TRY(mergeTriple(subject, triple, tables, mergedStyle));
                if (mergedStyle == gErrorStyle) {
                    QV_TRY(styleConflict(subject, index, triple, items, advance));
                    // One failing descriptor settles the mark for this round. After a split the
                    // loop looks at the first piece from the first descriptor again; a mark that
                    // was kept is passed.
                    break;
                }
            }
        }
        if (advance)
            ++index;
    }
    return qv::ok;
}

// Removed before added before unchanged; then leg 1 before leg 2 before both.
bool compareMergedTextItems(const TextItemSPtr& a, const TextItemSPtr& b) {
    const MergeDetail& x = merged(a)->detail();
    const MergeDetail& y = merged(b)->detail();
    // Relies on the numeric values of the enums: the higher action and the lower source come
    // first. The conflict flag is not compared.
    if (x.action().value() != y.action().value())
        return x.action().value() > y.action().value();
    return x.source().value() < y.source().value();
}

// Sorts the half-open range [first, end). The stable sort keeps items that compare equal in text
// order, which keeps the words of one version readable.
void sortGroup(std::vector<TextItemSPtr>& items, std::size_t first, std::size_t end) {
    if (end > first + 1)
        std::stable_sort(items.begin() + static_cast<std::ptrdiff_t>(first),
                         items.begin() + static_cast<std::ptrdiff_t>(end), compareMergedTextItems);
}

qv::ECode resolveTextStyleConflicts(const MergeObjectsSubjectSPtr& subject, Tables& tables,
                                    std::vector<TextItemSPtr>& items) {
    std::size_t index = 0, groupStart = 0;
    // The set of patterns in the current group, one bit for each: items only in base (1) and only
    // in leg 1 (2) give binary 110, or 6.
    std::uint64_t patterns = 0;
    while (index < items.size()) {
        const MergedTextItemSPtr item = merged(items[index]);
        if (!isSegment(item->representativeItem())) {
            // A paragraph mark closes the group.
            sortGroup(items, groupStart, index);
            ++index;
            groupStart = index;
            patterns = 0;
            continue;
        }
        bool conflict = false, advance = true;
        for (const auto& entry : tables.emptyStyles) {
            TextStyleTriple failed;
            QV_TRY(walkRuns(*item, entry.first, entry.second, tables,
                            [&](std::size_t, std::size_t, const TextStyleTriple& triple) -> qv::ECode {
                                // The walk has no early end but an error, so the runs after the
                                // first failure are passed over here.
                                if (conflict)
                                    return qv::ok;
                                TextStyleSPtr mergedStyle;
                                QV_TRY(mergeTriple(subject, triple, tables, mergedStyle));
                                if (mergedStyle == gErrorStyle) {
                                    conflict = true;
                                    failed = triple;
                                }
                                return qv::ok;
                            }));
            if (conflict) {
                // The first failing run decides for the whole item: if only the last two letters
                // of a word clash, the entire word is split.
                QV_TRY(styleConflict(subject, index, failed, items, advance));
                break;
            }
        }
        if (conflict && !advance)
            continue; // the new items are examined at the same index
        const unsigned p = pattern(*item);
        // Reordering is allowed only among items that share no version, or else the text of a
        // version would be scrambled. With base-only and leg-1-only items in the group (bits 6), a
        // leg-2-only item joins since 0xe0 & 6 is 0, but an item in all versions closes the group
        // since 0x7e & 6 is not 0.
        if (patterns & compatible[p]) {
            // The item shares a version with a different pattern of the group.
            sortGroup(items, groupStart, index);
            groupStart = index;
            patterns = 0;
        }
        patterns |= std::uint64_t(1) << p;
        ++index;
    }
    // The last group may have no mark after it to close it.
    sortGroup(items, groupStart, items.size());
    return qv::ok;
}

// Gives merge details an order for the map. Items that agree in these three fields share one set
// of ranges.
struct DetailKey {
    std::int64_t action, source;
    bool conflict;
    bool operator<(const DetailKey& o) const {
        return std::tie(action, source, conflict) < std::tie(o.action, o.source, o.conflict);
    }
};

// Ranges of one paragraph's text, in the order first seen.
struct ParagraphRanges {
    std::vector<std::pair<MergeDetail, ByteRanges> > details;
    std::map<DetailKey, std::size_t> detailIndex;
    std::vector<std::pair<TextStyleTriple, ByteRanges> > triples;
    // Holds positions in triples rather than pointers, because the vector may move its entries as
    // it grows.
    std::unordered_map<TextStyleTriple, std::size_t, TripleHasher> tripleIndex;
};

// Appends the words to the paragraph's text and records which bytes of it carry which detail and
// which triple. It merges nothing itself.
qv::ECode preprocessItems(const std::vector<TextItemSPtr>& words, const Tables& tables, std::string& text,
                          ParagraphRanges& ranges) {
    for (const TextItemSPtr& word : words) {
        const MergedTextItemSPtr item = merged(word);
        const TextItemSPtr& representative = item->representativeItem();
        if (!isSegment(representative))
            continue;
        const TextSegmentSPtr segment = TextSegment::downcast(representative);
        // Ranges count from the start of the merged paragraph, so the length is read before the
        // word is added: after a three-byte word, a two-byte word covers [3,5).
        const std::size_t start = text.size();
        const std::size_t size = segment->end() - segment->start();
        // Unchanged text gets no detail range, and an empty segment would only add a detail
        // without bytes.
        if (item->detail().action() != EMergeAction::no() && size > 0) {
            const MergeDetail& detail = item->detail();
            const DetailKey key{detail.action().value(), detail.source().value(), detail.conflict()};
            // The size is the position a new entry will take; for a known key, emplace changes
            // nothing and returns the earlier position.
            const auto inserted = ranges.detailIndex.emplace(key, ranges.details.size());
            if (inserted.second)
                ranges.details.emplace_back(detail, ByteRanges());
            ranges.details[inserted.first->second].second.add(
                boost::icl::right_open_interval<std::size_t>(start, start + size));
        }
        std::string bytes;
        QV_TRY(segment->getText(bytes));
        for (const auto& entry : tables.emptyStyles) {
            QV_TRY(walkRuns(*item, entry.first, entry.second, tables,
                            [&](std::size_t offset, std::size_t runEnd, const TextStyleTriple& triple) -> qv::ECode {
                                const auto inserted = ranges.tripleIndex.emplace(triple, ranges.triples.size());
                                if (inserted.second)
                                    ranges.triples.emplace_back(triple, ByteRanges());
                                ranges.triples[inserted.first->second].second.add(
                                    boost::icl::right_open_interval<std::size_t>(start + offset, start + runEnd));
                                return qv::ok;
                            }));
        }
        text += bytes;
    }
    return qv::ok;
}

// Turns the recorded ranges into paragraph styles. It only looks up merged styles, so
// resolveTextStyleConflicts must have run over the final items first.
void mergeStyles(const ParagraphRanges& ranges, const Tables& tables, std::vector<TextParagraphStyleSPtr>& out) {
    std::vector<std::pair<TextStyleSPtr, ByteRanges> > styles;
    for (const auto& entry : ranges.details) {
        const TextStyleSPtr style = MergeDetailStylePartial::Builder()
                                        .set_descriptor(TextMerge::desc::mergeDetailStyle)
                                        .set_detail(entry.first)
                                        .finalize();
        styles.emplace_back(style, entry.second);
    }
    std::unordered_map<const TextStyle*, std::size_t> index;
    for (const auto& entry : ranges.triples) {
        const auto found = tables.triples.find(entry.first);
        // A triple may have no entry: an item kept as a conflict stops being merged at its first
        // failing run. A null merged style gives no range either.
        if (found == tables.triples.end() || !found->second)
            continue;
        // Equal merged styles are one object: their ranges join.
        const auto inserted = index.emplace(found->second.get(), styles.size());
        if (inserted.second)
            styles.emplace_back(found->second, ByteRanges());
        // If two triples over [0,3) and [3,5) merge to the same style object, this union yields
        // one range [0,5).
        styles[inserted.first->second].second += entry.second;
    }
    for (const auto& entry : styles) {
        for (const auto& interval : entry.second) {
            out.push_back(TextParagraphStylePartial::Builder()
                              .set_start(TextPosition(interval.lower()))
                              .set_end(TextPosition(interval.upper()))
                              .set_style(entry.first)
                              .finalize());
        }
    }
    // Detail styles were added first, and the stable sort keeps them ahead of merged styles that
    // compare equal.
    std::stable_sort(out.begin(), out.end(), TextParagraphStyle::compare);
}

// A mark gets a detail style even when it is unchanged, unlike text. Most triples come from the
// cache; for a mark kept as a conflict, the descriptors after the failing one may be merged here
// for the first time.
qv::ECode mergeMarkStyles(const MergeObjectsSubjectSPtr& subject, const MergedTextItemSPtr& mark, Tables& tables,
                          std::vector<TextStyleSPtr>& markStyles) {
    markStyles.push_back(MergeDetailStylePartial::Builder()
                             .set_descriptor(TextMerge::desc::mergeDetailStyle)
                             .set_detail(mark->detail())
                             .finalize());
    for (const auto& entry : tables.emptyStyles) {
        TextStyleTriple triple;
        bool any = false;
        QV_TRY(markTriple(*mark, entry.first, tables, triple, any));
        if (!any)
            continue;
        TextStyleSPtr mergedStyle;
        QV_TRY(mergeTriple(subject, triple, tables, mergedStyle));
        markStyles.push_back(mergedStyle);
    }
    return qv::ok;
}

} // namespace

qv::ECode TextMerge::pullTogether(const MergeObjectsSubjectSPtr& subject, const TextItemizedPassageSPtr& mergedPassage,
                                  TextPassageSPtr& passage) {
    // The passes below split and reorder this local list, so the list of the passage handed in
    // stays as it was.
    std::vector<TextItemSPtr> items = mergedPassage->items();
    Tables tables;
    QV_TRY(computeStyleMap(items, tables));
    QV_TRY(resolveParagraphMarkStyleConflicts(subject, tables, items));
    QV_TRY(resolveTextStyleConflicts(subject, tables, items));
    // Comes after both passes so that the items they split or flagged are reported too, and before
    // paragraphs are built from the same final list.
    QV_TRY(notifyConflicts(subject, items));

    TextPassage::Builder builder;
    std::vector<TextParagraphSPtr>& paragraphs = *builder.mutable_paragraphs();
    std::size_t first = 0;
    while (first < items.size()) {
        // The last word with a known language decides the paragraph's.
        i18n::UnderscoreLocale locale("EN");
        std::size_t markIndex = first;
        // Paragraphs are cut at the final marks. A mark split in two therefore yields an extra
        // paragraph with empty text, as the second mark directly follows the first.
        while (markIndex < items.size() && !isParagraphMark(merged(items[markIndex])->representativeItem())) {
            merged(items[markIndex])->representativeItem()->getLocale(locale);
            ++markIndex;
        }
        const std::vector<TextItemSPtr> words(items.begin() + static_cast<std::ptrdiff_t>(first),
                                              items.begin() + static_cast<std::ptrdiff_t>(markIndex));
        TextParagraphPartial::Builder paragraph;
        ParagraphRanges ranges;
        QV_TRY(preprocessItems(words, tables, *paragraph.mutable_text(), ranges));
        mergeStyles(ranges, tables, *paragraph.mutable_styles());
        // Words after the last mark form a paragraph without mark styles. A list that ends in a
        // mark adds no empty paragraph, and an empty list gives none.
        if (markIndex < items.size()) {
            std::vector<TextStyleSPtr> markStyles;
            QV_TRY(mergeMarkStyles(subject, merged(items[markIndex]), tables, markStyles));
            paragraph.set_markStyles(markStyles);
        }
        paragraph.set_locale(locale);
        paragraphs.push_back(paragraph.finalize());
        first = markIndex + 1;
    }
    if (mergedPassage->exist_descriptor())
        builder.set_descriptor(mergedPassage->descriptor());
    passage = builder.finalize();
    return qv::ok;
}

} // namespace orvek
