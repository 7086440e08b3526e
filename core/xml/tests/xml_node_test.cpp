/*
 * Runs the XML layer's static node, element, attribute and namespace helpers against small
 * documents parsed from literals, then checks returned codes, node pointers and serialized markup.
 * The fixture starts the library and clears the error state around each test. Expected markup
 * comes from a compact dump, so a wrong namespace declaration or a misplaced node shows up as a
 * string difference. Pointer comparisons tell a moved node from a copied one. Detached nodes need
 * an owner, so tests link them, free them or hand them to an owned wrapper.
 */
#include "core/memory/memory_manager.h"
#include "core/xml/crc64.h"
#include "core/xml/libxml2_private.h"
#include "core/xml/tests/xml_test_support.h"
#include "core/xml/xml_attribute.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_namespace.h"

#include <libxml/tree.h>

namespace xml_node_test {

using namespace xml;
using xmltest::markup;
using xmltest::parse;
using xmltest::root;

// libxml2 strings are unsigned char, which EXPECT_STREQ does not accept. A null value stays null
// through the cast.
const char* text(const xmlChar* value) { return reinterpret_cast<const char*>(value); }

// Several tests provoke errors on purpose, so the error state is cleared on both sides of a test
// and no report leaks into the next one.
class XmlNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        xmltest::startUp();
        qv::resetError();
    }
    void TearDown() override { qv::resetError(); }
};

TEST_F(XmlNodeTest, IsElementMatchesKindPrefixAndName) {
    XmlDocSPtr doc = parse("<w:d xmlns:w=\"urn:w\"><p xmlns=\"urn:d\">t</p><w:p/></w:d>");
    // Navigation by children and next relies on markup without whitespace between tags; a line
    // break there would be parsed as a text node and shift the pointers.
    xmlNode* defaultP = root(doc)->children;
    xmlNode* textNode = defaultP->children;
    xmlNode* prefixedP = defaultP->next;
    const NamespaceName w("w");
    const ElementName p("p");
    // libxml2 names its text nodes "text", so the name alone would match here; the node type is
    // what rules it out.
    EXPECT_FALSE(XmlElement::isElement(textNode, NamespaceName::nil, ElementName("text")));
    EXPECT_FALSE(XmlElement::isElement(nullptr, NamespaceName::nil, p));
    EXPECT_FALSE(XmlElement::isElement(defaultP, w, p));
    // The element has a namespace, but one declared without a prefix. Nil therefore stands for "no
    // prefix", not for "no namespace".
    EXPECT_TRUE(XmlElement::isElement(defaultP, NamespaceName::nil, p));
    EXPECT_TRUE(XmlElement::isElement(prefixedP, ElementId(w, p)));
    EXPECT_FALSE(XmlElement::isElement(prefixedP, NamespaceName::nil, p));
    EXPECT_FALSE(XmlNamespace::isNamespace(nullptr, w));
    // A null declaration counts as having the nil prefix, so nodes without a namespace and nodes
    // in a default one match alike.
    EXPECT_TRUE(XmlNamespace::isNamespace(nullptr, NamespaceName::nil));
}

TEST_F(XmlNodeTest, AttributesAreFoundByPrefixOrByDeclaration) {
    XmlDocSPtr doc = parse("<w:p xmlns:w=\"urn:w\" xmlns:x=\"urn:w\" val=\"plain\" w:val=\"w\" x:val=\"x\" w:e=\"\"/>");
    xmlNode* p = root(doc);
    const NamespaceName w("w");
    // Three attributes share the local name val, and w and x are bound to the same URI. Only the
    // prefix can tell them apart, so these lookups show that the URI plays no part.
    EXPECT_STREQ("plain", text(XmlElement::getAttributeValue(p, NamespaceName::nil, AttributeName("val"))));
    EXPECT_STREQ("w", text(XmlElement::getAttributeValue(p, AttributeId(w, AttributeName("val")))));
    EXPECT_STREQ("x", text(XmlElement::getAttributeValue(p, NamespaceName("x"), AttributeName("val"))));
    // An attribute that is present but empty gives an empty string, while a missing one gives
    // null. Callers can tell the two apart only by testing the pointer.
    ASSERT_NE(nullptr, XmlElement::getAttributeValue(p, w, AttributeName("e")));
    EXPECT_STREQ("", text(XmlElement::getAttributeValue(p, w, AttributeName("e"))));
    EXPECT_EQ(nullptr, XmlElement::getAttributeValue(p, w, AttributeName("missing")));
    EXPECT_EQ(nullptr, XmlElement::getAttributeValue(nullptr, w, AttributeName("val")));

    xmlNs* x = XmlNode::searchNamespace(p, NamespaceName("x"));
    // Here the attribute is selected by declaration instead of prefix, and its value is read from
    // its first text child. In the next check a null declaration selects the attribute without a
    // namespace.
    EXPECT_STREQ("x", text(XmlElement::getAttribute(p, x, AttributeName("val"))->children->content));
    EXPECT_STREQ("plain", text(XmlElement::getAttribute(p, static_cast<xmlNs*>(nullptr), AttributeName("val"))->children->content));
}

