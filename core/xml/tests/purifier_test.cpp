/*
 * Checks a purifier that strips unwanted attributes and elements from a tree in place. Rules are
 * registered first and then applied by purify to a node: XPath, path and bare-element rules run
 * before the attribute rules, and empty elements go last, so that what earlier steps have emptied
 * is removed too. Purifying leaves the rules as they are, so one purifier serves many documents.
 * Most tests compare the resulting markup with the expected text.
 */
#include "core/logger/tests/log_capture.h"
#include "core/xml/purifier.h"
#include "core/xml/tests/xml_test_support.h"

#include <libxml/tree.h>

namespace purifier_test {

using namespace xml;
using xmltest::markup;
using xmltest::parse;
using xmltest::root;

const NamespaceName w("w");
const NamespaceHref wUri("urn:w");
// Begins with a space so that it can follow an element name directly; the expected texts need it
// too, because the declaration stays in the markup.
const std::string wDecl = " xmlns:w=\"urn:w\"";

// Purifies the document's root element and gives the result's markup.
std::string purified(const Purifier& purifier, const std::string& xml) {
    XmlDocSPtr doc = parse(xml);
    // A failure is recorded but does not stop the helper, so the markup is still returned and
    // compared.
    EXPECT_EQ(qv::ok, purifier.purify(root(doc)));
    return markup(root(doc));
}

class PurifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        xmltest::startUp();
        qv::resetError();
    }
};

