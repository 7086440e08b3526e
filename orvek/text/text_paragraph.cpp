/*
 * Looks up styles in a paragraph and cuts its text into segments. Single lookups walk the style
 * list, while TextParagraphStyleIndex does that work once for one descriptor and then answers by
 * binary search. Itemizing borrows a cached ICU iterator, attaches the paragraph's bytes to it for
 * the length of the call and turns each pair of neighbouring boundaries into a segment that shares
 * the paragraph, which must therefore already be owned by a shared pointer.
 */
#include "orvek/text/text_paragraph.h"

#include "core/error/qverror.h"
#include "orvek/text/break_iterator_cache.h"
#include "orvek/text/grammar_part.h"
#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_segment.h"
#include "orvek/text/text_style.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>

namespace orvek {

qv::ECode TextParagraph::positionStyle(std::size_t position, const DescriptorSPtr& descriptor,
                                       TextParagraphStyleSPtr& style) const {
    style.reset();
    const TextPosition at(position);
    for (const TextParagraphStyleSPtr& range : styles()) {
        // The end is exclusive: of two ranges [0, 5) and [5, 9), position 5 belongs to the second.
        // An empty or reversed range never matches.
        if (range && range->start() <= at && at < range->end() && range->style() &&
            range->style()->descriptor() == descriptor) {
            style = range;
            break;
        }
    }
    return qv::ok;
}

qv::ECode TextParagraph::markStyle(const DescriptorSPtr& descriptor, TextStyleSPtr& style) const {
    style.reset();
    if (!exist_markStyles())
        return qv::ok;
    for (const TextStyleSPtr& candidate : markStyles()) {
        if (candidate && candidate->descriptor() == descriptor) {
            style = candidate;
            break;
        }
    }
    return qv::ok;
}

// Cuts the text at the bounds of all matching ranges and settles one answer for each piece. Ranges
// [0, 10) and then [5, 15) give the bounds 0, 5, 10, 15 and three pieces: the first range takes
// pieces 0 and 1, the second finds piece 1 taken and gets only piece 2.
TextParagraphStyleIndex::TextParagraphStyleIndex(const TextParagraph& paragraph, const DescriptorSPtr& descriptor) {
    std::vector<const TextParagraphStyleSPtr*> ranges; // of the descriptor, in list order
    for (const TextParagraphStyleSPtr& range : paragraph.styles()) {
        if (!range || !range->style() || range->style()->descriptor() != descriptor)
            continue;
        // Recorded before the test for emptiness, because nextStart reports empty ranges too
        // although they cover no position.
        starts_.push_back(range->start().value());
        if (range->start() < range->end()) {
            ranges.push_back(&range);
            bounds_.push_back(range->start().value());
            bounds_.push_back(range->end().value());
        }
    }
    std::sort(starts_.begin(), starts_.end());
    std::sort(bounds_.begin(), bounds_.end());
    bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());
    if (bounds_.empty())
        return;
    // Every range kept has start < end, so there are at least two distinct bounds and at least one
    // piece.
    const std::size_t pieces = bounds_.size() - 1;
    answers_.resize(pieces);
    // Each range in list order takes the pieces it covers that no earlier
    // range took; next[i] is the first piece from i on not taken yet.
    std::vector<std::size_t> next(pieces + 1);
    // Each piece starts out free, pointing to itself. The extra last slot is never taken, so a
    // search that runs past the last piece still ends there.
    std::iota(next.begin(), next.end(), 0);
    // Follows the links to the first free piece, then points every slot on the way straight at it.
    // Without this shortening, heavily overlapping ranges would walk the same taken pieces again
    // and again.
    const auto firstFree = [&next](std::size_t i) {
        std::size_t root = i;
        while (next[root] != root)
            root = next[root];
        while (next[i] != root) {
            const std::size_t up = next[i];
            next[i] = root;
            i = up;
        }
        return root;
    };
    const auto indexOf = [this](std::size_t bound) {
        return static_cast<std::size_t>(std::lower_bound(bounds_.begin(), bounds_.end(), bound) - bounds_.begin());
    };
    for (const TextParagraphStyleSPtr* range : ranges) {
        const std::size_t end = indexOf((*range)->end().value());
        // Jumps from free piece to free piece, so each piece is assigned once and an earlier range
        // in the list is never overwritten.
        for (std::size_t i = firstFree(indexOf((*range)->start().value())); i < end; i = firstFree(i + 1)) {
            // Copies the shared pointer, so the answers do not depend on the paragraph's list
            // staying alive.
            answers_[i] = *range;
            next[i] = i + 1;
        }
    }
}

