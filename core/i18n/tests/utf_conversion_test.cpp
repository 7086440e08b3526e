/*
 * Pins down the conversions between UTF-8, UTF-32 and UTF-16 with tables of inputs and exact
 * expected results. Encoding drops values that have no UTF-8 form, whereas decoding puts U+FFFD in
 * place of ill-formed input, so the two directions have separate tables. Many outputs start with
 * old content to show that a conversion replaces it. UTF-8 results are mostly compared through
 * hex, which makes a mismatch readable.
 */
#include "core/i18n/utf_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace utf_conversion_test {

typedef std::vector<std::uint32_t> CodePoints;

const std::uint32_t kFFFD = 0xFFFD;

std::string hex(const std::string& bytes) {
    std::string text;
    // Two digits, a space and the terminating null fill the four bytes exactly.
    char buffer[4];
    // The unsigned type matters: where char is signed, 0xC3 would widen to a negative int and
    // print as FFFFFFC3, cut to "FFF" by the buffer.
    for (unsigned char c : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02X ", c);
        text += buffer;
    }
    return text;
}

TEST(UtfConversionTest, EncodesEachCodePoint) {
    // The values sit on both sides of each change in length: 0x7F and 0x80, 0x7FF and 0x800,
    // 0xFFFF and 0x10000. 0xD7FF and 0xE000 enclose the surrogates. The null character needs the
    // counted constructor, since a string built from a literal would end at it.
    struct Row { std::uint32_t codePoint; std::string bytes; } rows[] = {
        {0x0, std::string(1, '\0')},
        {0x41, "\x41"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        // No UTF-8 form: nothing is written.
        {0xD800, ""},
        {0xDFFF, ""},
        {0x110000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.codePoint);
        // The leading "x" shows that the function appends, and that a value without a UTF-8 form
        // leaves the text as it was.
        std::string appended = "x";
        i18n::appendUTF32(row.codePoint, appended);
        EXPECT_EQ(hex("x" + row.bytes), hex(appended));

        std::string converted = "old text";
        EXPECT_EQ(qv::ok, i18n::convertFromUTF32(CodePoints{row.codePoint}, converted));
        EXPECT_EQ(hex(row.bytes), hex(converted));

        // A dropped value leaves no bytes to decode, so the way back is tested for the other rows.
        if (!row.bytes.empty()) {
            CodePoints decoded;
            EXPECT_EQ(qv::ok, i18n::convertToUTF32(row.bytes, decoded));
            EXPECT_EQ(CodePoints{row.codePoint}, decoded);
        }
    }
}

TEST(UtfConversionTest, SkipsValuesWithoutUtf8FormAmongOthers) {
    std::string text;
    // Five values go in and three come out: 0xD800 and 0x110000 vanish without a replacement
    // character.
    EXPECT_EQ(qv::ok, i18n::convertFromUTF32(CodePoints{0x41, 0xD800, 0xE9, 0x110000, 0x10000}, text));
    EXPECT_EQ(hex("A\xC3\xA9\xF0\x90\x80\x80"), hex(text));
}

TEST(UtfConversionTest, EmptyInputsGiveEmptyOutputs) {
    CodePoints codePoints = {1, 2, 3};
    EXPECT_EQ(qv::ok, i18n::convertToUTF32("", codePoints));
    EXPECT_TRUE(codePoints.empty());

    std::string text = "old";
    EXPECT_EQ(qv::ok, i18n::convertFromUTF32(CodePoints(), text));
    EXPECT_EQ("", text);

    text = "old";
    // A null pointer is accepted with a count of zero; with any other count the assertion would
    // fire in a debug build.
    EXPECT_EQ(qv::ok, i18n::convertFromUTF16(nullptr, 0, text));
    EXPECT_EQ("", text);
}

TEST(UtfConversionTest, WellFormedTextSurvivesARoundTrip) {
    // The null character is joined on separately because it would end the literal early; it checks
    // that sizes, not terminators, bound the conversion.
    const std::string text = "plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80 "
                             "\xF4\x8F\xBF\xBF" + std::string(1, '\0') + "end";
    CodePoints codePoints;
    ASSERT_EQ(qv::ok, i18n::convertToUTF32(text, codePoints));
    // Counted in code points, not bytes: 15 come before the four-byte U+1F600, which is therefore
    // at index 15.
    ASSERT_EQ(22u, codePoints.size());
    EXPECT_EQ(0x1F600u, codePoints[15]);
    std::string back;
    ASSERT_EQ(qv::ok, i18n::convertFromUTF32(codePoints, back));
    EXPECT_EQ(hex(text), hex(back));
}

TEST(UtfConversionTest, IllFormedUtf8BecomesReplacementCharacters) {
    // One U+FFFD stands for the longest start that could still have become well formed: E2 82
    // gives one, but E0 80 AF gives three, as 80 cannot follow E0. A byte that breaks a sequence
    // is read again, so E2 C3 A9 still yields 0xE9. Literals are split where a following letter
    // would be taken as part of the hex escape.
    struct Row { const char* name; std::string bytes; CodePoints codePoints; } rows[] = {
        {"stray continuation", "a\xBF" "b", {0x61, kFFFD, 0x62}},
        {"lone continuation", "\x80", {kFFFD}},
        {"C0 lead", "\xC0\xAF", {kFFFD, kFFFD}},
        {"C1 lead", "\xC1\xBF", {kFFFD, kFFFD}},
        {"F5 lead", "\xF5\x80\x80\x80", {kFFFD, kFFFD, kFFFD, kFFFD}},
        {"FF byte", "\xFF" "a", {kFFFD, 0x61}},
        {"overlong three bytes", "\xE0\x80\xAF", {kFFFD, kFFFD, kFFFD}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", {kFFFD, kFFFD, kFFFD, kFFFD}},
        {"encoded surrogate", "\xED\xA0\x80", {kFFFD, kFFFD, kFFFD}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {kFFFD, kFFFD, kFFFD, kFFFD}},
        {"two-byte lead at the end", "a\xC3", {0x61, kFFFD}},
        {"three-byte sequence cut off", "\xE2\x82", {kFFFD}},
        {"four-byte sequence cut off", "\xF0\x9F\x98", {kFFFD}},
        {"wrong continuation", "\xE2\x82" "a", {kFFFD, 0x61}},
        {"lead instead of continuation", "\xE2\xC3\xA9", {kFFFD, 0xE9}},
        {"ASCII after a broken lead", "\xC3" "A\xC3\xA9", {kFFFD, 0x41, 0xE9}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CodePoints codePoints;
        EXPECT_EQ(qv::ok, i18n::convertToUTF32(row.bytes, codePoints));
        EXPECT_EQ(row.codePoints, codePoints);
    }
}

TEST(UtfConversionTest, Utf16) {
    // A pair adds ten bits from each unit to 0x10000: D83D DE00 gives 0xF400 + 0x200 + 0x10000 =
    // 0x1F600. In D800 D800 DC00 just the first unit is unpaired; the second must remain free to
    // join the third.
    struct Row { const char* name; std::vector<std::uint16_t> units; std::string bytes; } rows[] = {
        {"ASCII", {0x41, 0x42}, "AB"},
        {"BMP", {0xE9, 0x20AC, 0xFFFF}, "\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBF"},
        {"pair", {0xD800, 0xDC00}, "\xF0\x90\x80\x80"},
        {"last pair", {0xDBFF, 0xDFFF}, "\xF4\x8F\xBF\xBF"},
        {"zero unit", {0x0}, std::string(1, '\0')},
        // Unpaired surrogates.
        {"lead at the end", {0x41, 0xD800}, "A\xEF\xBF\xBD"},
        {"lead before a non-trail", {0xD800, 0x41}, "\xEF\xBF\xBD" "A"},
        {"lead before a lead", {0xD800, 0xD800, 0xDC00}, "\xEF\xBF\xBD\xF0\x90\x80\x80"},
        {"lone trail", {0xDC00, 0x41}, "\xEF\xBF\xBD" "A"},
        {"trail before a pair", {0xDFFF, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The units sit in a buffer of exactly their size: a read past it
        // shows in the sanitizer build.
        std::string text = "old";
        EXPECT_EQ(qv::ok, i18n::convertFromUTF16(row.units.data(), row.units.size(), text));
        EXPECT_EQ(hex(row.bytes), hex(text));
    }
}

} // namespace utf_conversion_test
