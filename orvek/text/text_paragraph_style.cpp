/*
 * Turns overlapping range styles into consecutive pieces with a constant set of styles. The bounds
 * of the ranges become sorted cuts, and a sweep over them keeps the set of open ranges from which
 * each Subdivision copies its styles; find then picks one style from such a piece by descriptor.
 */
#include "orvek/text/text_paragraph_style.h"

#include "orvek/text/text_style.h"

#include <algorithm>
#include <set>

namespace orvek {

TextStyleSPtr TextParagraphStyle::Subdivision::find(const DescriptorSPtr& descriptor) const {
    for (const TextStyleSPtr& style : styles) {
        // Entries can be null, because subdivide passes on a range's style without testing it.
        if (style && style->descriptor() == descriptor)
            return style;
    }
    return TextStyleSPtr();
}

bool TextParagraphStyle::compare(const TextParagraphStyleSPtr& a, const TextParagraphStyleSPtr& b) {
    // Both pointers must be non-null. Equal starts compare false both ways, so this gives no order
    // between them.
    return a->start() < b->start();
}

namespace {

struct Boundary {
    std::size_t position;
    std::size_t index;

    // Orders by position, then by list index, so ties come out the same way each time.
    bool operator<(const Boundary& other) const {
        return position != other.position ? position < other.position : index < other.index;
    }
};

} // namespace

// A sweep over the sorted starts and ends: the range styles open at their
// start and close at their end, and each subdivision lists the open ones in
// list order.
qv::ECode TextParagraphStyle::subdivide(const std::vector<TextParagraphStyleSPtr>& styles,
                                        std::vector<Subdivision>& out) {
    std::vector<std::size_t> cuts;
    std::vector<Boundary> opens;
    std::vector<Boundary> closes;
    cuts.reserve(2 * styles.size());
    for (std::size_t i = 0; i < styles.size(); ++i) {
        if (!styles[i])
            continue;
        const std::size_t start = styles[i]->start().value();
        const std::size_t end = styles[i]->end().value();
        cuts.push_back(start);
        cuts.push_back(end);
        // A range that is empty (or reversed) cuts but covers nothing.
        if (start < end) {
            opens.push_back(Boundary{start, i});
            closes.push_back(Boundary{end, i});
        }
    }
    if (cuts.empty())
        return qv::ok;

    // Must run before the sort: only now do the even slots hold starts and the odd ones ends.
    std::size_t smallestStart = cuts.front();
    for (std::size_t i = 0; i < cuts.size(); i += 2)
        smallestStart = std::min(smallestStart, cuts[i]);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // A reversed range can put its end below every start. A lone range from 8 to 3 leaves the cuts
    // 3 and 8, and the 3 is dropped here.
    cuts.erase(cuts.begin(), std::lower_bound(cuts.begin(), cuts.end(), smallestStart));
    std::sort(opens.begin(), opens.end());
    std::sort(closes.begin(), closes.end());

    // Holds list indexes, so iterating it yields list order whatever order the ranges opened in.
    std::set<std::size_t> open;
    std::size_t nextOpen = 0;
    std::size_t nextClose = 0;
    // Ranges [0, 10) and [5, 15) cut at 0, 5, 10 and 15: the first covers [0, 5), both cover [5,
    // 10) and the second covers [10, 15). The last cut only ends a piece.
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
        const std::size_t position = cuts[c];
        // Ends are exclusive, so a range ending at this cut must leave before the piece is
        // recorded. It was opened at an earlier cut, since only ranges with start < end are
        // tracked.
        for (; nextClose < closes.size() && closes[nextClose].position <= position; ++nextClose)
            open.erase(closes[nextClose].index);
        for (; nextOpen < opens.size() && opens[nextOpen].position <= position; ++nextOpen)
            open.insert(opens[nextOpen].index);

        Subdivision subdivision;
        subdivision.start = TextPosition(position);
        subdivision.end = TextPosition(cuts[c + 1]);
        subdivision.styles.reserve(open.size());
        for (const std::size_t index : open)
            subdivision.styles.push_back(styles[index]->style());
        out.push_back(std::move(subdivision));
    }
    return qv::ok;
}

} // namespace orvek