TEST_F(XmlNodeTest, NewAttributeAppendsAndNeverReplaces) {
    XmlDocSPtr doc = parse("<a k=\"1\"/>");
    // The value goes in as plain text; the ampersand becomes an entity only when the tree is
    // serialized.
    ASSERT_EQ(qv::ok, XmlElement::newAttribute(root(doc), nullptr, AttributeName("m"), AttributeValue("a&b")));
    // The name k is already taken, and the call still succeeds. The element then carries k twice,
    // which is not well-formed XML, so a caller that needs unique names must look for the
    // attribute first.
    ASSERT_EQ(qv::ok, XmlElement::newAttribute(root(doc), nullptr, AttributeName("k"), AttributeValue("2")));
    EXPECT_EQ("<a k=\"1\" m=\"a&amp;b\" k=\"2\"/>", markup(root(doc)));
    EXPECT_EQ(qv::null, XmlElement::newAttribute(nullptr, nullptr, AttributeName("k"), AttributeValue("2")));

    xmlAttr* standalone = nullptr;
    // Without an element to hang on, the new attribute belongs to the caller until a wrapper or a
    // tree takes it over.
    ASSERT_EQ(qv::ok, XmlAttribute::newAttribute(nullptr, AttributeName("s"), AttributeValue("v"), standalone));
    EXPECT_EQ(nullptr, standalone->parent);
    // An owned wrapper frees it.
    XmlAttributeSPtr wrapper = XmlAttributeFactory::create(standalone, doc, XmlObject::owned);
    EXPECT_EQ(standalone, wrapper->attribute());
    EXPECT_EQ(doc, wrapper->doc());
}

TEST_F(XmlNodeTest, CloneAttributeNeverPointsIntoAnotherTree) {
    XmlDocSPtr source = parse("<w:a xmlns:w=\"urn:w\" w:val=\"1\" plain=\"2\" w:e=\"\"><w:b/></w:a>");
    xmlNode* sourceRoot = root(source);
    // Same tree: the very declaration is used.
    xmlNode* b = sourceRoot->children;
    ASSERT_EQ(qv::ok, XmlAttribute::cloneAttribute(sourceRoot->properties, b));
    // Comparing pointers instead of URIs proves that no second declaration was made for the copy.
    EXPECT_EQ(sourceRoot->properties->ns, b->properties->ns);

    // Another tree: a declaration of the same prefix and URI in scope there.
    XmlDocSPtr target = parse("<t xmlns:w=\"urn:other\"><u/></t>");
    xmlNode* u = root(target)->children;
    // The target already binds w to urn:other, so the declaration in scope cannot serve. A new
    // xmlns:w for urn:w is placed on u itself, where it hides the outer one.
    ASSERT_EQ(qv::ok, XmlAttribute::cloneAttribute(sourceRoot->properties, u));
    ASSERT_EQ(qv::ok, XmlAttribute::cloneAttribute(sourceRoot->properties->next, u));
    // This second w attribute finds the declaration the first copy put on u; the expected markup
    // holds xmlns:w once.
    ASSERT_EQ(qv::ok, XmlAttribute::cloneAttribute(sourceRoot->properties->next->next, u));
    EXPECT_EQ("<u xmlns:w=\"urn:w\" w:val=\"1\" plain=\"2\" w:e=\"\"/>", markup(u));
    // The copy must refer to a declaration owned by its own tree. A pointer to the source's xmlNs
    // would dangle as soon as that document is freed.
    EXPECT_EQ(u->nsDef, u->properties->ns);

    EXPECT_EQ(qv::null, XmlAttribute::cloneAttribute(nullptr, u));
}

