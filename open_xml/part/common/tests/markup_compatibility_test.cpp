// The markup-compatibility attributes of a part's root: the union written
// on a merged part, and the prefix lists following renamed prefixes.

#include "open_xml/part/markup_compatibility_part_mixin.h"

#include "core/xml/xml_node.h"
#include "open_xml/part/part_base.h"
#include "open_xml/part/tests/part_test_support.h"

#include <libxml/tree.h>

namespace markup_compatibility_test {

typedef ooxml::MarkupCompatibilityPartMixin Mc;
using ooxmltest::parse;

// The leading blank lets this be appended right behind another attribute. A root with mc:
// attributes needs it, because mcValue looks the attribute up by namespace and not by its written
// prefix.
const std::string theMcDecl = " xmlns:mc='http://schemas.openxmlformats.org/markup-compatibility/2006'";

// The value of the root's mc: attribute; "(none)" when absent.
std::string mcValue(const xml::XmlDocSPtr& doc, const xml::AttributeName& attr) {
    xmlNode* root = xmlDocGetRootElement(doc.get());
    xmlChar* value = xmlGetNsProp(root, attr, Mc::xuri::mc);
    // xmlGetNsProp hands back an allocated copy, so the text is moved into a std::string before
    // the free. An attribute that is present but empty yields "", which keeps it distinct from an
    // absent one: the rows expecting "(none)" really check for removal.
    const std::string text = value ? reinterpret_cast<const char*>(value) : "(none)";
    xmlFree(value);
    return text;
}

// The URI the root declares for a prefix; "(none)" when it declares none.
std::string declared(const xml::XmlDocSPtr& doc, const char* prefix) {
    // The href belongs to the document's tree, so unlike the attribute copy in mcValue there is
    // nothing to free here.
    const xmlNs* ns = xml::XmlNode::searchNamespace(xmlDocGetRootElement(doc.get()), xml::NamespaceName(prefix));
    return ns ? reinterpret_cast<const char*>(ns->href) : "(none)";
}

TEST(MarkupCompatibilityTest, TheOutputListsTheUnionOfTheInputsIgnorableNamespaces) {
    // The inputs are whole documents, output is the root as it stands before the call, and
    // ignorable is the attribute value expected on it afterwards.
    struct Row {
        const char* name;
        std::vector<std::string> inputs;
        std::string output;
        const char* ignorable;
    };
    // Lists are compared by the namespace behind a prefix, not by its spelling. In the first row
    // x1 x2 stand for urn:1 urn:2 and y2 y3 for urn:2 urn:3; the union has three namespaces, which
    // the output calls p1 p2 p3. The second row lists x9 before x1 but expects p1 first, so the
    // input's order does not carry over. In the last row the tab keeps "x2", tab, "x3" together as
    // one word; no such prefix is declared, so it drops out just as ghost does.
    const Row rows[] = {
        {"each input names its own prefixes; the output's prefixes are written",
         {"<r xmlns:x1='urn:1' xmlns:x2='urn:2'" + theMcDecl + " mc:Ignorable='x1 x2'/>",
          "<r xmlns:y2='urn:2' xmlns:y3='urn:3'" + theMcDecl + " mc:Ignorable='y2 y3'/>"},
         "<r xmlns:p1='urn:1' xmlns:p2='urn:2' xmlns:p3='urn:3'/>",
         "p1 p2 p3"},
        {"a namespace the output does not declare is declared under the input's prefix",
         {"<r xmlns:x1='urn:1' xmlns:x9='urn:9'" + theMcDecl + " mc:Ignorable='x9 x1'/>"},
         "<r xmlns:p1='urn:1'/>",
         "p1 x9"},
        {"a prefix the output binds to another namespace cannot be declared: left out",
         {"<r xmlns:p1='urn:9'" + theMcDecl + " mc:Ignorable='p1'/>"},
         "<r xmlns:p1='urn:1'/>",
         "(none)"},
        {"an input prefix without declaration contributes nothing",
         {"<r xmlns:x1='urn:1'" + theMcDecl + " mc:Ignorable='x1 ghost'/>"},
         "<r xmlns:p1='urn:1'/>",
         "p1"},
        {"the output's own earlier value is replaced; nothing left removes it",
         {"<r/>"},
         "<r xmlns:p1='urn:1'" + theMcDecl + " mc:Ignorable='p1'/>",
         "(none)"},
        {"blanks: repeated ones split like one, a tab does not split",
         {"<r xmlns:x1='urn:1' xmlns:x2='urn:2' xmlns:x3='urn:3'" + theMcDecl + " mc:Ignorable='  x1   x2&#9;x3 '/>"},
         "<r xmlns:p1='urn:1' xmlns:p2='urn:2' xmlns:p3='urn:3'/>",
         "p1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Mc::DocSet docs;
        for (const std::string& input : row.inputs)
            docs.insert(parse(input));
        const xml::XmlDocSPtr out = parse(row.output);
        // The row with an earlier value on the output depends on this: if out counted as an input,
        // its own p1 would be listed again instead of the attribute going away.
        docs.insert(out); // the output itself takes no part
        ASSERT_EQ(qv::ok, Mc::setMarkupCompatibilityAttrs(docs, out)) << ooxmltest::takeMessages();
        EXPECT_EQ(row.ignorable, mcValue(out, Mc::xattr::Ignorable));
    }
}

// Whatever is written, every listed prefix is declared on the root; the
// "mc" declaration itself is added when the root has none.
TEST(MarkupCompatibilityTest, EveryWrittenPrefixIsDeclaredOnTheOutputRoot) {
    const xml::XmlDocSPtr input =
        parse("<r xmlns:w14='urn:w14' xmlns:wp14='urn:wp14'" + theMcDecl + " mc:Ignorable='w14 wp14'/>");
    // The root starts with w alone, so w14, wp14 and mc must all be added by the call for the
    // checks below to hold.
    const xml::XmlDocSPtr out = parse("<w:document xmlns:w='urn:w'/>");
    ASSERT_EQ(qv::ok, Mc::setMarkupCompatibilityAttrs({input}, out));
    EXPECT_EQ("w14 wp14", mcValue(out, Mc::xattr::Ignorable));
    EXPECT_EQ("urn:w14", declared(out, "w14"));
    EXPECT_EQ("urn:wp14", declared(out, "wp14"));
    EXPECT_EQ(Mc::xuri::mc.text(), declared(out, "mc"));
    // The text parses back with the same value: no prefix without its declaration.
    const xml::XmlDocSPtr again = parse(ooxmltest::text(out));
    ASSERT_TRUE(again);
    EXPECT_EQ("w14 wp14", mcValue(again, Mc::xattr::Ignorable));
}

TEST(MarkupCompatibilityTest, PreparingAPartRenamesThePrefixesItsListsName) {
    const std::string w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    const std::string w14 = "http://schemas.microsoft.com/office/word/2010/wordml";
    // The two namespaces are bound to a and b here, while the lists expected below use w and w14.
    // The five attributes cover both word forms: bare prefixes, as in 'a b', and qualified names,
    // as in 'b:x'.
    xml::XmlDocSPtr doc = parse("<a:document xmlns:a='" + w + "' xmlns:b='" + w14 + "'" + theMcDecl +
                                " mc:Ignorable='b' mc:MustUnderstand='a b' mc:PreserveAttributes='b:x a:y'"
                                " mc:PreserveElements='b:e' mc:ProcessContent='b:*'/>");
    ASSERT_EQ(qv::ok, ooxml::PartBase::prepare(ooxml::ContentTypeFactory::create(
                                                   "application/vnd.openxmlformats-officedocument."
                                                   "wordprocessingml.document.main+xml"),
                                               doc))
        << ooxmltest::takeMessages();
    EXPECT_EQ("w14", mcValue(doc, Mc::xattr::Ignorable));
    EXPECT_EQ("w w14", mcValue(doc, Mc::xattr::MustUnderstand));
    // In a qualified name the part before the colon alone is replaced, and the words keep their
    // order: 'b:x a:y' becomes 'w14:x w:y'. The same holds for the wildcard below, where 'b:*'
    // keeps its star.
    EXPECT_EQ("w14:x w:y", mcValue(doc, Mc::xattr::PreserveAttributes));
    EXPECT_EQ("w14:e", mcValue(doc, Mc::xattr::PreserveElements));
    EXPECT_EQ("w14:*", mcValue(doc, Mc::xattr::ProcessContent));
}

TEST(MarkupCompatibilityTest, CopyNamespacesMapsThroughTheRemap) {
    // This is the state after a rename: the root already declares b, while the lists still say a.
    // The prefix c is missing from the remap and has to come through unchanged.
    const xml::XmlDocSPtr doc =
        parse("<r xmlns:b='urn:b' xmlns:c='urn:c'" + theMcDecl + " mc:Ignorable='a c' mc:PreserveAttributes='a:x'/>");
    const xml::NamespaceNameRemap remap{{xml::NamespaceName("a"), xml::NamespaceName("b")}};
    ASSERT_EQ(qv::ok, Mc::copyNamespaces(remap, doc));
    EXPECT_EQ("b c", mcValue(doc, Mc::xattr::Ignorable));
    EXPECT_EQ("b:x", mcValue(doc, Mc::xattr::PreserveAttributes));
    EXPECT_EQ("(none)", mcValue(doc, Mc::xattr::MustUnderstand)) << "an attribute without words stays absent";
}

TEST(MarkupCompatibilityTest, MalformedOrImpossibleListsFail) {
    struct Row {
        const char* name;
        std::string root;
        qv::ECode code;
        const char* message;
    };
    // A qualified name needs exactly one colon; 'bx' has none and 'b:x:y' has two. The expected
    // message is empty, so these failures are told apart by their code alone.
    const Row rows[] = {
        {"a qualified name without colon", "<r xmlns:b='urn:b'" + theMcDecl + " mc:PreserveAttributes='bx'/>",
         qv::unexpected, ""},
        {"a qualified name with two colons", "<r xmlns:b='urn:b'" + theMcDecl + " mc:PreserveAttributes='b:x:y'/>",
         qv::unexpected, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The remap is empty, so the failure comes from the form of the word and not from a prefix
        // that could not be mapped.
        EXPECT_EQ(row.code, Mc::copyNamespaces({}, parse(row.root)));
        EXPECT_EQ(row.message, ooxmltest::takeMessages());
    }

    // A namespace the output declares only as its default cannot be named.
    const xml::XmlDocSPtr out = parse("<r xmlns='urn:1'/>");
    // An Ignorable list consists of prefixes, and urn:1 has none on this root. The call has to
    // fail rather than write a list that leaves the namespace out.
    EXPECT_EQ(qv::unexpected, Mc::setNamespaces(std::set<xml::NamespaceHref>{xml::NamespaceHref("urn:1")},
                                                Mc::xattr::Ignorable, out));
    EXPECT_EQ("default namespace can not be set as ignorable", ooxmltest::takeMessages());

    // An empty document pointer is answered with qv::null. The messages are then taken without
    // being compared, as their text is not part of this check.
    EXPECT_EQ(qv::null, Mc::copyNamespaces({}, xml::XmlDocSPtr()));
    ooxmltest::takeMessages();
}

} // namespace markup_compatibility_test
