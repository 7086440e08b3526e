/*
 * Checks the typed wrappers around XML prefixes, names and URIs, and the 64-bit checksum. The
 * wrappers are built both from plain text and from the library's own strings and structures, and
 * must compare, hash and order alike whichever way they were made. The checksum is held to fixed
 * values, from zero and from another starting value, and must not depend on how the bytes are
 * split between calls.
 */
#include "core/xml/crc64.h"
#include "core/xml/primitive/attribute_id.h"
#include "core/xml/primitive/element_id.h"
#include "core/xml/primitive/namespace.h"
#include "core/xml/primitive/namespaced_attribute.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

#include <unordered_set>

namespace names_test {

using namespace xml;

TEST(TypedNames, NilPrefixIsNullForTheLibraryButNilUriIsEmpty) {
    // Without a node to attach to, the declarations belong to the test, which frees them at the
    // end. A null prefix makes this one a default namespace.
    xmlNs* defaultNs = xmlNewNs(nullptr, BAD_CAST "urn:a", nullptr);
    xmlNs* prefixed = xmlNewNs(nullptr, BAD_CAST "urn:a", BAD_CAST "w");

    // The wrapper takes the prefix of a declaration and not its URI, so a default namespace gives
    // nil just as a null declaration does.
    EXPECT_TRUE(NamespaceName(defaultNs).isNil());
    EXPECT_EQ(nullptr, static_cast<const xmlChar*>(NamespaceName(defaultNs)));
    EXPECT_TRUE(NamespaceName(static_cast<const xmlNs*>(nullptr)).isNil());
    EXPECT_STREQ("w", reinterpret_cast<const char*>(static_cast<const xmlChar*>(NamespaceName(prefixed))));
    EXPECT_EQ(nullptr, static_cast<const xmlChar*>(NamespaceName::nil));
    EXPECT_TRUE(NamespaceName(static_cast<const xmlChar*>(nullptr)).isNil());

    const xmlChar* nilHref = NamespaceHref::nil;
    ASSERT_NE(nullptr, nilHref);
    EXPECT_STREQ("", reinterpret_cast<const char*>(nilHref));
    EXPECT_EQ("http://www.w3.org/XML/1998/namespace", NamespaceHref::xml.text());
    // The text is checked against the library's own constant as well, since the two must agree for
    // lookups of the built-in prefix.
    EXPECT_STREQ(reinterpret_cast<const char*>(XML_XML_NAMESPACE), NamespaceHref::xml.text().c_str());
    EXPECT_EQ("xml", NamespaceName::xml.text());
    EXPECT_EQ("space", AttributeName::space.text());

    xmlFreeNs(defaultNs);
    xmlFreeNs(prefixed);
}

TEST(TypedNames, PairsAreEqualHowEverTheyWereMade) {
    const ElementId typed(NamespaceName("w"), ElementName("p"));
    const ElementId fromLibrary(BAD_CAST "w", BAD_CAST "p");
    EXPECT_EQ(typed, fromLibrary);
    // Equal pairs need equal hashes, or the lookup in the set below could miss a key made the
    // other way.
    EXPECT_EQ(std::hash<ElementId>()(typed), std::hash<ElementId>()(fromLibrary));
    EXPECT_NE(ElementId(NamespaceName::nil, ElementName("p")), typed);
    EXPECT_EQ(ElementId(NamespaceName::nil, ElementName("p")), ElementId(nullptr, BAD_CAST "p"));

    // The two keys differ in the prefix alone, so both are kept.
    std::unordered_set<ElementId> keys{typed, ElementId(NamespaceName::nil, ElementName("p"))};
    EXPECT_EQ(2u, keys.size());
    EXPECT_EQ(1u, keys.count(fromLibrary));

    EXPECT_EQ(NamespacedAttribute(BAD_CAST "r", BAD_CAST "id"),
              NamespacedAttribute(NamespaceName("r"), AttributeName("id")));
    EXPECT_EQ(AttributeId(nullptr, BAD_CAST "val"), AttributeId(NamespaceName::nil, AttributeName("val")));
}

TEST(TypedNames, OrderIsByFirstPartThenSecondBytewise) {
    // In each row the first pair sorts before the second. A name that begins another comes first,
    // as b before ba. In the last row z is 0x7A and the other name starts with 0xC3, which as a
    // signed char would be -61 and wrongly sort first.
    struct Row {
        const char* prefixA;
        const char* nameA;
        const char* prefixB;
        const char* nameB;
    } rows[] = {
        {"a", "z", "b", "a"},
        {"w", "b", "w", "ba"},
        {"", "z", "a", "a"},      // nil first
        {"w", "B", "w", "b"},     // upper case before lower case
        {"w", "z", "w", "\xc3\xa9"}, // bytes compare unsigned
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.prefixA) + ":" + row.nameA + " < " + row.prefixB + ":" + row.nameB);
        const ElementId a(NamespaceName(row.prefixA), ElementName(row.nameA));
        const ElementId b(NamespaceName(row.prefixB), ElementName(row.nameB));
        EXPECT_TRUE(a < b);
        // The reverse must be false too, which a comparison answering true both ways would fail.
        EXPECT_FALSE(b < a);
        EXPECT_TRUE(NamespacedAttribute(NamespaceName(row.prefixA), AttributeName(row.nameA)) <
                    NamespacedAttribute(NamespaceName(row.prefixB), AttributeName(row.nameB)));
    }
    // The prefixes are equal, so the URI decides.
    EXPECT_TRUE(Namespace(NamespaceName("a"), NamespaceHref("urn:z")) <
                Namespace(NamespaceName("a"), NamespaceHref("urn:zz")));
}

// Checksums are stored and compared across runs: these values must never change.
TEST(Crc64, KeepsTheEcma182Values) {
    struct Row {
        // May hold zero bytes, for which a row states the length: "null_blob" has nine characters,
        // and a length of 10 takes in the terminating zero.
        std::string bytes;
        std::uint64_t initial;
        std::uint64_t expected;
    };
    std::string allBytes;
    for (int byte = 0; byte < 256; ++byte)
        allBytes += static_cast<char>(byte);
    const Row rows[] = {
        {"", 0, 0},
        {"a", 0, 0x548F120162451C62ull},
        {"123456789", 0, 0x6C40DF5F0B497347ull},
        {std::string("null_blob", 10), 0, 0x99A8D79702089644ull},
        {std::string("\x01\0\0\0\0\0\0\0", 8), 0, 0x6E4D3E593561EE88ull},
        {allBytes, 0, 0x62B0DA1C1B130A91ull},
        {"123456789", 0x0123456789ABCDEFull, 0x10C6E5ACB9AE5744ull},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes.size());
        math::Crc64 whole(row.initial);
        whole.process_bytes(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(row.expected, whole.checksum());
        // In two pieces and byte by byte: the register carries over.
        math::Crc64 pieces(row.initial);
        // Nine bytes are split into a block of 4 and 5 single bytes; for one byte the block is
        // empty.
        const std::size_t half = row.bytes.size() / 2;
        pieces.process_bytes(row.bytes.data(), half);
        for (std::size_t i = half; i < row.bytes.size(); ++i)
            pieces.process_byte(static_cast<unsigned char>(row.bytes[i]));
        EXPECT_EQ(row.expected, pieces.checksum());
    }
}

} // namespace names_test
