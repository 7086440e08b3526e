// Joining of adjacent runs: which runs join, which text survives where, and
// what becomes of xml:space.

#include "open_xml/part/run_combining/paragraph_part-mixin.h"

#include "core/xml/tests/xml_test_support.h"
#include "core/xml/xml_node.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>

namespace run_combining_test {

// Checks run joining by comparing markup: a body is wrapped in a root element, parsed, joined and
// serialised again. One table holds runs that must join, with the text and xml:space expected
// afterwards; the other holds runs that must come back exactly as written. Both go through
// combined(). The last test also calls the predicate and the joiner directly, because a null
// declaration or node cannot be written as markup.
const std::string theRunWordNs = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The markup of the children of the root after joining the runs below it.
std::string combined(const std::string& body, const char* prefix = "w") {
    // The prefix varies but the URI does not, so the "a" case also runs on the word-processing
    // URI. That works because the joiner is handed a declaration and needs no particular prefix or
    // URI.
    const xml::XmlDocSPtr doc =
        xmltest::parse("<" + std::string(prefix) + ":p xmlns:" + prefix + "=\"" + theRunWordNs + "\">" + body + "</" +
                       prefix + ":p>");
    xmlNode* const root = xmltest::root(doc);
    // Runs are matched by the declaration object itself, so it has to be the one the parser put on
    // this root; a new declaration with the same URI would match no run.
    xmlNs* const ns = xml::XmlNode::searchNamespace(root, xml::NamespaceName(prefix));
    // ASSERT_EQ needs a void function, so a failure is only recorded here and the markup is still
    // returned for comparison.
    EXPECT_EQ(qv::ok, ooxml::ParagraphPartMixin::combineRuns(ns, root));
    std::string out;
    for (xmlNode* child = root->children; child; child = child->next)
        out += xmltest::markup(child);
    return out;
}

// For xml:space the rows follow one rule: it stays when either run had it and the joined text has
// a blank at an edge. "Hello " and "world" give a text whose only blank is inside, so it goes; "a"
// and "b " end in a blank, so it stays, but it is not added when neither run had it.
TEST(RunCombiningTest, JoinsRunsThatDifferOnlyInText) {
    const std::string bold = "<w:rPr><w:b/></w:rPr>";
    const std::string keep = " xml:space=\"preserve\"";
    const struct {
        const char* name;
        std::string in, out;
    } rows[] = {
        {"equal properties; no blank at the edges, so xml:space goes",
         "<w:r>" + bold + "<w:t" + keep + ">Hello </w:t></w:r><w:r>" + bold + "<w:t>world</w:t></w:r>",
         "<w:r>" + bold + "<w:t>Hello world</w:t></w:r>"},
        {"both preserve and the text ends in a blank",
         "<w:r><w:t" + keep + ">a</w:t></w:r><w:r><w:t" + keep + ">b </w:t></w:r>",
         "<w:r><w:t" + keep + ">ab </w:t></w:r>"},
        {"only the second preserves: the text moves there",
         "<w:r><w:t>a </w:t></w:r><w:r><w:t" + keep + ">b </w:t></w:r>", "<w:r><w:t" + keep + ">a b </w:t></w:r>"},
        {"neither preserves a blank at the edge", "<w:r><w:t>a</w:t></w:r><w:r><w:t>b </w:t></w:r>",
         "<w:r><w:t>ab </w:t></w:r>"},
        {"three runs become one",
         "<w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r><w:r><w:t>c</w:t></w:r>", "<w:r><w:t>abc</w:t></w:r>"},
        {"two empty texts", "<w:r><w:t" + keep + "/></w:r><w:r><w:t/></w:r>", "<w:r><w:t/></w:r>"},
        {"an empty text before a text: the second run survives unchanged",
         "<w:r><w:t/></w:r><w:r><w:t" + keep + "> x</w:t></w:r>", "<w:r><w:t" + keep + "> x</w:t></w:r>"},
        {"runs inside a container join among themselves only",
         "<w:r><w:t>a</w:t></w:r><w:ins><w:r><w:t>b</w:t></w:r><w:r><w:t>c</w:t></w:r></w:ins><w:r><w:t>d</w:t></w:r>",
         "<w:r><w:t>a</w:t></w:r><w:ins><w:r><w:t>bc</w:t></w:r></w:ins><w:r><w:t>d</w:t></w:r>"},
        {"markup in the text is kept escaped", "<w:r><w:t>a&lt;</w:t></w:r><w:r><w:t>&amp;b</w:t></w:r>",
         "<w:r><w:t>a&lt;&amp;b</w:t></w:r>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.out, combined(row.in));
    }
}

TEST(RunCombiningTest, LeavesRunsThatAreNotSimpleOrDiffer) {
    // Each row breaks one condition. In the fourth, both runs carry the same two attributes in
    // opposite order and still stay apart, so attribute order counts as a difference.
    const std::string rows[] = {
        "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>b</w:t></w:r>",
        "<w:r><w:rPr><w:b/></w:rPr><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r>",
        "<w:r w:rsidR=\"1\"><w:t>a</w:t></w:r><w:r w:rsidR=\"2\"><w:t>b</w:t></w:r>",
        "<w:r w:rsidR=\"1\" w:rsidRPr=\"2\"><w:t>a</w:t></w:r><w:r w:rsidRPr=\"2\" w:rsidR=\"1\"><w:t>b</w:t></w:r>",
        "<w:r><w:t>a</w:t><w:tab/></w:r><w:r><w:t>b</w:t></w:r>",
        "<w:r><w:br/><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r>",
        "<w:r><w:t>a</w:t><w:t>b</w:t></w:r><w:r><w:t>c</w:t></w:r>",
        "<w:r><w:t>a</w:t><!--c--></w:r><w:r><w:t>b</w:t></w:r>",
        "<w:r><w:t>a</w:t></w:r><w:bookmarkStart/><w:r><w:t>b</w:t></w:r>",
    };
    for (const std::string& row : rows) {
        SCOPED_TRACE(row);
        // The row is both input and expectation, so it must be spelled the way the serialiser
        // writes it, with empty elements closed in place.
        EXPECT_EQ(row, combined(row));
    }
    // Whitespace text between the children of a run survives parsing only
    // inside xml:space="preserve"; such a run is not simple either.
    const std::string spaced = "<w:r xml:space=\"preserve\"><w:t>a</w:t> </w:r><w:r><w:t>b</w:t></w:r>";
    EXPECT_EQ(spaced, combined(spaced));
}

TEST(RunCombiningTest, OtherVocabulariesAndBoundaries) {
    EXPECT_EQ("<a:r><a:t>ab</a:t></a:r>", combined("<a:r><a:t>a</a:t></a:r><a:r><a:t>b</a:t></a:r>", "a"));
    // A run of another declaration is not joined.
    const xml::XmlDocSPtr doc = xmltest::parse("<w:p xmlns:w=\"" + theRunWordNs + "\"><w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r></w:p>");
    xmlNode* const root = xmltest::root(doc);
    EXPECT_FALSE(ooxml::ParagraphPartMixin::isSimpleTextRun(nullptr, root->children));
    EXPECT_FALSE(ooxml::ParagraphPartMixin::isSimpleTextRun(root->ns, nullptr));
    EXPECT_TRUE(ooxml::ParagraphPartMixin::isSimpleTextRun(root->ns, root->children));
    // A null declaration is not an error: the call returns ok and leaves both runs in place, hence
    // the count of 2 below.
    EXPECT_EQ(qv::ok, ooxml::ParagraphPartMixin::combineRuns(nullptr, root));
    EXPECT_EQ(2, static_cast<int>(xmlChildElementCount(root)));
}

} // namespace run_combining_test
