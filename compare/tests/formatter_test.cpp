/*
 * Runs the same sequence of calls through the HTML writer and the plain writer and compares each
 * complete report byte for byte, indentation and line feeds included. A table pairs every sequence
 * with its two expected reports, the HTML one joined from the constants below. Changed paragraphs
 * take a detour through a cloned writer that is appended to the main one, as in a real comparison.
 * The remaining tests pin down which lines count as system lines and what a clone starts with.
 */
#include "compare/formatter/plain_formatter.h"
#include "compare/formatter/vessa_formatter.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include <functional>

namespace comp {
namespace formatter_test {

const std::string theSameDiv = "<div class=\"diff text same\">\n  <table>\n    <tbody>\n";
const std::string theChangeDiv = "<div class=\"diff text change\">\n  <table>\n    <tbody>\n";
const std::string theDivEnd = "    </tbody>\n  </table>\n</div>\n\n";
// Stops right after the opening cell tag, so that the cell's content and then theRowEnd can follow
// with no white space between them.
const std::string theRow = "      <tr class=\"inline\" style=\"display: table-row;\">\n        <td class=\"line\">";
const std::string theRowEnd = "</td>\n      </tr>\n";

// A marker line of the rendering.
const std::string theMarker = std::string(33, '=') + "  table end  " + std::string(34, '=');

// Writes the same calls to both writers and checks both reports.
struct Case {
    const char* name;
    // Takes the interface, so one function can drive both kinds of writer.
    std::function<void(IFormatter&)> write;
    std::string html;
    std::string plain;
};

// A changed paragraph as the comparer writes it: on a fresh writer, appended
// after the main writer's section is closed.
void writeChange(IFormatter& main, const std::function<void(IFormatter&)>& pieces) {
    // The clone has the same kind as the main writer but none of its content, so the pieces begin
    // a section of their own. Both sections must be closed before the append, or the clone's div
    // would land inside an open one.
    IFormatterSPtr fresh = main.clone();
    pieces(*fresh);
    fresh->finishParagraph();
    fresh->finishSection();
    main.finishSection();
    main << fresh;
}

// Describes "The cat sat" becoming "The dog sat". The bytes C2 B6 are the UTF-8 paragraph sign. In
// the plain report "=" starts a same piece, "-" a deleted one and "+" an inserted one.
void catDog(IFormatter& f) {
    f << SameText("The ") << DeleteText("cat") << InsertText("dog") << LastSameText(" sat\xC2\xB6");
}

TEST(FormatterTest, ReportsOfBothWriters) {
    const Case cases[] = {
        {"empty", [](IFormatter& f) { f.finishSection(); }, "", ""},
        {"unchanged lines share one div and one prefix",
         [](IFormatter& f) {
             // Same and context lines are one kind to both writers, so the second line opens no
             // new div and gets no second "S:".
             f << SameParagraph("A\xC2\xB6") << ContextParagraph("B\xC2\xB6");
             f.finishSection();
         },
         theSameDiv + theRow + "A\xC2\xB6" + theRowEnd + theRow + "B\xC2\xB6" + theRowEnd + theDivEnd,
         "S:A\xC2\xB6\nB\xC2\xB6\n"},
        {"a changed paragraph",
         [](IFormatter& f) {
             writeChange(f, catDog);
             // The section is already closed at this point, and the expected reports show that
             // closing again adds nothing.
             f.finishSection();
         },
         theChangeDiv + theRow +
             "<span class=\"same\">The </span><span class=\"delete\">cat</span><span "
             "class=\"insert\">dog</span><span class=\"same\"> sat\xC2\xB6</span>" +
             theRowEnd + theDivEnd,
         "C:=The -cat+dog= sat\xC2\xB6\n"},
        {"two changed paragraphs in a row get two divs and two prefixes",
         [](IFormatter& f) {
             writeChange(f, catDog);
             // Each change comes from its own clone, so neighbouring changes are not merged the
             // way neighbouring unchanged lines are.
             writeChange(f, [](IFormatter& g) { g << DeleteText("x") << InsertText("y"); });
             f.finishSection();
         },
         theChangeDiv + theRow +
             "<span class=\"same\">The </span><span class=\"delete\">cat</span><span "
             "class=\"insert\">dog</span><span class=\"same\"> sat\xC2\xB6</span>" +
             theRowEnd + theDivEnd + theChangeDiv + theRow +
             "<span class=\"delete\">x</span><span class=\"insert\">y</span>" + theRowEnd + theDivEnd,
         "C:=The -cat+dog= sat\xC2\xB6\nC:-x+y\n"},
        {"a deleted piece ending in a line feed closes the row",
         [](IFormatter& f) {
             // The line feed ends the row and its div. What follows holds only same text, so the
             // HTML puts "b" in a plain "same" div without a span. The plain writer repeats "C:"
             // and the sign of the piece that was broken, here with nothing left in it, which
             // gives "C:-=b".
             writeChange(f, [](IFormatter& g) { g << DeleteText("a\n") << LastSameText("b"); });
             f.finishSection();
         },
         theChangeDiv + theRow + "<span class=\"delete\">a</span>" + theRowEnd + theDivEnd + theSameDiv +
             theRow + "b" + theRowEnd + theDivEnd,
         "C:-a\nC:-=b\n"},
        {"a piece over two lines",
         [](IFormatter& f) {
             // Here text remains after the line feed, so the inserted piece is reopened on the
             // second line in both reports and that div stays a "change" div. The clone closes its
             // own section, so no further call is needed.
             writeChange(f, [](IFormatter& g) { g << InsertText("a\nb") << LastSameText("c"); });
         },
         theChangeDiv + theRow + "<span class=\"insert\">a</span>" + theRowEnd + theDivEnd + theChangeDiv +
             theRow + "<span class=\"insert\">b</span><span class=\"same\">c</span>" + theRowEnd + theDivEnd,
         "C:+a\nC:+b=c\n"},
        {"whole lines after unchanged ones",
         [](IFormatter& f) {
             // A new div and prefix appear only when the kind of line changes: "d2" continues the
             // block of "d1" without a prefix, while "c" after the insertion needs a second "S:".
             f << SameParagraph("s") << DeleteParagraph("d1") << DeleteParagraph("d2") << InsertParagraph("i")
               << ContextParagraph("c");
             f.finishSection();
         },
         theSameDiv + theRow + "s" + theRowEnd + theDivEnd + "<div class=\"diff text delete\">\n  <table>\n    <tbody>\n" +
             theRow + "<span class=\"delete\">d1</span>" + theRowEnd + theRow +
             "<span class=\"delete\">d2</span>" + theRowEnd + theDivEnd +
             "<div class=\"diff text insert\">\n  <table>\n    <tbody>\n" + theRow +
             "<span class=\"insert\">i</span>" + theRowEnd + theDivEnd + theSameDiv + theRow + "c" + theRowEnd +
             theDivEnd,
         "S:s\n<:d1\nd2\n>:i\nS:c\n"},
        {"escaping",
         [](IFormatter& f) {
             // The HTML writer escapes all five special characters and does not recognize existing
             // entities, so "&amp;" in the text becomes "&amp;amp;". The plain writer leaves the
             // text alone.
             f << SameParagraph("a < b & \"c\" 'd' &amp;") << InsertParagraph("<x>");
             f.finishSection();
         },
         theSameDiv + theRow + "a &lt; b &amp; &quot;c&quot; &apos;d&apos; &amp;amp;" + theRowEnd + theDivEnd +
             "<div class=\"diff text insert\">\n  <table>\n    <tbody>\n" + theRow +
             "<span class=\"insert\">&lt;x&gt;</span>" + theRowEnd + theDivEnd,
         "S:a < b & \"c\" 'd' &amp;\n>:<x>\n"},
        {"marker lines become system spans",
         [](IFormatter& f) {
             // An unchanged line normally has no span, but a marker line gets one with the extra
             // class "system". The plain report treats it like any other line.
             f << SameParagraph(theMarker) << InsertParagraph(theMarker);
             f.finishSection();
         },
         theSameDiv + theRow + "<span class=\"system same\">" + theMarker + "</span>" + theRowEnd + theDivEnd +
             "<div class=\"diff text insert\">\n  <table>\n    <tbody>\n" + theRow +
             "<span class=\"system insert\">" + theMarker + "</span>" + theRowEnd + theDivEnd,
         "S:" + theMarker + "\n>:" + theMarker + "\n"},
        {"an empty context line writes an empty row",
         [](IFormatter& f) {
             // An empty line still counts as a line and gets a row, unlike the first case, where
             // nothing was written and no div appears.
             f << ContextParagraph();
             f.finishSection();
         },
         theSameDiv + theRow + theRowEnd + theDivEnd, "S:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both writers are new for each case, so no open section or earlier text carries over.
        VessaFormatter html;
        c.write(html);
        EXPECT_EQ(c.html, html.str());
        PlainFormatter plain;
        c.write(plain);
        EXPECT_EQ(c.plain, plain.str());
    }
}

TEST(FormatterTest, SystemLinesAreExactly80BytesWithEqualsAtBothEnds) {
    // The marker is 33 + 13 + 34 = 80 bytes long. The lines after it show that text in the middle
    // is not required, and that 81 or 79 bytes are refused.
    EXPECT_TRUE(checkSystemLine(theMarker));
    EXPECT_TRUE(checkSystemLine(std::string(80, '=')));
    EXPECT_FALSE(checkSystemLine(theMarker + "="));
    EXPECT_FALSE(checkSystemLine(theMarker.substr(1)));
    std::string inner = theMarker;
    // Index 19 is the 20th byte from the start, and index 60 below is the 20th from the end. A
    // space in either place is enough to refuse the line.
    inner[19] = ' ';
    EXPECT_FALSE(checkSystemLine(inner));
    inner = theMarker;
    inner[60] = ' ';
    EXPECT_FALSE(checkSystemLine(inner));
}

TEST(FormatterTest, CloneIsEmptyAndOfTheSameKind) {
    const IFormatterSPtr writers[] = {boost::make_shared<VessaFormatter>(), boost::make_shared<PlainFormatter>()};
    for (const IFormatterSPtr& writer : writers) {
        *writer << SameParagraph("x");
        IFormatterSPtr copy = writer->clone();
        EXPECT_EQ("", copy->str());
        // Through a reference to a polymorphic class, typeid gives the type of the object itself
        // rather than the interface.
        const IFormatter& original = *writer;
        const IFormatter& cloned = *copy;
        EXPECT_EQ(typeid(original), typeid(cloned));
        *copy << SameParagraph("y");
        copy->finishSection();
        writer->finishSection();
        *writer << copy;
        // Appending must carry over the clone's finished output unbroken.
        EXPECT_NE(std::string::npos, writer->str().find(copy->str()));
    }
}

} // namespace
} // namespace comp