TEST_F(PurifierTest, EmptyElementsGoFromTheLeavesUp) {
    Purifier purifier;
    // A registered element goes when it has neither attributes nor content, judged after its
    // children. In <w:pPr><w:rPr><w:b/></w:rPr><w:b/></w:pPr> both b go, which empties rPr and
    // then pPr.
    purifier.registerEmptyElement(w, ElementName("rPr"));
    purifier.registerEmptyElement(w, ElementName("pPr"));
    purifier.registerEmptyElement(w, ElementName("b"));
    struct Row {
        const char* body;
        const char* expected;
    } rows[] = {
        {"<w:rPr/><w:r/>", "<w:r/>"},
        {"<w:rPr w:k=\"1\"/>", "<w:rPr w:k=\"1\"/>"},
        {"<w:rPr xmlns:x=\"urn:x\"/>", ""},                      // declarations are no attributes
        {"<w:pPr><w:rPr><w:b/></w:rPr><w:b/></w:pPr>", ""},       // nested, innermost first
        {"<w:pPr><w:rPr><w:b/><w:i/></w:rPr></w:pPr>", "<w:pPr><w:rPr><w:i/></w:rPr></w:pPr>"},
        {"<w:r><w:b/></w:r>", "<w:r/>"},                           // an emptied parent that is not registered stays
        {"<w:pPr>text</w:pPr>", "<w:pPr>text</w:pPr>"},
        {"<w:b/><w:b/><w:x/><w:b/><w:b/>", "<w:x/>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        const std::string open = "<w:body" + wDecl + ">";
        // A body left without children is written as a self-closing tag, so an empty expectation
        // needs its own form.
        const std::string expected = std::string(row.expected).empty() ? "<w:body" + wDecl + "/>"
                                                                       : open + row.expected + "</w:body>";
        EXPECT_EQ(expected, purified(purifier, open + row.body + "</w:body>"));
    }
}

TEST_F(PurifierTest, AttributeRulesRunBeforeEmptyElements) {
    Purifier purifier;
    purifier.registerEmptyElement(w, ElementName("rPr"));
    // Without a value the attribute goes whatever it holds; with one, as for val below, just that
    // value goes.
    purifier.registerAttributeValue(w, AttributeName("rsid"));
    purifier.registerAttributeValue(w, AttributeName("val"), AttributeValue("0"));
    // Limited to one element: plain goes from b and stays on i.
    purifier.registerAttributeValue(w, ElementName("b"), NamespaceName::nil, AttributeName("plain"));
    purifier.registerAttributeValue(ElementId(w, ElementName("i")), AttributeId(w, AttributeName("k")),
                                    AttributeValue("x"));
    // rPr carries nothing but rsid. The attribute rule strips that first, so the empty-element
    // rule then removes rPr; in the reverse order it would remain as an empty tag. The purified
    // node loses its own rsid as well.
    EXPECT_EQ("<w:body" + wDecl + "><w:p/><w:b/><w:i plain=\"1\" w:val=\"1\"/><w:i w:k=\"y\"/></w:body>",
              purified(purifier, "<w:body" + wDecl + " w:rsid=\"00A1\"><w:p w:rsid=\"1\" w:val=\"0\"/>"
                                 "<w:rPr w:rsid=\"2\"/><w:b plain=\"1\"/><w:i plain=\"1\" w:val=\"1\" w:k=\"x\"/>"
                                 "<w:i w:k=\"y\"/></w:body>"));

    // The later registration of a key replaces the earlier condition.
    Purifier again;
    again.registerAttributeValue(w, AttributeName("val"), AttributeValue("0"));
    again.registerAttributeValue(w, AttributeName("val"));
    // The value 5 fails the earlier condition "0", so its removal shows that the later rule is in
    // force.
    EXPECT_EQ("<w:p" + wDecl + "/>", purified(again, "<w:p" + wDecl + " w:val=\"5\"/>"));
}

TEST_F(PurifierTest, XPathRulesRemoveInOrderOverTheWholeDocument) {
    Purifier purifier;
    // Prefixes inside the expressions are resolved through these bindings.
    const std::vector<Namespace> bindings{Namespace(w, wUri)};
    purifier.registerXPath("//w:a", bindings);
    // Of the three c elements one goes with a, this rule takes the first of the other two, and one
    // is left. Were the expressions evaluated before any removal, this one would select the c
    // inside a and two would be left.
    purifier.registerXPath("(//w:c)[1]", bindings);   // the c inside a is gone already
    purifier.registerXPath("//@w:rsidR", bindings);   // an attribute step
    purifier.registerXPath("//w:[", bindings);        // does not compile
    purifier.registerXPath("count(//w:c)", bindings); // no node set
    // Starts after the registrations, so the complaint it catches comes from purify. The two
    // unusable expressions are passed over and purify still returns ok.
    lgrtest::LogCapture log;
    EXPECT_EQ("<w:r" + wDecl + "><w:c/><w:d/></w:r>",
              purified(purifier, "<w:r" + wDecl + " w:rsidR=\"1\"><w:a><w:c/></w:a><w:c/><w:c/>"
                                 "<w:d w:rsidR=\"2\"/></w:r>"));
    // The library's complaint about the bad expression went to the log.
    const std::vector<std::string> warnings = log.warnings();
    // Stops the test here, because front() on an empty vector is undefined.
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ("Invalid expression", warnings.front());
}

TEST_F(PurifierTest, XPathNeverRemovesThePurifiedNodeOrItsAncestors) {
    Purifier purifier;
    // These select the document, its root and namespace nodes, which must all stay; the rule for x
    // shows that the following rules still run.
    purifier.registerXPath("/", {});
    purifier.registerXPath("/*", {});
    purifier.registerXPath("//namespace::*", {});
    purifier.registerXPath("//x", {});
    EXPECT_EQ("<r xmlns:v=\"urn:v\"><y/></r>", purified(purifier, "<r xmlns:v=\"urn:v\"><x/><y/></r>"));
    XmlDocSPtr doc = parse("<r><x><y/></x></r>");
    Purifier inner;
    inner.registerXPath("//x", {});
    // The purified node is y. Its parent x matches the rule but stays, since removing it would
    // take y along.
    EXPECT_EQ(qv::ok, inner.purify(root(doc)->children->children));
    EXPECT_EQ("<r><x><y/></x></r>", markup(root(doc)));
}

// The path and bare-element rules remove what the XPath expressions they
// stand for select, matching namespaces by URI, before the attribute rules.
TEST_F(PurifierTest, PathAndBareElementRulesSelectWhatTheirXPathSelects) {
    const NamespaceName m("m");
    const NamespaceHref mUri("urn:m");
    const std::vector<Namespace> bindings{Namespace(w, wUri), Namespace(m, mUri)};
    Purifier byXPath;
    byXPath.registerXPath("//w:p/w:pPr/w:rPr/w:rFonts/@w:hint", bindings);
    byXPath.registerXPath("//m:sSup/m:sup[not(@*)][not(*)]", bindings);
    Purifier byRules;
    // The path runs from the outermost element to the one bearing the attribute, each the direct
    // parent of the next; the first may stand at any depth.
    byRules.registerAttributeAt({{wUri, "p"}, {wUri, "pPr"}, {wUri, "rPr"}, {wUri, "rFonts"}}, {wUri, "hint"});
    // Names the parent and then the child to remove, which may hold text but no attribute and no
    // element.
    byRules.registerBareElement({mUri, "sSup"}, {mUri, "sup"});
    // Both purifiers get the same later rules, so a difference in their results can come only from
    // the rules being compared.
    for (Purifier* purifier : {&byXPath, &byRules}) {
        purifier->registerAttributeValue(m, AttributeName("k"));
        purifier->registerEmptyElement(w, ElementName("rFonts"));
    }
    // x is a second prefix for the URI of w, while o has a URI of its own; the rows use them to
    // tell matching by URI from matching by prefix.
    const std::string decl = wDecl + " xmlns:m=\"urn:m\" xmlns:x=\"urn:w\" xmlns:o=\"urn:o\"";
    struct Row {
        const char* body;
        const char* expected;
    } rows[] = {
        {"<w:p><w:pPr><w:rPr><w:rFonts w:hint=\"eastAsia\" w:ascii=\"A\"/></w:rPr></w:pPr></w:p>",
         "<w:p><w:pPr><w:rPr><w:rFonts w:ascii=\"A\"/></w:rPr></w:pPr></w:p>"},
        // Emptied, the element goes with the empty-element rules.
        {"<w:p><w:pPr><w:rPr><w:rFonts w:hint=\"cs\"/></w:rPr></w:pPr></w:p>", "<w:p><w:pPr><w:rPr/></w:pPr></w:p>"},
        // Another prefix bound to the URI matches; the right names elsewhere do not.
        {"<x:p><x:pPr><x:rPr><x:rFonts x:hint=\"cs\" o:hint=\"1\" hint=\"2\"/></x:rPr></x:pPr></x:p>",
         "<x:p><x:pPr><x:rPr><x:rFonts o:hint=\"1\" hint=\"2\"/></x:rPr></x:pPr></x:p>"},
        {"<w:r><w:rPr><w:rFonts w:hint=\"cs\"/></w:rPr></w:r>", "<w:r><w:rPr><w:rFonts w:hint=\"cs\"/></w:rPr></w:r>"},
        {"<w:p><w:pPr><w:rFonts w:hint=\"cs\"/></w:pPr></w:p>", "<w:p><w:pPr><w:rFonts w:hint=\"cs\"/></w:pPr></w:p>"},
        {"<o:p><w:pPr><w:rPr><w:rFonts w:hint=\"cs\"/></w:rPr></w:pPr></o:p>",
         "<o:p><w:pPr><w:rPr><w:rFonts w:hint=\"cs\"/></w:rPr></w:pPr></o:p>"},
        // A bare argument goes, text or not; one with an attribute or a child stays.
        {"<m:sSup><m:e/><m:sup/><m:sup>2</m:sup><m:sup m:k=\"1\"/><m:sup><m:r/></m:sup></m:sSup>",
         "<m:sSup><m:e/><m:sup/><m:sup><m:r/></m:sup></m:sSup>"},
        {"<m:sSub><m:sup/></m:sSub>", "<m:sSub><m:sup/></m:sSub>"},
        // Judged on the tree as parsed: the inner argument goes, the outer one keeps its emptied place.
        {"<m:sSup><m:sup><m:sSup><m:sup/></m:sSup></m:sup></m:sSup>",
         "<m:sSup><m:sup><m:sSup/></m:sup></m:sSup>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        const std::string open = "<w:body" + decl + ">";
        const std::string input = open + row.body + "</w:body>";
        EXPECT_EQ(open + row.expected + "</w:body>", purified(byRules, input));
        // The line above holds the rules to the text written out in the row, this one to what the
        // XPath form gives for the same input.
        EXPECT_EQ(purified(byXPath, input), purified(byRules, input));
    }
    // The purified node itself stays.
    XmlDocSPtr doc = parse("<m:sSup xmlns:m=\"urn:m\"><m:sup/></m:sSup>");
    // The node passed in matches the bare-element rule through its parent, but is not removed.
    EXPECT_EQ(qv::ok, byRules.purify(root(doc)->children));
    EXPECT_EQ("<m:sSup xmlns:m=\"urn:m\"><m:sup/></m:sSup>", markup(root(doc)));
}

TEST_F(PurifierTest, FailuresAndNoRules) {
    Purifier none;
    // With no rules even an empty element and an attribute remain.
    EXPECT_EQ("<r a=\"1\"><x/></r>", purified(none, "<r a=\"1\"><x/></r>"));

    Purifier nilPrefix;
    // A binding without a prefix makes purify fail, unlike an expression that does not compile,
    // which is passed over.
    nilPrefix.registerXPath("//x", {Namespace(NamespaceName::nil, wUri)});
    // This rule would remove x if it ran, so x still being there shows that purify stopped at the
    // failure.
    nilPrefix.registerEmptyElement(NamespaceName::nil, ElementName("x"));
    XmlDocSPtr doc = parse("<r><x/></r>");
    EXPECT_EQ(qv::systemError, nilPrefix.purify(root(doc)));
    EXPECT_EQ("<r><x/></r>", markup(root(doc))) << "the later steps do not run";
    qv::resetError();
    // A null node is an error even when there is no rule to apply.
    EXPECT_EQ(qv::null, none.purify(nullptr));
    qv::resetError();
}

} // namespace purifier_test
