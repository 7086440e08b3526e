/*
 * Parses short XML strings and checks how the resulting nodes are ordered, hashed, sorted and
 * validated. A sort takes its order from the node comparison or from a table of positions and
 * rearranges the tree in place. The tests then write the tree back as markup and set it against
 * the expected text, so a lost or misplaced node shows. Error state outlives the call that raised
 * it, so the fixture clears it around each test, and several tests clear it again between failures
 * they provoke.
 */
#include "core/logger/tests/log_capture.h"
#include "core/xml/algorithm/compare.h"
#include "core/xml/algorithm/sort.h"
#include "core/xml/tests/xml_test_support.h"
#include "core/xml/validator.h"

#include <libxml/tree.h>

namespace compare_sort_test {

using namespace xml;
using xmltest::markup;
using xmltest::parse;
using xmltest::root;

// Reduces a comparison result to -1, 0 or 1, because the tests fix its direction and not its size:
// -7 gives 0 - 1 = -1.
int sign(int value) { return (value > 0) - (value < 0); }

class CompareSortTest : public ::testing::Test {
protected:
    void SetUp() override {
        xmltest::startUp();
        qv::resetError();
    }
    void TearDown() override { qv::resetError(); }

    // The children of the root of a parsed document, in order.
    std::vector<xmlNode*> children(const std::string& xml) {
        // The nodes handed back are raw pointers into the tree, so the document is kept in the
        // fixture and lives until the test ends.
        docs.push_back(parse(xml));
        std::vector<xmlNode*> nodes;
        for (xmlNode* child = root(docs.back())->children; child; child = child->next)
            nodes.push_back(child);
        return nodes;
    }
    std::vector<XmlDocSPtr> docs;
};

TEST_F(CompareSortTest, NodeComparison) {
    struct Row {
        const char* pair; // the two children of the root compared
        // The sign for first against second; the swapped call must give the opposite sign, and 0
        // stays 0.
        int expected;
    } rows[] = {
        {"<w:a xmlns:w=\"urn:w\" w:x=\"1\" w:y=\"2\"/><w:a xmlns:w=\"urn:w\" w:x=\"1\" w:y=\"2\"/>", 0},
        {"<a x=\"1\" y=\"2\"/><a y=\"2\" x=\"1\"/>", -1}, // attributes pairwise, in order
        {"<a x=\"1\"/><a x=\"1\" y=\"2\"/>", -1},
        {"<a><!--one--></a><a><!--two--></a>", 0},
        {"<a>one</a><a>two</a>", -1},
        {"<a/><p:a xmlns:p=\"urn:p\"/>", -1},                     // no namespace first
        {"<p:a xmlns:p=\"urn:z\"/><q:a xmlns:q=\"urn:a\"/>", -1}, // prefix before URI
        {"<p:a xmlns:p=\"urn:a\"/><p:a xmlns:p=\"urn:b\"/>", -1},
        {"<a/><b/>", -1},
        {"<a><b/></a><a><b/><b/></a>", -1},
        {"<a><b k=\"2\"/></a><a><b k=\"10\"/></a>", 1},          // bytes, not numbers
        {"<a>t</a><a><t/></a>", 1},                               // an element before a text node
        {"<a><?pi one?></a><a><?pi two?></a>", 0},                 // instruction texts are not read
        {"<w:a xmlns:w=\"urn:w\"/><w:a xmlns:w=\"urn:w\" xmlns:x=\"urn:x\"/>", 0}, // nor declarations
        {"<a><b><c/></b></a><a><b/><c/></a>", 1},                 // depth counts
        {"<a><b/>x</a><a><b>x</b></a>", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pair);
        // The wrapper makes the pair siblings under one root. A row must have no white space
        // between its two elements, as that would be parsed as a third child.
        const std::vector<xmlNode*> nodes = children(std::string("<r>") + row.pair + "</r>");
        // Stops the test here, since the lines below index both nodes.
        ASSERT_EQ(2u, nodes.size());
        EXPECT_EQ(row.expected, sign(Compare::compare(nodes[0], nodes[1], Compare::byContent)));
        EXPECT_EQ(-row.expected, sign(Compare::compare(nodes[1], nodes[0], Compare::byContent)));
        // Equal nodes hash alike; these unequal ones do not.
        if (row.expected == 0)
            EXPECT_EQ(Compare::hash(nodes[0]), Compare::hash(nodes[1]));
        else
            EXPECT_NE(Compare::hash(nodes[0]), Compare::hash(nodes[1]));
    }
}

TEST_F(CompareSortTest, PartialComparisons) {
    // The first two differ in the value of k alone; the third has the attributes of the first but
    // lacks its child.
    const std::vector<xmlNode*> nodes = children("<r><a k=\"1\"><b/></a><a k=\"2\"><b/></a><a k=\"1\"/></r>");
    // Equal although k differs, because the attributes of the parents themselves are left out of
    // this comparison.
    EXPECT_EQ(0, Compare::compareChildren(nodes[0], nodes[1], Compare::runCombining));
    // With the zero written first, GT asks for a negative result (k="1" sorts before k="2") and LT
    // for a positive one.
    EXPECT_GT(0, Compare::compareElementAttributes(nodes[0], nodes[1], Compare::byContent));
    EXPECT_EQ(0, Compare::compareElementAttributes(nodes[0], nodes[2], Compare::byContent));
    EXPECT_LT(0, Compare::compareChildren(nodes[0], nodes[2], Compare::byContent));
    // The casts select the overload for attributes, as a bare nullptr has no type to choose by. A
    // missing attribute equals another missing one and sorts before a present one.
    EXPECT_EQ(0, Compare::compare(static_cast<xmlAttr*>(nullptr), static_cast<xmlAttr*>(nullptr), Compare::byContent));
    EXPECT_GT(0, Compare::compare(static_cast<xmlAttr*>(nullptr), nodes[0]->properties, Compare::byContent));
    EXPECT_GT(0, Compare::compare(nodes[0]->properties, nodes[1]->properties, Compare::byContent));
}

TEST_F(CompareSortTest, SortingByComparisonMakesOrderIrrelevant) {
    // Both documents hold the same six nodes in different orders, and the attributes x and y of
    // one element are swapped as well.
    XmlDocSPtr one = parse("<r><a y=\"2\" x=\"1\"/><c/>text<b/><!--c--><a x=\"0\"/></r>");
    XmlDocSPtr two = parse("<r><!--c--><a x=\"0\"/><b/>text<a x=\"1\" y=\"2\"/><c/></r>");
    EXPECT_NE(0, Compare::compare(root(one), root(two), Compare::byContent));
    // The braces copy the pointers and not the trees, so one and two are themselves sorted.
    // Attributes go first, because elements are compared by their attributes in sequence and the
    // order of the children would otherwise rest on an order about to change. The loop also passes
    // text and comment nodes, which must be accepted with ok.
    for (const XmlDocSPtr& doc : {one, two}) {
        for (xmlNode* child = root(doc)->children; child; child = child->next)
            ASSERT_EQ(qv::ok, Sort::elementAttributes(child, Compare::byContent));
        ASSERT_EQ(qv::ok, Sort::elementChildren(root(doc), Compare::byContent));
    }
    EXPECT_EQ(0, Compare::compare(root(one), root(two), Compare::byContent));
    // Kinds in their numeric order: elements, then text, then comments.
    EXPECT_EQ("<r><a x=\"0\"/><a x=\"1\" y=\"2\"/><b/><c/>text<!--c--></r>", markup(root(one)));
    // Five steps along next reach the sixth child. The parent's last pointer has to be moved there
    // by the sort, or later appends would go to the wrong place.
    EXPECT_EQ(root(one)->last, root(one)->children->next->next->next->next->next);

    EXPECT_EQ(qv::null, Sort::elementChildren(nullptr, Compare::byContent));
    qv::resetError();
    EXPECT_EQ(qv::null, Sort::elementAttributes(nullptr, Compare::byContent));
    qv::resetError();
    // Having nothing to sort is success, unlike a null element.
    XmlDocSPtr leaf = parse("<r/>");
    EXPECT_EQ(qv::ok, Sort::elementChildren(root(leaf), Compare::byContent));
    EXPECT_EQ(qv::ok, Sort::elementAttributes(root(leaf), Compare::byContent));
}

TEST_F(CompareSortTest, SortChildrenByTable) {
    struct Row {
        const char* xml;
        // Maps a name, with or without prefix, to its position; lower positions come first and "*"
        // takes the names that have no entry. In the first row rPr is 0, a falls to "*" at 1 and t
        // is 2, giving rPr, a, t.
        Sort::IndexMap order;
        Compare::Policy policy;
        qv::ECode code;
        // For a failing row this is the input unchanged: a child without a position must be found
        // before anything is moved.
        const char* sorted;
        const char* message;
    } rows[] = {
        {"<r><t/><a/><rPr/></r>", {{"rPr", 0}, {"*", 1}, {"t", 2}}, Compare::keepOrder, qv::ok,
         "<r><rPr/><a/><t/></r>", ""},
        {"<r><t/><a/><rPr/></r>", {{"rPr", 0}, {"t", 2}}, Compare::keepOrder, qv::notFound, "<r><t/><a/><rPr/></r>",
         "the element is not found in the index map: ns = , pChild->name = a"},
        {"<r xmlns:w=\"urn:w\"><i/><w:b/></r>", {{"w:b", 0}, {"i", 1}}, Compare::keepOrder, qv::ok,
         "<r xmlns:w=\"urn:w\"><w:b/><i/></r>", ""},
        {"<r xmlns:x=\"urn:x\"><i/><x:b/></r>", {{"w:b", 0}, {"i", 1}}, Compare::keepOrder, qv::notFound,
         "<r xmlns:x=\"urn:x\"><i/><x:b/></r>", "the element is not found in the index map: ns = x, pChild->name = b"},
        // A local-name entry wins over a prefixed one.
        {"<r xmlns:w=\"urn:w\"><w:b/><i/></r>", {{"b", 5}, {"w:b", 0}, {"i", 1}}, Compare::keepOrder, qv::ok,
         "<r xmlns:w=\"urn:w\"><i/><w:b/></r>", ""},
        // Equal positions keep their order under policy 0, follow the comparison otherwise.
        {"<r><b k=\"2\"/><b k=\"1\"/><a/></r>", {{"a", 0}, {"b", 1}}, Compare::keepOrder, qv::ok,
         "<r><a/><b k=\"2\"/><b k=\"1\"/></r>", ""},
        {"<r><b k=\"2\"/><b k=\"1\"/><a/></r>", {{"a", 0}, {"b", 1}}, Compare::byContent, qv::ok,
         "<r><a/><b k=\"1\"/><b k=\"2\"/></r>", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        XmlDocSPtr doc = parse(row.xml);
        EXPECT_EQ(row.code, Sort::elementChildren(root(doc), row.order, row.policy));
        EXPECT_EQ(row.message, xmltest::errorMessages());
        EXPECT_EQ(row.sorted, markup(root(doc)));
    }

    XmlDocSPtr doc = parse("<r xmlns:w=\"urn:w\" xmlns:x=\"urn:x\"><w:b/><x:b/></r>");
    const Sort::IndexMap order{{"w:b", 0}, {"i", 1}};
    const SpecifiedOrderCompare positions(order, Compare::keepOrder);
    // w:b has an entry at 0. x:b shares its local name but not its prefix, and with neither "b"
    // nor "*" in the table it gets the marker for no position.
    EXPECT_EQ(0u, positions.getIndex(root(doc)->children->name, root(doc)->children->ns));
    EXPECT_EQ(SpecifiedOrderCompare::none, positions.getIndex(root(doc)->last->name, root(doc)->last->ns));
    EXPECT_EQ(qv::null, Sort::elementChildren(nullptr, order, Compare::keepOrder));
}

TEST_F(CompareSortTest, SortAttributesByTable) {
    XmlDocSPtr doc = parse("<r xmlns:w=\"urn:w\" w:val=\"1\" w:eastAsia=\"2\" bidi=\"3\" w:x=\"4\"/>");
    // eastAsia and x share position 1 and come out in their document order, between bidi at 0 and
    // val at 2.
    const Sort::IndexMap order{{"bidi", 0}, {"eastAsia", 1}, {"val", 2}, {"x", 1}};
    ASSERT_EQ(qv::ok, Sort::elementAttributes(root(doc), order));
    EXPECT_EQ("<r xmlns:w=\"urn:w\" bidi=\"3\" w:eastAsia=\"2\" w:x=\"4\" w:val=\"1\"/>", markup(root(doc)));

    // Only local names count.
    const Sort::IndexMap prefixed{{"w:val", 0}, {"w:eastAsia", 1}, {"*", 2}};
    // The prefixed keys match nothing here, and "*" is no catch-all for attributes as it is for
    // elements, so the first attribute, bidi, already fails.
    EXPECT_EQ(qv::notFound, Sort::elementAttributes(root(doc), prefixed));
    EXPECT_EQ("the attribute is not found in the index map: pAttribute->name = bidi", xmltest::errorMessages());
    // The failed call leaves the order of the earlier sort in place.
    EXPECT_EQ("<r xmlns:w=\"urn:w\" bidi=\"3\" w:eastAsia=\"2\" w:x=\"4\" w:val=\"1\"/>", markup(root(doc)));
}

TEST_F(CompareSortTest, ApplyNewOrder) {
    XmlDocSPtr doc = parse("<r><a/><b/><c/></r>");
    std::vector<xmlNode*> nodes;
    // Inserting at the front collects the children in reverse: c, b, a.
    for (xmlNode* child = root(doc)->children; child; child = child->next)
        nodes.insert(nodes.begin(), child);
    Sort::applyElementChildrenNewOrder(root(doc), nodes);
    EXPECT_EQ("<r><c/><b/><a/></r>", markup(root(doc)));
    // The last pointer must follow the new order too, and not stay on c.
    EXPECT_EQ(nodes.back(), root(doc)->last);
    // An empty order leaves the children linked as they are, rather than emptying the element.
    Sort::applyElementChildrenNewOrder(root(doc), {});
    EXPECT_EQ("<r><c/><b/><a/></r>", markup(root(doc)));
}

TEST_F(CompareSortTest, ExpectElement) {
    XmlDocSPtr doc = parse("<w:p xmlns:w=\"urn:w\"><q xmlns=\"urn:d\">t</q><p/></w:p>");
    xmlNode* wp = root(doc);
    // q is in a default namespace and so has a namespace without a prefix, while p after it has no
    // namespace. An empty expected prefix accepts q; expecting "w" of p gives qv::null with no
    // warning.
    xmlNode* q = wp->children;
    xmlNode* p = q->next;
    struct Row {
        xmlNode* node;
        const char* prefix;
        const char* name;
        qv::ECode code;
        std::vector<std::string> warnings;
    } rows[] = {
        {wp, "w", "p", qv::ok, {}},
        {wp, "", "p", qv::unexpected, {"Unexpected xml element w:p instead of :p"}},
        {wp, "w", "r", qv::unexpected, {"Unexpected xml element w:p instead of w:r"}},
        {q, "", "q", qv::ok, {}},
        {p, "", "q", qv::unexpected, {"Unexpected xml element p instead of q"}},
        {p, "w", "p", qv::null, {}},
        {q->children, "", "q", qv::unexpected, {"Unexpected xml type 3 instead of 1"}},
        {nullptr, "w", "p", qv::null, {"the expected xml element w:p is null"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.prefix) + ":" + row.name);
        // A capture for each row keeps the warnings of one row out of the next.
        lgrtest::LogCapture log;
        EXPECT_EQ(row.code, Validator::expectElement(row.node, NamespaceName(row.prefix), ElementName(row.name)));
        EXPECT_EQ(row.warnings, log.warnings());
        qv::resetError();
    }
}

TEST_F(CompareSortTest, ExpectAlone) {
    XmlDocSPtr doc = parse("<r><only/><pair><a/><b/></pair></r>");
    // This element has a sibling after it, as has the first child of pair, so both are refused;
    // the root has none and passes.
    xmlNode* only = root(doc)->children;
    struct Row {
        xmlNode* node;
        qv::ECode code;
        std::vector<std::string> warnings;
    } rows[] = {
        {root(doc), qv::ok, {}},
        {only, qv::tooMany, {"element that's supposed to be alone has siblings"}},
        {only->next->children, qv::tooMany, {"element that's supposed to be alone has siblings"}},
        {nullptr, qv::null, {"element that's supposed to be alone is null"}},
    };
    for (const Row& row : rows) {
        lgrtest::LogCapture log;
        EXPECT_EQ(row.code, Validator::expectAlone(row.node));
        EXPECT_EQ(row.warnings, log.warnings());
        qv::resetError();
    }
    // The same element passes once it is the sole child.
    XmlDocSPtr single = parse("<r><only/></r>");
    EXPECT_EQ(qv::ok, Validator::expectAlone(root(single)->children));
}

} // namespace compare_sort_test