TextParagraphStyleSPtr TextParagraphStyleIndex::positionStyle(std::size_t position) const {
    // Finds the first bound beyond the position; the piece before it holds the answer. With bounds
    // 0, 5, 10, 15, position 7 finds 10 at index 2 and so reads piece 1.
    const auto above = std::upper_bound(bounds_.begin(), bounds_.end(), position);
    // The position lies before the first bound, or at or after the last one; with no bounds at all
    // both iterators are equal and this also holds.
    if (above == bounds_.begin() || above == bounds_.end())
        return TextParagraphStyleSPtr();
    return answers_[static_cast<std::size_t>(above - bounds_.begin()) - 1];
}

bool TextParagraphStyleIndex::nextStart(std::size_t position, std::size_t& start) const {
    // Strictly above, so a caller that passes the start it was last given moves forward even when
    // several ranges share it.
    const auto above = std::upper_bound(starts_.begin(), starts_.end(), position);
    if (above == starts_.end())
        return false;
    start = *above;
    return true;
}

namespace {

// The iterator reads the paragraph's bytes in place through a UTF-8 UText,
// so its boundaries are byte offsets into the text as it stands. The guard
// closes the UText and points the cached iterator at an empty text again.
class IteratorText {
public:
    IteratorText(icu::BreakIterator& iterator, const std::string& text, UErrorCode& status) : iterator_(iterator) {
        utext_openUTF8(&text_, text.data(), static_cast<std::int64_t>(text.size()), &status);
        if (U_SUCCESS(status))
            iterator_.setText(&text_, status);
    }
    // The iterator outlives this object, and without the reset it would keep referring to the
    // bytes of a paragraph that may be gone by its next use.
    ~IteratorText() {
        // A fresh status, since ICU calls do nothing when given one that already holds a failure.
        UErrorCode status = U_ZERO_ERROR;
        UText empty = UTEXT_INITIALIZER;
        utext_openUTF8(&empty, "", 0, &status);
        iterator_.setText(&empty, status);
        utext_close(&empty);
        utext_close(&text_);
    }
    IteratorText(const IteratorText&) = delete;
    IteratorText& operator=(const IteratorText&) = delete;

private:
    icu::BreakIterator& iterator_;
    UText text_ = UTEXT_INITIALIZER;
};

} // namespace

qv::ECode TextParagraph::itemize(const EGrammarPart& part, std::vector<TextItemSPtr>& items) const {
    icu::BreakIterator* iterator = nullptr;
    QV_TRY(BreakIteratorCache::acquire(locale(), part, iterator));

    const std::string& bytes = text();
    // ICU boundaries are 32-bit.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return QV_FAIL(qv::pointless, "paragraph too long to itemize");

    UErrorCode status = U_ZERO_ERROR;
    // Declared before the checks below so that every return from here on detaches the text again.
    IteratorText attached(*iterator, bytes, status);
    if (U_FAILURE(status)) {
        const std::string message =
            qv::withDetails("can't set break iterator text", {{"status", std::to_string(status)}});
        return QV_FAIL(qv::unexpected, message.c_str());
    }

    // Items point to this paragraph, which is immutable once built.
    const TextParagraphSPtr self = boost::const_pointer_cast<TextParagraph>(shared_from_this());
    // The caller's vector may already hold items, for example of earlier paragraphs; a failure
    // must remove only those added here.
    const std::size_t itemsBefore = items.size();
    std::int32_t start = iterator->first();
    bool consistent = start == 0;
    // Boundaries 0, 2, 3 and 5 over five bytes give the segments [0, 2), [2, 3) and [3, 5). An
    // empty text yields no further boundary, so it succeeds without items.
    for (std::int32_t end = iterator->next(); consistent && end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        // Boundaries must rise inside the text; anything else would shift
        // every later offset.
        if (end <= start || static_cast<std::size_t>(end) > bytes.size()) {
            consistent = false;
            break;
        }
        items.push_back(TextSegment::make(self, static_cast<std::size_t>(start), static_cast<std::size_t>(end)));
    }
    // After the loop start is the last boundary accepted; if it falls short of the text's size,
    // the tail would be missing from the items.
    if (!consistent || static_cast<std::size_t>(start) != bytes.size()) {
        items.resize(itemsBefore);
        return QV_FAIL(qv::pointless, "break iterator boundaries do not match the text");
    }
    return qv::ok;
}

} // namespace orvek
