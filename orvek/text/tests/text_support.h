/*
 * Supplies short helpers that build paragraphs, segments, styles and style ranges in one call, and
 * the fixture base that checks for leftover error reports. The helpers pass offsets on unchecked,
 * so broken ranges can be made on purpose; the styles are probes whose isEqual answer is chosen by
 * the test.
 */
#ifndef DOVETEL_ORVEK_TEXT_TESTS_TEXT_SUPPORT_H
#define DOVETEL_ORVEK_TEXT_TESTS_TEXT_SUPPORT_H

// Builders for the text tests.

#include "core/error/qverror.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/text/text_paragraph.h"
#include "orvek/text/text_paragraph_style.h"
#include "orvek/text/text_segment.h"
#include "orvek/text/text_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvek_test {

// A null locale and an empty style list leave their fields unset. An empty locale string does set
// the field, which the locale tests tell apart from null.
inline orvek::TextParagraphSPtr paragraph(const std::string& text, const char* locale = nullptr,
                                          const std::vector<orvek::TextParagraphStyleSPtr>& styles = {}) {
    orvek::TextParagraphPartial::Builder builder;
    builder.set_text(text);
    if (locale)
        builder.set_locale(i18n::UnderscoreLocale(locale));
    if (!styles.empty())
        builder.set_styles(styles);
    return builder.finalize();
}

inline orvek::TextSegmentSPtr segment(const orvek::TextParagraphSPtr& paragraph, std::size_t start, std::size_t end) {
    return orvek::TextSegmentPartial::Builder().set_paragraph(paragraph).set_start(start).set_end(end).finalize();
}

// A style of the descriptor's kind that answers isEqual with `same` and
// counts the calls.
class ProbeStyle : public orvek::TextStyle {
public:
    ProbeStyle(bool same, int* calls) : same_(same), calls_(calls) {}

    qv::ECode isEqual(const orvek::ObjectSPtr&, bool& equal) const override {
        ++*calls_;
        equal = same_;
        return qv::ok;
    }

private:
    bool same_;
    int* calls_;
};

inline orvek::TextStyleSPtr style(const orvek::DescriptorSPtr& descriptor, bool same = true, int* calls = nullptr) {
    // Gives styles without a counter a valid place to count into. A counter passed in must outlive
    // the style, which keeps the pointer.
    static int ignored = 0;
    orvek::ObjectPartial::Builder builder(new ProbeStyle(same, calls ? calls : &ignored));
    builder.set_descriptor(descriptor);
    return orvek::TextStylePartial::downcast(builder.finalize());
}

inline orvek::TextParagraphStyleSPtr range(std::size_t start, std::size_t end, const orvek::TextStyleSPtr& style) {
    return orvek::TextParagraphStylePartial::Builder()
        .set_start(orvek::TextPosition(start))
        .set_end(orvek::TextPosition(end))
        .set_style(style)
        .finalize();
}

// Fails the test when a report was left behind.
class TextTest : public ::testing::Test {
protected:
    // Collecting the report also keeps it from reaching the next test. A derived fixture with its
    // own TearDown has to call this one.
    void TearDown() override { EXPECT_FALSE(qv::handleError()) << "a report was left behind"; }
};

} // namespace orvek_test

#endif
