#include "core/xml/markup_check.h"

#include <gtest/gtest.h>

#include <string>

namespace markup_check_test {

using xml::MarkupCheck;
using xml::MarkupLimits;

// The bytes of the text in UTF-16, little- or big-endian.
std::string utf16(const std::u16string& text, bool littleEndian) {
    std::string bytes;
    for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// Texts in UTF-8 are used as they are; texts in UTF-16 are decoded, by
// their byte order mark or their first characters; every other encoding,
// declared or shown by the first bytes, is refused, and so is UTF-16 that
// is not well-formed or that a text in UTF-8 only declares.
TEST(MarkupCheckTest, TextsAreBroughtToUtf8OrRefused) {
    const std::u16string declared = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a b=\"\u00e9\"/>";
    const std::string declaredUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a b=\"\xC3\xA9\"/>";
    const std::string other = "the text is in an encoding other than UTF-8 and UTF-16";
    struct Row {
        const char* name;
        std::string text;
        std::string utf8;    // when accepted
        std::string refusal; // empty when accepted
    } rows[] = {
        {"plain UTF-8", "<a>\xC3\xA9</a>", "<a>\xC3\xA9</a>", ""},
        {"UTF-8 with a mark", "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><a/>",
         "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><a/>", ""},
        {"little-endian with a mark", "\xFF\xFE" + utf16(declared, true), declaredUtf8, ""},
        {"big-endian with a mark", "\xFE\xFF" + utf16(declared, false), declaredUtf8, ""},
        {"little-endian without a mark", utf16(declared, true), declaredUtf8, ""},
        {"big-endian without a mark", utf16(declared, false), declaredUtf8, ""},
        {"UTF-16 declaring UTF-8", utf16(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", true),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", ""},
        {"EBCDIC declared", "<?xml version=\"1.0\" encoding=\"IBM037\"?><a/>", "",
         "the text declares an encoding other than UTF-8 and UTF-16: encoding = IBM037"},
        {"Latin-1 declared after a mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding = 'ISO-8859-1' ?><a/>", "",
         "the text declares an encoding other than UTF-8 and UTF-16: encoding = ISO-8859-1"},
        {"UTF-16 declared in UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><a/>", "",
         "the text declares the encoding UTF-16 but is in UTF-8"},
        {"EBCDIC by its first bytes", "\x4C\x6F\xA7\x94\x93\x40", "", other},
        {"UCS-4", std::string("\x3C\0\0\0\x3F\0\0\0", 8), "", other},
        {"lone lead surrogate", "\xFF\xFE" + utf16(u"<a>\xD800</a>", true), "", "the text is no well-formed UTF-16"},
        {"lone trail surrogate", "\xFE\xFF" + utf16(u"<a>\xDC00</a>", false), "",
         "the text is no well-formed UTF-16"},
        {"odd byte", "\xFF\xFE" + utf16(u"<a/>", true) + "x", "", "the text is no well-formed UTF-16"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string converted;
        const std::string* utf8 = nullptr;
        EXPECT_EQ(row.refusal, MarkupCheck::toUtf8(row.text, converted, utf8));
        ASSERT_TRUE(utf8);
        if (row.refusal.empty()) {
            EXPECT_EQ(row.utf8, *utf8);
        }
    }

    // A surrogate pair is one character.
    std::string converted;
    const std::string* utf8 = nullptr;
    EXPECT_EQ("", MarkupCheck::toUtf8("\xFF\xFE" + utf16(u"<a>\U0001F600</a>", true), converted, utf8));
    EXPECT_EQ("<a>\xF0\x9F\x98\x80</a>", *utf8);
}

// Each limit holds at its value and refuses one more; markup in comments,
// CDATA sections, processing instructions, declarations and quoted values
// counts for nothing, and only attribute values are held to the value
// limit, text being read in pieces.
TEST(MarkupCheckTest, MarkupIsCountedAgainstEachLimit) {
    const MarkupLimits limits{4, 2, 5};
    const std::string elements = "the text has more elements than the element limit: limit = 4";
    const std::string attributes = "an element has more attributes than the attribute limit: limit = 2";
    const std::string value = "an attribute value is longer than the value limit: limit = 5";
    struct Row {
        std::string text;
        std::string refusal;
        std::size_t elements; // when accepted
    } rows[] = {
        {"<a><b/><c/><d/></a>", "", 4},
        {"<a><b/><c/><d/><e/></a>", elements, 0},
        {"<?xml version='1.0'?><!-- <x><x> --><a><![CDATA[<x/>]]><?pi <x/>?><b/></a>", "", 2},
        {"<a x='1' y=\"2\"/>", "", 1},
        {"<a x='=' y=\"a=b\"/>", "", 1},
        {"<a x='1' y='2' z='3'/>", attributes, 0},
        {"<a xmlns='u' x='1' y='2'/>", attributes, 0},
        {"<a x='12345'>12345</a>", "", 1},
        {"<a x='123456'/>", value, 0},
        {"<a x=\"123456", value, 0},
        {"<a>123456</a>", "", 1},
        {"<a><![CDATA[123456]]></a>", "", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::size_t counted = 99;
        EXPECT_EQ(row.refusal, MarkupCheck::overLimit(row.text, limits, counted));
        if (row.refusal.empty()) {
            EXPECT_EQ(row.elements, counted);
        }
    }
}

} // namespace markup_check_test