// Text content is defined for an element with no children or with a single text node. A comment,
// child element or CDATA section makes the call fail, even when text stands beside it.
TEST_F(XmlNodeTest, TextContent) {
    struct Row {
        const char* xml;
        qv::ECode code;
        const char* content;
    } rows[] = {
        {"<a>one</a>", qv::ok, "one"},
        {"<a/>", qv::ok, ""},
        {"<a>one<!--c--></a>", qv::invalidDataFormat, ""},
        {"<a><b/></a>", qv::invalidDataFormat, ""},
        {"<a><![CDATA[x]]></a>", qv::invalidDataFormat, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        XmlDocSPtr doc = parse(row.xml);
        // The preset value shows that the output is overwritten in every row: a failing call
        // leaves it empty, not stale.
        std::string content = "stale";
        EXPECT_EQ(row.code, XmlElement::getTextContent(root(doc), content));
        EXPECT_EQ(row.content, content);
        // The failing rows leave an error behind, which must not carry over into the next row.
        qv::resetError();
    }
    XmlDocSPtr doc = parse("<a>one</a>");
    std::string content;
    // A text node may be passed directly and yields its own content.
    ASSERT_EQ(qv::ok, XmlElement::getTextContent(root(doc)->children, content));
    EXPECT_EQ("one", content);
    EXPECT_EQ(qv::null, XmlElement::getTextContent(nullptr, content));
}

TEST_F(XmlNodeTest, SetTextContentIsTakenLiterally) {
    XmlDocSPtr doc = parse("<a>old<b/>more</a>");
    xmlNode* a = root(doc);
    // The string already contains "&amp;" to show that nothing is decoded. It is stored character
    // for character, and serializing escapes its ampersand once more, giving "&amp;amp;".
    ASSERT_EQ(qv::ok, XmlElement::setTextContent("a<b&c&amp;", a));
    ASSERT_NE(nullptr, a->children);
    // First and last child being the same node proves that the old text, the b element and the
    // trailing text were all replaced by one node.
    EXPECT_EQ(a->children, a->last);
    EXPECT_EQ(XML_TEXT_NODE, a->children->type);
    EXPECT_STREQ("a<b&c&amp;", text(a->children->content));
    EXPECT_EQ("<a>a&lt;b&amp;c&amp;amp;</a>", markup(a));
    ASSERT_EQ(qv::ok, XmlElement::setTextContent("", a));
    // An empty string leaves the element with no children at all, not with an empty text node.
    EXPECT_EQ(nullptr, a->children);
}

TEST_F(XmlNodeTest, CloneElementMovesOnlyBorrowedDetachedNodesOfTheSameDocument) {
    XmlDocSPtr doc = parse("<r xmlns:w=\"urn:w\"><w:x><w:y/></w:x><target/></r>");
    xmlNode* x = root(doc)->children;
    xmlNode* target = x->next;

    // Borrowed but still linked: copied.
    xmlNode* placed = nullptr;
    // The node still has a parent, so taking it would change the tree it sits in; the target gets
    // a copy instead.
    ASSERT_EQ(qv::ok, XmlElement::cloneElement(XmlElementFactory::create(x, doc, XmlObject::borrowed), target, placed));
    EXPECT_NE(x, placed);

    // Borrowed and detached: moved.
    xmlUnlinkNode(x);
    // Unlinking clears the parent and sibling links but keeps the document. With no tree holding
    // the node and a wrapper that does not own it, it can be linked in without a copy.
    ASSERT_EQ(qv::ok, XmlElement::cloneElement(XmlElementFactory::create(x, doc, XmlObject::borrowed), target, placed));
    EXPECT_EQ(x, placed);
    EXPECT_EQ("<target><w:x><w:y/></w:x><w:x><w:y/></w:x></target>", markup(target));

    // Owned: copied, the wrapper still frees its own node.
    xmlNode* own = nullptr;
    ASSERT_EQ(qv::ok, XmlNode::lazyCopy(x, own));
    {
        // The inner scope destroys the wrapper, and its node with it, before the target is
        // examined again. Had the node itself been linked in, the target would now hold freed
        // memory.
        XmlElementSPtr owned = XmlElementFactory::create(own, doc, XmlObject::owned);
        ASSERT_EQ(qv::ok, XmlElement::cloneElement(owned, target, placed));
        EXPECT_NE(own, placed);
    }
    // The three children are the copy of the linked node, the moved node and the copy of the owned
    // one.
    EXPECT_EQ(3, static_cast<int>(xmlChildElementCount(target)));

    // From another document: a deep copy with its namespace declared.
    XmlDocSPtr other = parse("<o xmlns:w=\"urn:w\" xmlns:v=\"urn:v\"><v:z w:k=\"1\">t</v:z></o>");
    // The target document knows w but not v. The copy uses the existing w, and the missing v is
    // declared at the document root, not on the copied element.
    ASSERT_EQ(qv::ok, XmlElement::cloneElement(XmlElementFactory::create(root(other)->children, other, XmlObject::borrowed),
                                               target, placed));
    EXPECT_EQ(doc.get(), placed->doc);
    EXPECT_EQ("<r xmlns:w=\"urn:w\" xmlns:v=\"urn:v\"><target><w:x><w:y/></w:x><w:x><w:y/></w:x><w:x><w:y/></w:x>"
              "<v:z w:k=\"1\">t</v:z></target></r>",
              markup(root(doc)));

    EXPECT_EQ(qv::null, XmlElement::cloneElement(XmlElementSPtr(), target));
    qv::resetError();
    EXPECT_EQ(qv::null, XmlElement::cloneElement(XmlElementFactory::create(x, doc, XmlObject::borrowed), nullptr));
    qv::resetError();
    XmlElementSPtr released = XmlElementFactory::create(x, doc, XmlObject::owned);
    // The node sits in the target by now, so the owned wrapper must give it up or it would be
    // freed twice. A released wrapper holds no element, and cloning from it fails like cloning
    // from a null one.
    EXPECT_EQ(x, released->release());
    EXPECT_EQ(qv::null, XmlElement::cloneElement(released, target));
}

TEST_F(XmlNodeTest, DocumentOrderWalks) {
    XmlDocSPtr doc = parse("<!--before--><a><b><c/>t</b><d><e/></d></a><!--after-->");
    xmlNode* a = root(doc);
    // Follows a step function until it returns null and joins the names it meets. Comments
    // contribute their content, because libxml2 gives every comment node the same name.
    auto names = [](xmlNode* from, xmlNode* walkRoot, xmlNode* (*step)(xmlNode*, xmlNode*)) {
        std::string out;
        for (xmlNode* node = from; node; node = step(node, walkRoot))
            out += std::string(text(node->type == XML_COMMENT_NODE ? node->content : node->name)) + " ";
        return out;
    };
    // Despite the method's name, text nodes are visited as well. The order is parent first, then
    // children, and the walk ends once the subtree of the given root is used up.
    EXPECT_EQ("a b c text d e ", names(a, a, &XmlElement::nextDocElement));
    xmlNode* b = a->children;
    EXPECT_EQ("b c text ", names(b, b, &XmlElement::nextDocElement));
    // Without a root the walk climbs out of a and goes on to the comment behind it at document
    // level.
    EXPECT_EQ("b c text d e after ", names(b, nullptr, &XmlElement::nextDocElement));
    // This step skips the subtree of the current node: from b it goes to d, then up through a to
    // the comment after it. With a as root, the climb stops there and the comment is not reached.
    EXPECT_EQ("b d after ", names(b, nullptr, &XmlElement::nextNotChildElement));
    EXPECT_EQ("b d ", names(b, a, &XmlElement::nextNotChildElement));
    EXPECT_EQ(nullptr, XmlElement::nextNotChildElement(a, a));
    xmlNode* e = b->next->children;
    // The exact reverse of the forward order: from d the step enters b at its deepest last
    // descendant, the text, and reaches b itself only after its children.
    EXPECT_EQ("e d text c b a ", names(e, a, &XmlElement::previousDocElement));
    EXPECT_EQ(a->prev, XmlElement::previousDocElement(a, nullptr));
    EXPECT_EQ(nullptr, XmlElement::previousDocElement(a->prev, nullptr)) << "its parent is the document";
}

TEST_F(XmlNodeTest, ChildrenAndAncestorsByName) {
    XmlDocSPtr doc = parse("<w:r xmlns:w=\"urn:w\" xmlns:x=\"urn:x\"><x:t/><w:t>a</w:t><t/><w:rPr/></w:r>");
    xmlNode* r = root(doc);
    xmlNs* w = XmlNode::searchNamespace(r, NamespaceName("w"));
    xmlNs* x = XmlNode::searchNamespace(r, NamespaceHref("urn:x"));
    ASSERT_NE(nullptr, w);
    ASSERT_NE(nullptr, x);
    EXPECT_EQ(nullptr, XmlNode::searchNamespace(r, NamespaceName("q")));

    // x:t comes first and has the same local name, so the search has to compare the prefix too.
    xmlNode* wt = XmlNode::getNamedChild(r, NamespaceName("w"), ElementName("t"));
    ASSERT_NE(nullptr, wt);
    EXPECT_EQ(w, wt->ns);
    // The nil prefix picks the third child, the only t without a prefix.
    EXPECT_EQ(r->children->next->next, XmlNode::getNamedChild(r, NamespaceName::nil, ElementName("t")));
    std::vector<xmlNode*> all;
    XmlNode::getNamedChildren(r, BAD_CAST "t", all);
    // With only a local name given, x:t, w:t and t are all collected, whatever their namespace.
    EXPECT_EQ(3u, all.size());
    // The search starts at the text node and climbs to the root. The same name with the x
    // declaration finds nothing, so the namespace has to match as well.
    EXPECT_EQ(r, XmlNode::getNamedAncestor(wt->children, w, BAD_CAST "r"));
    EXPECT_EQ(nullptr, XmlNode::getNamedAncestor(wt->children, x, BAD_CAST "r"));
    EXPECT_TRUE(XmlNode::nodeInSubtrees(wt->children, {r}));
    // The list names subtree roots. x:t is a sibling of w:t and not an ancestor of the text, so
    // its subtree does not contain it.
    EXPECT_FALSE(XmlNode::nodeInSubtrees(wt->children, {r->children}));
    EXPECT_FALSE(XmlNode::nodeInSubtrees(nullptr, {r}));
}

TEST_F(XmlNodeTest, GetOrAddNamedChildAndInsertions) {
    XmlDocSPtr doc = parse("<w:p xmlns:w=\"urn:w\"><w:r/></w:p>");
    xmlNode* p = root(doc);
    xmlNs* w = p->nsDef;
    xmlNode* r = p->children;

    xmlNode* rPr = XmlNode::getOrAddNamedChild(r, BAD_CAST "rPr", w, XmlNode::first);
    ASSERT_NE(nullptr, rPr);
    EXPECT_EQ(rPr, r->children) << "a parent without children gets the child whatever the position";
    xmlNode* pPr = XmlNode::getOrAddNamedChild(p, BAD_CAST "pPr", w, XmlNode::first);
    EXPECT_EQ(pPr, p->children);
    xmlNode* last = XmlNode::getOrAddNamedChild(p, BAD_CAST "end", w, XmlNode::last);
    EXPECT_EQ(last, p->last);
    // The child exists already, so it is returned where it stands; the requested position matters
    // only when a new one is created.
    EXPECT_EQ(pPr, XmlNode::getOrAddNamedChild(p, BAD_CAST "pPr", w, XmlNode::last));
    EXPECT_EQ("<w:p xmlns:w=\"urn:w\"><w:pPr/><w:r><w:rPr/></w:r><w:end/></w:p>", markup(p));

    xmlNode* first = xmlNewDocNode(doc.get(), w, BAD_CAST "first", nullptr);
    // Both cases of the insertion are covered: a parent that already has children here, and one
    // without any below. Once linked, the nodes belong to the tree and need no freeing.
    EXPECT_EQ(first, XmlNode::addFirstChild(p, first));
    xmlNode* only = xmlNewDocNode(doc.get(), w, BAD_CAST "only", nullptr);
    EXPECT_EQ(only, XmlNode::addFirstChild(last, only));

    // The wrapper takes the node's place among its siblings, between pPr and end, and the node
    // becomes its only child.
    xmlNode* ins = XmlNode::wrapNode(r, w, BAD_CAST "ins");
    ASSERT_NE(nullptr, ins);
    EXPECT_EQ(r, ins->children);
    EXPECT_EQ(r, ins->last);
    EXPECT_EQ("<w:p xmlns:w=\"urn:w\"><w:first/><w:pPr/><w:ins><w:r><w:rPr/></w:r></w:ins><w:end><w:only/></w:end></w:p>",
              markup(p));
    xmlNode* detached = xmlNewDocNode(doc.get(), w, BAD_CAST "detached", nullptr);
    EXPECT_EQ(nullptr, XmlNode::wrapNode(detached, w, BAD_CAST "x")) << "it has no place to take";
    // The refused node was never linked, so it still belongs to the test and has to be freed here.
    xmlFreeNode(detached);
}

TEST_F(XmlNodeTest, GetOrAddNamespace) {
    XmlDocSPtr doc = parse("<w:d xmlns:w=\"urn:w\"><e/></w:d>");
    xmlNode* e = root(doc)->children;
    xmlNs* ns = nullptr;
    // Found by prefix: the URI is not compared, nothing is added.
    ASSERT_EQ(qv::ok, XmlNode::getOrAddNamespace(e, NamespaceName("w"), NamespaceHref("urn:other"), ns));
    // The returned declaration carries urn:w although urn:other was asked for. A caller that
    // depends on the URI has to compare it itself.
    EXPECT_EQ(root(doc)->nsDef, ns);
    EXPECT_EQ(nullptr, e->nsDef);
    // Nil prefix: found by URI.
    ASSERT_EQ(qv::ok, XmlNode::getOrAddNamespace(e, NamespaceName::nil, NamespaceHref("urn:w"), ns));
    EXPECT_EQ(root(doc)->nsDef, ns);
    // Missing: declared on the node.
    ASSERT_EQ(qv::ok, XmlNode::getOrAddNamespace(e, NamespaceName("v"), NamespaceHref("urn:v"), ns));
    EXPECT_EQ(e->nsDef, ns);
    EXPECT_STREQ("urn:v", text(ns->href));
    EXPECT_EQ(qv::null, XmlNode::getOrAddNamespace(nullptr, NamespaceName("v"), NamespaceHref("urn:v"), ns));
}

TEST_F(XmlNodeTest, PromoteNamespacesDeclaresEverythingOnceAtTheRoot) {
    // Covers four cases: w repeated below the root, x as a second prefix for the URI of w, c
    // unknown to the root, and a default namespace unknown to it.
    XmlDocSPtr doc = parse("<w:d xmlns:w=\"urn:w\">"
                           "<w:p xmlns:w=\"urn:w\"><x:q xmlns:x=\"urn:w\"/></w:p>"
                           "<c:chart xmlns:c=\"urn:c\" c:k=\"1\"/>"
                           "<m xmlns=\"urn:m\"><n/></m>"
                           "</w:d>");
    // x:q becomes w:q because the root already binds urn:w to w, and the default urn:m is added at
    // the root under the prefix "default". The inner xmlns:w and xmlns:c vanish since the root has
    // the same prefix and URI; xmlns:x and the unprefixed urn:m have no such twin there and stay.
    ASSERT_EQ(qv::ok, XmlNode::promoteNamespaces(root(doc)));
    // Declarations left unused stay where they were.
    EXPECT_EQ("<w:d xmlns:w=\"urn:w\" xmlns:c=\"urn:c\" xmlns:default=\"urn:m\">"
              "<w:p><w:q xmlns:x=\"urn:w\"/></w:p><c:chart c:k=\"1\"/>"
              "<default:m xmlns=\"urn:m\"><default:n/></default:m></w:d>",
              markup(root(doc)));
    // Declared at the root only: the tree stays as it is.
    const std::string flat = "<w:d xmlns:w=\"urn:w\" xmlns=\"urn:m\"><w:t xml:space=\"preserve\"> a </w:t>"
                             "<n w:k=\"1\"/></w:d>";
    XmlDocSPtr rootOnly = parse(flat);
    ASSERT_EQ(qv::ok, XmlNode::promoteNamespaces(root(rootOnly)));
    EXPECT_EQ(flat, markup(root(rootOnly)));
    XmlDocSPtr textual = parse("<a>t</a>");
    // A text node is accepted and reported as success, since it has no namespaces to promote.
    EXPECT_EQ(qv::ok, XmlNode::promoteNamespaces(root(textual)->children));
    EXPECT_EQ(qv::null, XmlNode::promoteNamespaces(nullptr));
}

// Declarations below the root that only repeat the root's are dropped
// without the library's walk; the tree comes out as the library leaves it.
TEST_F(XmlNodeTest, PromoteNamespacesLeavesWhatTheLibrarysReconcilingLeaves) {
    const char* const rows[] = {
        // Repeats of a declaration the root lacks, which the promotion adds.
        "<w:d xmlns:w=\"urn:w\"><w:p><a:g xmlns:a=\"urn:a\"><a:h/></a:g></w:p><a:g xmlns:a=\"urn:a\"/></w:d>",
        // Repeats of the root's own, default namespace included.
        "<d xmlns=\"urn:d\" xmlns:w=\"urn:w\"><w:p xmlns:w=\"urn:w\"><e xmlns=\"urn:d\" w:k=\"1\"/></w:p></d>",
        // A prefix bound to another URI below: no longer only repeats.
        "<w:d xmlns:w=\"urn:w\"><w:p xmlns:w=\"urn:x\"><w:q xmlns:w=\"urn:w\"><w:r/></w:q></w:p></w:d>",
        // A repeat and another URI under a prefix the root uses.
        "<w:d xmlns:w=\"urn:w\" xmlns:a=\"urn:a\"><a:g xmlns:a=\"urn:a\"/><a:g xmlns:a=\"urn:b\" a:k=\"1\"/></w:d>",
        // Declarations inside declaring elements, and an attribute of the xml namespace.
        "<w:d xmlns:w=\"urn:w\"><a:g xmlns:a=\"urn:a\"><b:h xmlns:b=\"urn:b\" xmlns:a=\"urn:a\"><a:i b:k=\"1\"/>"
        "</b:h></a:g><w:t xml:space=\"preserve\"> </w:t><c:j xmlns:c=\"urn:c\"/></w:d>",
    };
    for (const char* row : rows) {
        SCOPED_TRACE(row);
        XmlDocSPtr reconciled = parse(row);
        // Builds the reference result in two steps whose order matters. Nodes hold bare pointers
        // to their declarations, so they have to point at the root's before the repeated ones
        // below are removed.
        ASSERT_EQ(qv::ok, detail::pointAtRootDeclarations(root(reconciled), root(reconciled)));
        ASSERT_EQ(qv::ok, detail::removeRedundantDeclarations(root(reconciled)));
        XmlDocSPtr promoted = parse(row);
        ASSERT_EQ(qv::ok, XmlNode::promoteNamespaces(root(promoted)));
        EXPECT_EQ(markup(root(reconciled)), markup(root(promoted)));
        // The parse names the declaring elements; only their subtrees are walked.
        XmlDocSPtr parsed;
        std::vector<xmlNode*> declaring;
        // The vector receives pointers into the parsed tree, so it is usable only as long as that
        // document and those nodes exist.
        ASSERT_EQ(qv::ok, XmlDoc::parse("row", row, mem::nullMemoryManager, parsed, &declaring));
        // Guards the comparison below: with an empty list the row would not exercise the walk over
        // the declaring elements.
        EXPECT_FALSE(declaring.empty());
        ASSERT_EQ(qv::ok, XmlNode::promoteParsedNamespaces(root(parsed), declaring));
        EXPECT_EQ(markup(root(reconciled)), markup(root(parsed)));
    }
}

// Copies into another document carry what they need and nothing else.
TEST_F(XmlNodeTest, MoveElementWritesWhatCloneElementWrites) {
    // Declarations at the source root and on the element itself, and short
    // texts that the parser shares; the target's root declares only w.
    const std::string source = "<s xmlns:w=\"urn:w\" xmlns:v=\"urn:v\"><w:p v:a=\"1\"><w:t>x</w:t></w:p>"
                               "<w:tbl xmlns:m=\"urn:m\"><m:c w:k=\"0\"> </m:c></w:tbl><w:p><v:t>y</v:t></w:p></s>";
    // The first and third source elements use v, and the middle one uses only w and its own m.
    // When v or urn:v clashes with the target's root, those two are copied and one is moved.
    const struct {
        const char* name;
        const char* target;
        unsigned moved; // of the three elements
    } rows[] = {
        {"every prefix free or bound alike", "<w:d xmlns:w=\"urn:w\"><w:body/></w:d>", 3},
        {"v bound to another URI: the elements using v are copied",
         "<w:d xmlns:w=\"urn:w\" xmlns:v=\"urn:other\"><w:body/></w:d>", 1},
        {"urn:v bound to another prefix: the elements using v are copied",
         "<w:d xmlns:w=\"urn:w\" xmlns:x=\"urn:v\"><w:body/></w:d>", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string written[2];
        for (const bool move : {false, true}) {
            SCOPED_TRACE(move ? "moved" : "cloned");
            XmlDocSPtr from = parse(source);
            XmlDocSPtr to = parse(row.target);
            xmlNode* body = root(to)->children;
            unsigned moved = 0;
            for (xmlNode* node = root(from)->children; node;) {
                // The successor is read first, because a move takes the node out of the source
                // list and its next pointer no longer leads through it.
                xmlNode* next = node->next;
                const XmlElementSPtr element = XmlElementFactory::create(node, from, XmlObject::borrowed);
                xmlNode* placed = nullptr;
                ASSERT_EQ(qv::ok, move ? XmlElement::moveElement(element, body, placed)
                                       : XmlElement::cloneElement(element, body, placed));
                EXPECT_EQ(to.get(), placed->doc);
                // Only a move hands back the very node that was passed in, so comparing pointers
                // counts the moves.
                moved += placed == node;
                node = next;
            }
            EXPECT_EQ(move ? row.moved : 0u, moved);
            // A moved element leaves the source and a copied one stays, so the two counts add up
            // to three.
            EXPECT_EQ(3u - moved, xmlChildElementCount(root(from)));
            written[move] = markup(root(to));
            // The moved nodes live on with the target once the source is gone.
            from.reset();
            // libxml2 can keep names and short texts in a dictionary that belongs to the document.
            // Serializing again after the source is freed would expose a moved node that still
            // points into it.
            EXPECT_EQ(written[move], markup(root(to)));
        }
        EXPECT_EQ(written[0], written[1]);
    }
}

TEST_F(XmlNodeTest, MoveElementCopiesWhatItMayNotTake) {
    XmlDocSPtr doc = parse("<r xmlns:w=\"urn:w\"><w:x/><target/></r>");
    XmlDocSPtr other = parse("<o xmlns:w=\"urn:w\"><w:y/></o>");
    xmlNode* target = root(doc)->last;
    xmlNode* placed = nullptr;

    // A node of the target's own document (given a second time): copied.
    xmlNode* x = root(doc)->children;
    ASSERT_EQ(qv::ok, XmlElement::moveElement(XmlElementFactory::create(x, doc, XmlObject::borrowed), target, placed));
    EXPECT_NE(x, placed);
    EXPECT_EQ(target, x->next) << "the original stays where it was";

    // An owned node of another document: copied, the wrapper frees its own.
    xmlNode* own = nullptr;
    ASSERT_EQ(qv::ok, XmlNode::lazyCopy(root(other)->children, own));
    {
        const XmlElementSPtr owned = XmlElementFactory::create(own, other, XmlObject::owned);
        ASSERT_EQ(qv::ok, XmlElement::moveElement(owned, target, placed));
        EXPECT_NE(own, placed);
    }
    // Checked after the owned wrapper is gone, so the second child has to be an independent copy.
    EXPECT_EQ("<target><w:x/><w:y/></target>", markup(target));

    EXPECT_EQ(qv::null, XmlElement::moveElement(XmlElementSPtr(), target, placed));
    qv::resetError();
    EXPECT_EQ(qv::null, XmlElement::moveElement(XmlElementFactory::create(x, doc, XmlObject::borrowed), nullptr,
                                                placed));
    qv::resetError();
}

TEST_F(XmlNodeTest, CloneNodeReconcilesOnlyTheCopiedSubtree) {
    XmlDocSPtr source = parse("<s xmlns:w=\"urn:w\" xmlns:v=\"urn:v\"><w:p v:a=\"1\"><w:t>x</w:t></w:p>tail</s>");
    XmlDocSPtr target = parse("<w:d xmlns:w=\"urn:w\"><w:body/><q:other xmlns:q=\"urn:w\"/></w:d>");
    xmlNode* body = root(target)->children;
    xmlNode* copy = nullptr;
    // Both documents bind w to urn:w, but only the source declares v, so one namespace can be
    // reused and one has to be added.
    ASSERT_EQ(qv::ok, XmlNode::cloneNode(root(source)->children, body, copy));
    EXPECT_EQ(body->last, copy);
    EXPECT_EQ(target.get(), copy->doc);
    // The root's w is used, v is added there; q:other, outside the copy, is untouched.
    EXPECT_EQ("<w:d xmlns:w=\"urn:w\" xmlns:v=\"urn:v\"><w:body><w:p v:a=\"1\"><w:t>x</w:t></w:p></w:body>"
              "<q:other xmlns:q=\"urn:w\"/></w:d>",
              markup(root(target)));

    // A text node is copied too (it has no namespaces to reconcile).
    ASSERT_EQ(qv::ok, XmlNode::cloneNode(root(source)->last, body, copy));
    EXPECT_EQ(XML_TEXT_NODE, copy->type);
    EXPECT_STREQ("tail", text(copy->content));

    EXPECT_EQ(qv::null, XmlNode::cloneNode(nullptr, body));
    qv::resetError();
    EXPECT_EQ(qv::null, XmlNode::cloneNode(copy, nullptr));
}

TEST_F(XmlNodeTest, UnlinkedAndLazyCopies) {
    XmlDocSPtr source = parse("<s xmlns:w=\"urn:w\"><w:p w:k=\"1\">t</w:p></s>");
    XmlDocSPtr target = XmlDocFactory::create(XmlDoc::standaloneYes);
    xmlNode* copy = nullptr;
    // The copy gets the target as its document but no parent. With no ancestor to supply xmlns:w,
    // the declaration is placed on the copy itself.
    ASSERT_EQ(qv::ok, XmlNode::cloneNodeUnlinked(root(source)->children, target, copy));
    EXPECT_EQ(target.get(), copy->doc);
    EXPECT_EQ(nullptr, copy->parent);
    EXPECT_EQ("<w:p xmlns:w=\"urn:w\" w:k=\"1\">t</w:p>", markup(copy));
    // Nothing else would free the detached copy. The wrapper is created after the document and is
    // therefore destroyed before it.
    XmlElementSPtr ownsCopy = XmlElementFactory::create(copy, target, XmlObject::owned);
    EXPECT_EQ(qv::null, XmlNode::cloneNodeUnlinked(root(source), XmlDocSPtr(), copy));
    qv::resetError();

    xmlNode* lazy = nullptr;
    ASSERT_EQ(qv::ok, XmlNode::lazyCopy(root(source)->children, lazy));
    // Unlike the unlinked clone above, a lazy copy belongs to no document yet, though it too
    // carries the declarations it needs.
    EXPECT_EQ(nullptr, lazy->doc);
    EXPECT_EQ(nullptr, lazy->parent);
    EXPECT_EQ("<w:p xmlns:w=\"urn:w\" w:k=\"1\">t</w:p>", markup(lazy));
    XmlElementSPtr ownsLazy = XmlElementFactory::create(lazy, source, XmlObject::owned);
    EXPECT_EQ(qv::null, XmlNode::lazyCopy(nullptr, lazy));
}

TEST_F(XmlNodeTest, ChecksumFeedsPrefixesAttributesAndTextButNoElementNames) {
    auto checksumOf = [](const std::string& xml) {
        XmlDocSPtr doc = parse(xml);
        unsigned long long checksum = 0;
        EXPECT_EQ(qv::ok, XmlNode::getChecksum(root(doc), checksum));
        return checksum;
    };
    // Both inputs differ only in the element name, so they share one fixed value. The literal also
    // pins the algorithm: a change to the bytes fed would alter it.
    EXPECT_EQ(0x1DE31C5F2D871ADBull, checksumOf("<a x=\"1\">t</a>"));
    EXPECT_EQ(0x1DE31C5F2D871ADBull, checksumOf("<b x=\"1\">t</b>"));
    EXPECT_EQ(0ull, checksumOf("<a/>"));
    // The prefix goes into the checksum, its URI does not. Binding p to another URI changes
    // nothing, while renaming p to q does.
    EXPECT_EQ(checksumOf("<p:a xmlns:p=\"urn:one\"/>"), checksumOf("<p:b xmlns:p=\"urn:two\"/>"));
    // The node kind is not fed either, so a text and a comment with equal content cannot be told
    // apart.
    EXPECT_EQ(checksumOf("<a>t</a>"), checksumOf("<a><!--t--></a>"));
    EXPECT_NE(checksumOf("<a x=\"1\">t</a>"), checksumOf("<a x=\"1\">u</a>"));
    EXPECT_NE(checksumOf("<p:a xmlns:p=\"urn:one\"/>"), checksumOf("<q:a xmlns:q=\"urn:one\"/>"));

    // Opening (prefix, attributes), children in order, then content; each part ends with a zero byte.
    const char fed[] = "w\0w\0k\0v\0e\0\0t\0c\0";
    math::Crc64 expected;
    // The array has 16 bytes: 15 written out, plus the terminator the compiler appends, which is
    // not part of the input and is left out.
    expected.process_bytes(fed, sizeof fed - 1);
    EXPECT_EQ(expected.checksum(), checksumOf("<w:a xmlns:w=\"urn:w\" w:k=\"v\"><b e=\"\"><i>t</i></b><!--c--></w:a>"));

    unsigned long long unchanged = 42;
    EXPECT_EQ(qv::null, XmlNode::getChecksum(nullptr, unchanged));
    // On failure the output keeps its old value, unlike getTextContent, which clears it.
    EXPECT_EQ(42ull, unchanged);
}

TEST_F(XmlNodeTest, DumpNode) {
    XmlDocSPtr doc = parse("<a><b><c/></b></a>");
    xmlNode* b = root(doc)->children;
    std::string out;
    // The level indents what follows the first line, at two spaces per level: at level 1 the child
    // gets four spaces and the closing tag two. The opening tag is not indented.
    ASSERT_EQ(qv::ok, XmlNode::dump(b, XmlNode::indented, 1, out));
    EXPECT_EQ("<b>\n    <c/>\n  </b>", out);
    out = "unchanged";
    // An out-of-range format is rejected before the output is touched, and the report holds just
    // this one message.
    EXPECT_EQ(qv::invalidArgument, XmlNode::dump(b, static_cast<XmlNode::FormatType>(3), 0, out));
    EXPECT_EQ("unknown FormatType value", xmltest::errorMessages());
    EXPECT_EQ("unchanged", out);
}

} // namespace xml_node_test
