// The comment and comment author parts: read into records and written back
// keeping texts, numbers and the children the records do not hold, and the
// forms they refuse.

#include "pptx/part/comment_authors_part.h"
#include "pptx/part/comment_part.h"

#include "core/xml/xml_doc.h"
#include "core/xml/xml_element.h"
#include "open_xml/part/tests/part_test_support.h"

#include <libxml/tree.h>

namespace comment_parts_test {

// Checks that comments and comment authors survive the way from XML to records and back, and that
// malformed parts are refused with a definite error code. The round trips parse a literal part,
// build a new part from the records, look for exact markup in its text and parse it once more. The
// tables of bad parts run through the same parser and expect the record list to stay empty. The
// error state is reset after each refused part so that one case does not carry into the next.
const std::string theCommentPresentationNs = "http://schemas.openxmlformats.org/presentationml/2006/main";

// The element receives the document along with its root node, because the local pointer ends here
// and commentText later asks the element for its doc().
xml::XmlElementSPtr rootOf(const std::string& text) {
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    return xml::XmlElementFactory::create(xmlDocGetRootElement(doc.get()), doc, xml::XmlObject::borrowed);
}

// A failed dump is reported but does not stop the caller, whose searches then run on whatever text
// was produced.
std::string commentText(const xml::XmlElementSPtr& root) {
    std::string out;
    EXPECT_EQ(qv::ok, xml::XmlDoc::dump(root->doc(), xml::XmlDoc::compact, out));
    return out;
}

// Parses three comments, builds a part from the records, and parses that part's text again. The
// markup searches pin down what the second parse cannot show, such as attribute order and
// escaping.
TEST(CommentPartTest, CommentsRoundTrip) {
    // The first comment has every attribute and escaped characters, the second has no attributes
    // and an empty text, and the third mixes plain text with CDATA and carries an extension list
    // with its own namespace.
    const std::string part =
        "<p:cmLst xmlns:p=\"" + theCommentPresentationNs + "\">"
        "<p:cm authorId=\"3\" dt=\"2012-01-05T14:03:27.123\" idx=\"7\"><p:pos x=\"-5\" y=\"10\"/>"
        "<p:text>a &lt; b &amp; c</p:text></p:cm>"
        "<p:cm><p:pos x=\"0\" y=\"0\"/><p:text/></p:cm>"
        "<p:cm authorId=\"1\" idx=\"2\"><p:pos x=\"1\" y=\"2\"/><p:text>split <![CDATA[<cdata>]]> text</p:text>"
        "<p:extLst><p:ext uri=\"{X}\"><q:id xmlns:q=\"urn:q\">42</q:id></p:ext></p:extLst></p:cm>"
        "</p:cmLst>";
    std::vector<pptx::Comment> comments;
    ASSERT_EQ(qv::ok, pptx::CommentPart::parsePart(rootOf(part), comments)) << ooxmltest::takeMessages();
    ASSERT_EQ(3u, comments.size());
    EXPECT_EQ(3u, comments[0].authorId);
    EXPECT_EQ("2012-01-05T14:03:27.123", comments[0].dt);
    EXPECT_EQ(7u, comments[0].idx);
    EXPECT_EQ(-5, comments[0].x);
    EXPECT_EQ(10, comments[0].y);
    EXPECT_EQ("a < b & c", comments[0].text);
    EXPECT_EQ(0u, comments[1].authorId) << "absent attributes stay 0 and empty";
    EXPECT_EQ("", comments[1].dt);
    EXPECT_EQ("", comments[1].text);
    EXPECT_EQ("split <cdata> text", comments[2].text) << "the whole text";

    // Built again: the same records, the extension list kept after the text.
    xml::XmlElementSPtr built;
    ASSERT_EQ(qv::ok, pptx::CommentPart::buildPart(comments, built)) << ooxmltest::takeMessages();
    const std::string text = commentText(built);
    // The comment with every attribute must come back character for character, with & and <
    // escaped again.
    EXPECT_NE(std::string::npos,
              text.find("<p:cm authorId=\"3\" dt=\"2012-01-05T14:03:27.123\" idx=\"7\"><p:pos x=\"-5\" y=\"10\"/>"
                        "<p:text>a &lt; b &amp; c</p:text></p:cm>"))
        << text;
    // The CDATA section is written as ordinary escaped text. The q:id in the expected text has no
    // xmlns:q of its own, so the declaration must stand further out; the next check makes sure it
    // is still somewhere in the output.
    EXPECT_NE(std::string::npos, text.find("<p:text>split &lt;cdata&gt; text</p:text><p:extLst><p:ext uri=\"{X}\">"
                                           "<q:id>42</q:id></p:ext></p:extLst></p:cm>"))
        << text;
    EXPECT_NE(std::string::npos, text.find(" xmlns:q=\"urn:q\"")) << text;
    // The numbers absent from the second comment are written out as 0, while its empty date leaves
    // no dt attribute at all.
    EXPECT_NE(std::string::npos, text.find("<p:cm authorId=\"0\" idx=\"0\">")) << "no empty date: " << text;
    std::vector<pptx::Comment> again;
    ASSERT_EQ(qv::ok, pptx::CommentPart::parsePart(rootOf(text), again)) << ooxmltest::takeMessages();
    ASSERT_EQ(3u, again.size());
    // The comparison goes field by field, so a failure names the field and, through the trace, the
    // comment.
    for (std::size_t i = 0; i < again.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(comments[i].authorId, again[i].authorId);
        EXPECT_EQ(comments[i].dt, again[i].dt);
        EXPECT_EQ(comments[i].idx, again[i].idx);
        EXPECT_EQ(comments[i].text, again[i].text);
        EXPECT_EQ(comments[i].x, again[i].x);
        EXPECT_EQ(comments[i].y, again[i].y);
    }

    // A new comment and an empty list.
    pptx::Comment fresh;
    fresh.text = "<&>";
    // The smallest signed 64-bit value is written as a subtraction because 9223372036854775808
    // alone does not fit a signed 64-bit literal. The other numbers keep their defaults and are
    // expected as 0.
    fresh.x = -9223372036854775807 - 1;
    ASSERT_EQ(qv::ok, pptx::CommentPart::buildPart({fresh}, built));
    EXPECT_NE(std::string::npos, commentText(built).find("<p:cm authorId=\"0\" idx=\"0\"><p:pos "
                                                    "x=\"-9223372036854775808\" y=\"0\"/><p:text>&lt;&amp;&gt;</p:text>"
                                                    "</p:cm></p:cmLst>"));
    // built still holds the part of the previous call and must be replaced, not added to. An empty
    // list has to give the same document as the emptyPartXml constant.
    ASSERT_EQ(qv::ok, pptx::CommentPart::buildPart({}, built));
    EXPECT_EQ(ooxmltest::text(ooxmltest::parse(pptx::CommentPart::emptyPartXml)), ooxmltest::text(built->doc()));
    // The three earlier comments are dropped first, so that the final check speaks about this
    // parse alone.
    comments.clear();
    ASSERT_EQ(qv::ok, pptx::CommentPart::parsePart(built, comments));
    EXPECT_TRUE(comments.empty());
}

// Three kinds of refusal are told apart: qv::unexpected for an element that does not belong,
// qv::null for a required child or attribute that is absent, and qv::invalidDataFormat for a
// number that cannot be read.
TEST(CommentPartTest, MalformedCommentsAreRefused) {
    const std::string open = "<p:cmLst xmlns:p=\"" + theCommentPresentationNs + "\">";
    const std::string pos = "<p:pos x=\"1\" y=\"2\"/>";
    const std::string text = "<p:text>t</p:text>";
    // The range rows sit one past the limit: 18446744073709551616 is 2^64, just above the largest
    // unsigned value, and 9223372036854775808 is 2^63, just above the largest signed one. The
    // author id is unsigned, so -1 is refused there although positions may be negative.
    const struct {
        const char* name;
        std::string part;
        qv::ECode code;
    } rows[] = {
        {"another root", "<p:cmAuthorLst xmlns:p=\"" + theCommentPresentationNs + "\"/>", qv::unexpected},
        {"an extension list in the list", open + "<p:extLst/></p:cmLst>", qv::unexpected},
        {"no text", open + "<p:cm>" + pos + "</p:cm></p:cmLst>", qv::null},
        {"no position", open + "<p:cm>" + text + "</p:cm></p:cmLst>", qv::null},
        {"a position without y", open + "<p:cm><p:pos x=\"1\"/>" + text + "</p:cm></p:cmLst>", qv::null},
        {"a word for a number", open + "<p:cm idx=\"seven\">" + pos + text + "</p:cm></p:cmLst>",
         qv::invalidDataFormat},
        {"a negative author id", open + "<p:cm authorId=\"-1\">" + pos + text + "</p:cm></p:cmLst>",
         qv::invalidDataFormat},
        {"an id beyond 64 bits", open + "<p:cm idx=\"18446744073709551616\">" + pos + text + "</p:cm></p:cmLst>",
         qv::invalidDataFormat},
        {"a position beyond 64 bits", open + "<p:cm><p:pos x=\"9223372036854775808\" y=\"0\"/>" + text + "</p:cm></p:cmLst>",
         qv::invalidDataFormat},
        {"an empty number", open + "<p:cm><p:pos x=\"\" y=\"0\"/>" + text + "</p:cm></p:cmLst>",
         qv::invalidDataFormat},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<pptx::Comment> comments;
        // A new list is used for each row, so anything found in it afterwards was put there by the
        // failed parse.
        EXPECT_EQ(row.code, pptx::CommentPart::parsePart(rootOf(row.part), comments));
        EXPECT_TRUE(comments.empty());
        qv::resetError();
    }
    // Numbers may carry white space and a plus sign.
    std::vector<pptx::Comment> comments;
    // The accepted counterpart of the bad numbers: " +12 " reads as 12 and "+3" as 3, and "-0" is
    // a valid position.
    ASSERT_EQ(qv::ok, pptx::CommentPart::parsePart(
                          rootOf(open + "<p:cm idx=\" +12 \"><p:pos x=\"+3\" y=\"-0\"/>" + text + "</p:cm></p:cmLst>"),
                          comments));
    ASSERT_EQ(1u, comments.size());
    EXPECT_EQ(12u, comments[0].idx);
    EXPECT_EQ(3, comments[0].x);
}

// The input lists the attributes as id, name, initials, lastIdx, clrIdx. The written part uses id,
// lastIdx, clrIdx, initials, name, so the order comes from the writer and not from what was read.
TEST(CommentAuthorsPartTest, AuthorsRoundTripInAttributeOrder) {
    const std::string part = "<p:cmAuthorLst xmlns:p=\"" + theCommentPresentationNs + "\">"
                             "<p:cmAuthor id=\"1\" name=\"A &amp; &lt;B&gt;\" initials=\"AB\" lastIdx=\"4\" "
                             "clrIdx=\"2\"><p:extLst><p:ext uri=\"{Y}\"/></p:extLst></p:cmAuthor>"
                             "<p:cmAuthor/></p:cmAuthorLst>";
    std::vector<pptx::CommentAuthor> authors;
    ASSERT_EQ(qv::ok, pptx::CommentAuthorsPart::parsePart(rootOf(part), authors)) << ooxmltest::takeMessages();
    ASSERT_EQ(2u, authors.size());
    EXPECT_EQ(1u, authors[0].id);
    EXPECT_EQ("A & <B>", authors[0].name);
    EXPECT_EQ("AB", authors[0].initials);
    EXPECT_EQ(4u, authors[0].lastIdx);
    EXPECT_EQ(2u, authors[0].clrIdx);
    EXPECT_EQ(0u, authors[1].id);
    EXPECT_EQ("", authors[1].name);

    xml::XmlElementSPtr built;
    ASSERT_EQ(qv::ok, pptx::CommentAuthorsPart::buildPart(authors, built)) << ooxmltest::takeMessages();
    // The second author was read without attributes and is written with all five. Empty initials
    // and names are kept as empty attributes, unlike the empty date of a comment.
    EXPECT_NE(std::string::npos,
              commentText(built).find("<p:cmAuthor id=\"1\" lastIdx=\"4\" clrIdx=\"2\" initials=\"AB\" "
                                 "name=\"A &amp; &lt;B&gt;\"><p:extLst><p:ext uri=\"{Y}\"/></p:extLst></p:cmAuthor>"
                                 "<p:cmAuthor id=\"0\" lastIdx=\"0\" clrIdx=\"0\" initials=\"\" name=\"\"/>"))
        << commentText(built);
    std::vector<pptx::CommentAuthor> again;
    // This parse takes the built element directly, without going through text.
    ASSERT_EQ(qv::ok, pptx::CommentAuthorsPart::parsePart(built, again));
    ASSERT_EQ(2u, again.size());
    EXPECT_EQ("A & <B>", again[0].name);
    EXPECT_EQ(4u, again[0].lastIdx);

    ASSERT_EQ(qv::ok, pptx::CommentAuthorsPart::buildPart({}, built));
    EXPECT_EQ(ooxmltest::text(ooxmltest::parse(pptx::CommentAuthorsPart::emptyPartXml)), ooxmltest::text(built->doc()));

    // The bad parts are another root, a child that is not an author, and an id that is not a
    // number. Any error code will do here.
    for (const std::string& bad : {"<p:cmLst xmlns:p=\"" + theCommentPresentationNs + "\"/>",
                                   "<p:cmAuthorLst xmlns:p=\"" + theCommentPresentationNs + "\"><p:cm/></p:cmAuthorLst>",
                                   "<p:cmAuthorLst xmlns:p=\"" + theCommentPresentationNs + "\"><p:cmAuthor id=\"x\"/></p:cmAuthorLst>"}) {
        SCOPED_TRACE(bad);
        // authors still holds the two records from the first parse, which would make the emptiness
        // check below fail.
        authors.clear();
        EXPECT_NE(qv::ok, pptx::CommentAuthorsPart::parsePart(rootOf(bad), authors));
        EXPECT_TRUE(authors.empty());
        qv::resetError();
    }
}

} // namespace comment_parts_test
