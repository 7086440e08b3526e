/*
 * Reads a segment's text out of its paragraph on demand. Copying and comparing both go through
 * bytes(), which checks the range, while locale and style questions are passed on to the
 * paragraph.
 */
#include "orvek/text/text_segment.h"

#include "core/error/qverror.h"
#include "core/i18n/locale_name.h"
#include "orvek/text/text_paragraph.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstring>

namespace orvek {

namespace {

// Adds nothing to a segment but a constructor that make_shared can reach.
struct MadeSegment : TextSegment {
    MadeSegment(const TextParagraphSPtr& paragraph, std::size_t start, std::size_t end)
        : TextSegment(paragraph, start, end) {}
};

} // namespace

TextSegmentSPtr TextSegment::make(const TextParagraphSPtr& paragraph, std::size_t start, std::size_t end) {
    return boost::make_shared<MadeSegment>(paragraph, start, end);
}

qv::ECode TextSegment::bytes(const char*& data, std::size_t& size) const {
    if (!paragraph())
        return QV_FAIL(qv::null, "the text segment has no paragraph");
    const std::string& text = paragraph()->text();
    // Checked at each read because construction accepts any offsets. For the text "abc", 1 to 3
    // gives two bytes, 3 to 3 gives none, and 1 to 4 or 2 to 1 fails.
    if (end() > text.size() || start() > end())
        return QV_FAIL(qv::unexpected, nullptr);
    data = text.data() + start();
    size = end() - start();
    return qv::ok;
}

qv::ECode TextSegment::getText(std::string& text) const {
    const char* data = nullptr;
    std::size_t size = 0;
    QV_TRY(bytes(data, size));
    text.assign(data, size);
    return qv::ok;
}

qv::ECode TextSegment::isEqual(const TextItemSPtr& other, bool& equal) const {
    if (!other)
        return QV_FAIL(qv::null, nullptr);
    // The equal type identifiers are what permits the static_cast below.
    if (runtimeInprocId() != other->runtimeInprocId()) {
        equal = false;
        return qv::ok;
    }
    const char* mine = nullptr;
    std::size_t mineSize = 0;
    QV_TRY(bytes(mine, mineSize));
    const char* theirs = nullptr;
    std::size_t theirsSize = 0;
    QV_TRY(static_cast<const TextSegment&>(*other).bytes(theirs, theirsSize));
    // The sizes must match before memcmp may read that many bytes; two empty segments are equal
    // without a read.
    equal = mineSize == theirsSize && (mineSize == 0 || std::memcmp(mine, theirs, mineSize) == 0);
    return qv::ok;
}

std::string TextSegment::stringValue() const {
    std::string text;
    if (qv::isError(getText(text))) {
        qv::ignoreError();
        return "<error>";
    }
    std::replace(text.begin(), text.end(), ' ', '_');
    return "TextSegment: " + text;
}

bool TextSegment::getLocale(i18n::UnderscoreLocale& locale) const {
    if (!paragraph() || !paragraph()->valid_locale())
        return false;
    locale = paragraph()->locale();
    return true;
}

qv::ECode TextSegment::positionStyle(std::size_t offset, const DescriptorSPtr& descriptor,
                                     TextParagraphStyleSPtr& style) const {
    // Cleared first, so that a style from an earlier call is not taken for this answer.
    style.reset();
    if (!paragraph())
        return qv::ok;
    // The paragraph counts from its own start: offset 2 in a segment starting at 5 asks for byte
    // 7.
    QV_TRY(paragraph()->positionStyle(start() + offset, descriptor, style));
    return qv::ok;
}

} // namespace orvek
