/*
 * Holds the text rendering to exact strings: small WordprocessingML parts are put together as
 * literals, run through a Convertor, and the resulting text is compared byte for byte. The helpers
 * build the markup of fields and text boxes, and render() makes a new Convertor for its one
 * conversion, so nothing carries over from one table row to the next. Expected marker lines are
 * built with PlainHandler::line itself, so their layout is pinned separately, in
 * MarkerLinesAre80Bytes. Other tests call the Convertor directly, for notes, relationships and the
 * error report of parts that do not parse.
 */
#include "docx-plain/convertor.h"
#include "docx-plain/plain_handler.h"
#include "docx-plain/tests/package_fixture.h"

#include "core/error/qverror.h"

#include <gtest/gtest.h>

namespace docx {
namespace rendering_test {

using namespace test;

// Registered while static objects are initialized, so that the environment is in place before the
// first test runs. GoogleTest takes ownership of the object; the variable exists only to have an
// initializer.
[[maybe_unused]] ::testing::Environment* const gSax = ::testing::AddGlobalTestEnvironment(new SaxEnvironment);

// PlainHandler::line gives the line without its end, so the newline is added here.
std::string marker(const std::string& text) { return PlainHandler::line(text) + "\n"; }

// A complex field is spread over five runs: begin, instruction, separate, result and end. The
// instruction goes in unescaped, which lets a row pass an entity reference such as PA&#x47;E.
std::string field(const std::string& instruction, const std::string& result) {
    // The instruction keeps its outer blanks through xml:space, so the row with " PAGE " tests
    // that they do not hide the field's name.
    return "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText xml:space=\"preserve\">" +
           instruction +
           "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>" + result +
           "</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r>";
}

// A text box drawn the way word processors write it: a drawing as the
// choice and the same box as a picture in the fallback.
std::string textBox(const std::string& text) {
    // The text inside wp:docPr is there to be dropped: the expected output of the text box row has
    // no "ignored" in it.
    return "<mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wp:inline "
           "xmlns:wp=\"urn:drawing\"><wp:docPr id=\"1\">ignored</wp:docPr><w:txbxContent>" +
           paragraph(text) +
           "</w:txbxContent></wp:inline></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent>" +
           paragraph(text) + "</w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent>";
}

// Relations matter only to parts with r:id references, so most callers leave them empty.
std::string render(const std::string& xml, const RelationMap& relations = RelationMap()) {
    Convertor convertor;
    std::string text;
    // EXPECT is needed here because the ASSERT macros return without a value and do not compile in
    // a function that returns a string. After a failure the text is still returned and compared.
    EXPECT_EQ(qv::ok, convertor.convertDocumentXml(xml, relations, text));
    return text;
}

// In mc:AlternateContent one child is rendered and its sibling suppressed, but an inner element of
// the same kind changes this for its own children. In the nested row the inner one gives both a
// and b, the outer Fallback with c is dropped, and d follows, which makes "abd". The text box row
// is the plain case: its paragraph is in both branches and is expected once.
TEST(RenderingTest, MainDocumentParts) {
    struct Row {
        const char* name;
        // Goes inside the body element that document() writes, which is why the last row can close
        // that body and open another around its stray text.
        std::string body;
        std::string expected;
    };
    // A PAGE field writes {PAGE} instead of its result, with or without blanks and switches, while
    // PAGEREF is a different word and shows its result 4. Paragraphs of one cell run together, so
    // b and c give "bc", and " | " parts the cells. Without xml:space a text loses its outer
    // blanks: " a " stays whole, " b " becomes "b", together " a b". A plain break writes nothing,
    // but a page break ends the line and adds a marker line. The comment mark stands at both ends
    // of the commented range.
    const Row rows[] = {
        {"two paragraphs", paragraph("Hello") + paragraph("World"), "Hello" + P + "\nWorld" + P + "\n"},
        {"deleted text is left out",
         "<w:p><w:ins><w:r><w:t>Hel</w:t></w:r></w:ins><w:del><w:r><w:delText>p</w:delText></w:r></w:del></w:p>",
         "Hel" + P + "\n"},
        {"moved text reads at its new place only",
         "<w:p><w:moveFrom><w:r><w:t>moved</w:t></w:r></w:moveFrom><w:r><w:t>stay</w:t></w:r></w:p>"
         "<w:p><w:moveTo><w:r><w:t>moved</w:t></w:r></w:moveTo></w:p>",
         "stay" + P + "\nmoved" + P + "\n"},
        {"old paragraph properties are left out",
         "<w:p><w:pPr><w:pPrChange><w:pPr><w:r><w:t>old</w:t></w:r></w:pPr></w:pPrChange></w:pPr><w:r><w:t>new</w:t></w:r></w:p>",
         "new" + P + "\n"},
        {"a table between marker lines",
         paragraph("x") + "<w:tbl><w:tr><w:tc>" + paragraph("a") + "</w:tc><w:tc>" + paragraph("b") +
             paragraph("c") + "</w:tc></w:tr><w:tr><w:tc>" + paragraph("d") + "</w:tc></w:tr></w:tbl>",
         "x" + P + "\n" + marker("table begin") + "a | bc\nd\n" + marker("table end")},
        {"a text box renders once between drawing markers",
         "<w:p><w:r><w:t>before</w:t></w:r><w:r>" + textBox("boxed") + "</w:r><w:r><w:t>after</w:t></w:r></w:p>",
         "before\n" + marker("drawing/text object begin") + "boxed" + P + "\n" +
             marker("drawing/text object end") + "after" + P + "\n"},
        {"an alternate-content element with one child suppresses nothing",
         "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"x\"><w:t>one</w:t></mc:Choice>"
         "</mc:AlternateContent><w:t>two</w:t></w:r></w:p>",
         "onetwo" + P + "\n"},
        {"nested alternate content renders all its children",
         "<w:p><mc:AlternateContent><mc:Choice Requires=\"x\"><mc:AlternateContent><mc:Choice "
         "Requires=\"y\"><w:r><w:t>a</w:t></w:r></mc:Choice><mc:Fallback><w:r><w:t>b</w:t></w:r></mc:Fallback>"
         "</mc:AlternateContent></mc:Choice><mc:Fallback><w:r><w:t>c</w:t></w:r></mc:Fallback>"
         "</mc:AlternateContent><w:r><w:t>d</w:t></w:r></w:p>",
         "abd" + P + "\n"},
        {"page-number fields",
         "<w:p>" + field("PAGE", "1") + "</w:p><w:p>" + field(" PAGE ", "2") + "</w:p><w:p>" +
             field("PAGE \\* MERGEFORMAT", "3") + "</w:p><w:p>" + field("PAGEREF _Toc1 \\h", "4") + "</w:p>",
         "{PAGE}" + P + "\n{PAGE}" + P + "\n{PAGE}" + P + "\n4" + P + "\n"},
        {"a page-number field inside another one ends with it",
         "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>" +
             field("PAGE", "inner") +
             "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>outer</w:t></w:r>"
             "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r><w:r><w:t>after</w:t></w:r></w:p>" +
             paragraph("next"),
         "{PAGE}{PAGE}after" + P + "\nnext" + P + "\n"},
        {"a simple field shows its result",
         "<w:p><w:fldSimple w:instr=\"PAGE\"><w:r><w:t>7</w:t></w:r></w:fldSimple></w:p>", "7" + P + "\n"},
        {"instruction text outside a field is hidden",
         "<w:p><w:r><w:instrText>PAGE</w:instrText><w:t>x</w:t></w:r></w:p>", "x" + P + "\n"},
        {"a text split at entity references is trimmed as a whole",
         "<w:p><w:r><w:t>Tom &amp; Jerry &lt;3 </w:t></w:r></w:p>", "Tom & Jerry <3" + P + "\n"},
        {"an instruction split at entity references",
         "<w:p>" + field(" PA&#x47;E ", "1") + "</w:p>", "{PAGE}" + P + "\n"},
        {"spaces are kept only where preserved",
         "<w:p><w:r><w:t xml:space=\"preserve\"> a </w:t><w:t> b </w:t></w:r></w:p>", " a b" + P + "\n"},
        {"breaks",
         "<w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t><w:br w:type=\"page\"/><w:t>c</w:t></w:r></w:p>",
         "ab\n" + marker("page break") + "c" + P + "\n"},
        {"marks of notes, comments and lists",
         "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/></w:numPr></w:pPr><w:commentRangeStart w:id=\"0\"/><w:r>"
         "<w:t>Item</w:t></w:r><w:commentRangeEnd w:id=\"0\"/><w:r><w:footnoteReference w:id=\"1\"/>"
         "<w:endnoteReference w:id=\"1\"/></w:r></w:p>",
         "\xE2\x80\xA2 \xE2\x92\x9EItem\xE2\x92\x9E\xE2\x92\xA1\xE2\x92\xA0" + P + "\n"},
        {"text of other vocabularies is not written",
         "<w:p><w:r><w:t>a</w:t></w:r><m:oMath xmlns:m=\"urn:math\"><m:t>x</m:t></m:oMath></w:p>",
         "a" + P + "\n"},
        {"nothing outside the body",
         "</w:body><w:background>x</w:background><w:body>" + paragraph("in"), "in" + P + "\n"},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, also for a failed expectation inside render().
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.expected, render(document(row.body)));
    }
}

// Elements are known by their namespace, not by the prefix: another prefix
// and the strict namespace render the same text.
TEST(RenderingTest, AnyPrefixAndTheStrictNamespace) {
    const std::string expected = "Hello" + P + "\n";
    EXPECT_EQ(expected, render(document("<x:p><x:r><x:t>Hello</x:t></x:r></x:p>", "x")));
    EXPECT_EQ(expected, render(document("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>", "w",
                                        "http://purl.oclc.org/ooxml/wordprocessingml/main")));
    // A foreign namespace is not an error: render() still expects qv::ok, and only the text stays
    // empty.
    EXPECT_EQ("", render(document("<w:p><w:r><w:t>Hello</w:t></w:r></w:p>", "w", "urn:not-word")));
}

TEST(RenderingTest, HyperlinksShowTheirTargets) {
    // The ids are plain map keys, so "link" works as well as rId7. The body also uses rId9, which
    // is left out of the map on purpose.
    RelationMap relations;
    relations["rId7"] = Relation{"http://x/hyperlink", "http://example.com/a", true};
    relations["link"] = Relation{"http://x/hyperlink", "https://example.org/", true};
    const std::string body =
        "<w:p><w:hyperlink r:id=\"rId7\"><w:r><w:t>a</w:t></w:r></w:hyperlink>"
        "<w:hyperlink r:id=\"link\"><w:r><w:t>b</w:t></w:r></w:hyperlink>"
        "<w:hyperlink r:id=\"rId9\"><w:r><w:t>c</w:t></w:r></w:hyperlink>"
        "<w:hyperlink w:anchor=\"here\"><w:r><w:t>d</w:t></w:r></w:hyperlink></w:p>";
    // A link with an r:id writes its target in angle brackets and a blank before its own text. The
    // unknown rId9 leaves the brackets empty, giving "<> c", and the link with only an anchor
    // writes no brackets at all, so d follows directly.
    EXPECT_EQ("<http://example.com/a> a<https://example.org/> b<> cd" + P + "\n", render(document(body), relations));
}

TEST(RenderingTest, HeadersAndFooters) {
    // A header has no body element: its paragraphs lie directly under w:hdr, and
    // convertDocumentXml has to render them all the same.
    const std::string header = std::string("<w:hdr xmlns:w=\"") + theWordNamespace + "\">" + paragraph("Head") +
                               "</w:hdr>";
    EXPECT_EQ("Head" + P + "\n", render(header));
}

TEST(RenderingTest, NotesAndComments) {
    // Notes -1 and 0 must not show up in the output. Note 0 has no w:type, so the type alone
    // cannot decide what is left out. Only note 1 contains a w:footnoteRef, yet notes 1 and 2 both
    // begin with one mark, so the mark does not depend on that element.
    const std::string notes = std::string("<w:footnotes xmlns:w=\"") + theWordNamespace +
                              "\"><w:footnote w:type=\"separator\" w:id=\"-1\">" + paragraph("sep") +
                              "</w:footnote><w:footnote w:id=\"0\">" + paragraph("cont") +
                              "</w:footnote><w:footnote w:id=\"1\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t>One"
                              "</w:t></w:r></w:p></w:footnote><w:footnote w:id=\"2\">" +
                              paragraph("Two") + "</w:footnote></w:footnotes>";
    const std::string endnotes = std::string("<w:endnotes xmlns:w=\"") + theWordNamespace +
                                 "\"><w:endnote w:id=\"1\">" + paragraph("End") + "</w:endnote></w:endnotes>";
    // Unlike footnote 0, comment 0 is rendered. Its author is not written.
    const std::string comments = std::string("<w:comments xmlns:w=\"") + theWordNamespace +
                                 "\"><w:comment w:id=\"0\" w:author=\"A\">" + paragraph("Remark") +
                                 "</w:comment></w:comments>";
    Convertor convertor;
    std::string text;
    ASSERT_EQ(qv::ok, convertor.convertUnderLineNotesXml(notes, RelationMap(), text));
    EXPECT_EQ("\n\xE2\x92\xA1One" + P + "\n\n\xE2\x92\xA1Two" + P + "\n", text);
    // The same string is passed to all three conversions; clearing it keeps each comparison to the
    // output of one call.
    text.clear();
    ASSERT_EQ(qv::ok, convertor.convertUnderLineNotesXml(endnotes, RelationMap(), text));
    // The literal is split because a hex escape takes in every hex digit that follows: the E of
    // "End" would otherwise become part of the escape.
    EXPECT_EQ("\n\xE2\x92\xA0" "End" + P + "\n", text);
    text.clear();
    ASSERT_EQ(qv::ok, convertor.convertUnderLineNotesXml(comments, RelationMap(), text));
    EXPECT_EQ("\n\xE2\x92\x9E Remark" + P + "\n", text);
}

TEST(RenderingTest, MarkerLinesAre80Bytes) {
    // The text gets two blanks on each side and the rest is filled with '='. Here 11 + 4 = 15
    // bytes leave 65, and the odd one goes to the right: 32 and 33.
    EXPECT_EQ(std::string(32, '=') + "  next header  " + std::string(33, '='), PlainHandler::line("next header"));
    EXPECT_EQ(std::string(33, '=') + "  table end  " + std::string(34, '='), PlainHandler::line("table end"));
    EXPECT_EQ(80u, PlainHandler::line("").size());
    // 76 + 4 is exactly 80, so no '=' is left. A longer text is not cut, and the line grows beyond
    // 80 bytes, as the next check shows with 84.
    EXPECT_EQ("  " + std::string(76, 'x') + "  ", PlainHandler::line(std::string(76, 'x')));
    EXPECT_EQ(84u, PlainHandler::line(std::string(80, 'x')).size());
}

TEST(RenderingTest, RelationshipsByIdWithTheirMode) {
    const std::string xml =
        "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId3\" Type=\"t/header\" Target=\"header1.xml\"/>"
        "<Relationship Id=\"R8a2\" Type=\"t/hyperlink\" Target=\"http://a/\" TargetMode=\"External\"/>"
        "<Relationship Type=\"t/none\" Target=\"no-id.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"t/footer\" Target=\"footer1.xml\"/>"
        "</Relationships>";
    Convertor convertor;
    RelationMap relations;
    ASSERT_EQ(qv::ok, convertor.loadRelationships(xml, relations));
    // Four elements give two entries: the one without an Id is skipped and the second rId3 takes
    // the place of the first. The count is asserted before the lookups, since operator[] would add
    // a missing id.
    ASSERT_EQ(2u, relations.size());
    EXPECT_EQ("t/footer", relations["rId3"].type) << "a later id replaces an earlier one";
    EXPECT_EQ("footer1.xml", relations["rId3"].target);
    EXPECT_FALSE(relations["rId3"].external);
    EXPECT_EQ("http://a/", relations["R8a2"].target);
    EXPECT_TRUE(relations["R8a2"].external);
}

TEST(RenderingTest, PartsThatDoNotParse) {
    struct Row {
        const char* name;
        std::string xml;
        qv::ECode code;
    };
    const Row rows[] = {
        {"not well formed", document(paragraph("a")).substr(0, 200), qv::unexpected},
        {"no XML at all", "PK\x03\x04", qv::unexpected},
        {"empty", "", qv::unexpected},
        {"mismatched end", "<w:document xmlns:w=\"urn:w\"><w:body></w:document>", qv::unexpected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Convertor convertor;
        std::string text = "kept";
        // Clears what earlier calls may have left, so that the report examined below belongs to
        // this conversion.
        qv::resetError();
        EXPECT_EQ(row.code, convertor.convertDocumentXml(row.xml, RelationMap(), text));
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(row.code, report->code());
        // The report has to name the entry point, so renaming convertDocumentXml means changing
        // this string too.
        EXPECT_NE(std::string::npos, report->locationStack().find("convertDocumentXml"));
        RelationMap relations;
        EXPECT_EQ(row.code, convertor.loadRelationships(row.xml, relations));
        // Drops the report of loadRelationships, of which only the code is compared, before the
        // next row starts.
        qv::ignoreError();
    }
}

// A part in UTF-16, which the packaging rules allow, renders like its UTF-8 form.
TEST(RenderingTest, Utf16Part) {
    // Swaps the XML declaration for one that names UTF-16. Only the length of the literal is used,
    // so it must match the declaration document() writes byte for byte.
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>" +
                             document(paragraph("caf\xC3\xA9")).substr(std::string(
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n").size());
    std::string utf16 = "\xFF\xFE";
    // Converts just what this text holds, ASCII and one accented letter. The two bytes C3 A9 stand
    // for U+00E9, so the lead byte is skipped and A9 becomes the unit E9; 'c' simply becomes 63
    // 00. Other non-ASCII letters would need real decoding. The loop variable is unsigned because
    // a signed char would never equal 0xC3.
    for (unsigned char c : utf8) {
        if (c == 0xC3)
            continue;
        const unsigned unit = c == 0xA9 ? 0xE9 : c;
        // Low byte first, to agree with the byte order mark FF FE.
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    EXPECT_EQ("caf\xC3\xA9" + P + "\n", render(utf16));
}

} // namespace
} // namespace docx
