// The extended properties part merged through a merge project: children the
// legs changed apart are kept, children they changed against each other go.

#include "open_xml/part/common/app_properties_part.h"

#include "open_xml/part/part.h"
#include "open_xml/part/tests/part_merge_support.h"
#include "open_xml/part/tests/part_test_support.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace app_properties_part_test {

using ooxml::AppPropertiesPart;

const char theAppType[] = "application/vnd.openxmlformats-officedocument.extended-properties+xml";

// The children stand directly under the root, in its default namespace. vt is declared here too,
// so that a test can use vt elements without declaring it.
std::string app(const std::string& children) {
    return "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><Properties "
           "xmlns='http://schemas.openxmlformats.org/officeDocument/2006/extended-properties' "
           "xmlns:vt='http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes'>" +
           children + "</Properties>";
}

// An empty value gives no element rather than an empty one, which is how a row says that a version
// lacks the child.
std::string child(const char* name, const std::string& value) {
    return value.empty() ? std::string() : "<" + std::string(name) + ">" + value + "</" + name + ">";
}

// The texts are base, leg 1 and leg 2, in this order. The cast in the second callback holds
// because the handler it gets is the one made by the first.
ooxmltest::PartMerge mergeTexts(const std::string (&texts)[3]) {
    return ooxmltest::mergePart(
        "/docProps/app.xml", theAppType, texts,
        [](const orvek::DocumentSPtr& document) { return boost::make_shared<AppPropertiesPart>(document); },
        [](ooxml::PartBase& handler, const orvek::ObjectSPtr& part, orvek::ObjectSPtr& out) {
            return static_cast<AppPropertiesPart&>(handler).explain(part, out);
        });
}

ooxmltest::PartMerge mergeApp(const std::string (&children)[3]) {
    const std::string texts[3] = {app(children[0]), app(children[1]), app(children[2])};
    return mergeTexts(texts);
}

// The root's children as "name=text", in order.
std::string childrenOf(const std::string& text) {
    std::string found;
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    if (!doc)
        return found;
    // Node types are not checked, so a whitespace text node would appear as an entry named "text".
    // The expected strings therefore also require that no such node is left between the children.
    for (xmlNode* node = xmlDocGetRootElement(doc.get())->children; node; node = node->next) {
        // The content covers all descendants, so nested markup is reduced to its text. The string
        // is allocated by libxml2 and must be freed here.
        xmlChar* content = xmlNodeGetContent(node);
        found += (found.empty() ? "" : " ") + std::string(reinterpret_cast<const char*>(node->name)) + "=" +
                 reinterpret_cast<const char*>(content);
        xmlFree(content);
    }
    return found;
}

TEST(AppPropertiesPartTest, ChildrenMergeOneByOne) {
    struct Row {
        const char* name;
        const char* words[3];
        const char* templates[3];
        const char* merged;
    };
    // In the second row Words goes 10, 12, 13: no value is chosen, the element is left out, and
    // the merge still succeeds. In the fourth, the base and leg 1 have no Words at all, so the 7
    // of leg 2 is an addition and not a conflict.
    const Row rows[] = {
        {"leg 1 changes Words and leg 2 Template: both kept",
         {"10", "12", "10"}, {"Normal", "Normal", "Letter"}, "Template=Letter Words=12"},
        {"both change Words to different values: the element goes",
         {"10", "12", "13"}, {"Normal", "Normal", "Normal"}, "Template=Normal"},
        {"both change Words alike: their value",
         {"10", "12", "12"}, {"Normal", "Normal", "Normal"}, "Template=Normal Words=12"},
        {"one leg adds Words", {"", "", "7"}, {"Normal", "Normal", "Normal"}, "Template=Normal Words=7"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string children[3];
        // Words is put before Template in every input, while the expected results have Template
        // first, so each row with both elements also checks the sorting done when the part is
        // packed.
        for (int i = 0; i < 3; ++i)
            children[i] = child("Words", row.words[i]) + child("Template", row.templates[i]);
        const ooxmltest::PartMerge merge = mergeApp(children);
        ASSERT_EQ(qv::ok, merge.code) << merge.report;
        EXPECT_EQ(row.merged, childrenOf(merge.text));
    }
}

TEST(AppPropertiesPartTest, ThePackedPartListsItsChildrenByName) {
    // The names are out of order on purpose. The expected order compares characters by code:
    // AppVersion comes before Application because a capital V sorts before a small l, which a
    // comparison ignoring case would turn round.
    const std::string children = "<Application>Word</Application><TotalTime>3</TotalTime><AppVersion>16.0</AppVersion>"
                                 "<HeadingPairs><vt:vector size='1' baseType='variant'><vt:variant><vt:lpstr>Title"
                                 "</vt:lpstr></vt:variant></vt:vector></HeadingPairs>";
    // Three equal versions leave nothing to decide, so the result shows the packing alone.
    const ooxmltest::PartMerge merge = mergeApp({children, children, children});
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    EXPECT_EQ("AppVersion=16.0 Application=Word HeadingPairs=Title TotalTime=3", childrenOf(merge.text));
    // The root keeps the default namespace; vt is declared once, on the root.
    EXPECT_NE(std::string::npos,
              merge.text.find("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                              "extended-properties\" xmlns:vt="))
        << merge.text;
    // The first and the last occurrence being the same place means there is just one. The check
    // above has already shown that it exists, so two failed searches cannot pass as equal.
    EXPECT_EQ(merge.text.find("xmlns:vt"), merge.text.rfind("xmlns:vt")) << merge.text;
}

// A Strict package names its properties in a namespace of its own: the
// merged root keeps it, so that root and children stay in one vocabulary.
TEST(AppPropertiesPartTest, AStrictPackageKeepsItsNamespace) {
    const std::string strict = "<?xml version='1.0' encoding='UTF-8'?><Properties "
                               "xmlns='http://purl.oclc.org/ooxml/officeDocument/extendedProperties'>"
                               "<Words>1</Words><Template>Normal</Template></Properties>";
    // Both the inputs' root and the output root use the default namespace. With equal prefixes and
    // different URIs, the output root takes the inputs' URI before the children are attached.
    // Matching the text from the root's start tag to its end tag also shows that no child declares
    // a namespace again.
    const ooxmltest::PartMerge merge = mergeTexts({strict, strict, strict});
    ASSERT_EQ(qv::ok, merge.code) << merge.report;
    EXPECT_NE(std::string::npos,
              merge.text.find("<Properties xmlns=\"http://purl.oclc.org/ooxml/officeDocument/extendedProperties\">\n"
                              "  <Template>Normal</Template>\n  <Words>1</Words>\n</Properties>"))
        << merge.text;
}

TEST(AppPropertiesPartTest, TwoChildrenOfOneNameFailTheExplanation) {
    // The handler is called directly, without a merge project, so that the code of the explanation
    // itself can be checked.
    const auto handler = boost::make_shared<AppPropertiesPart>(ooxmltest::makeDocument());
    const ooxml::PartSPtr part = ooxml::PartPartial::Builder()
                                     .set_path(AppPropertiesPart::thePath)
                                     .set_contentType(AppPropertiesPart::theContentType)
                                     .finalize();
    part->presetData(primitive::DataFactory::create(app("<Words>1</Words><Words>2</Words>")));
    orvek::ObjectSPtr out;
    EXPECT_EQ(qv::notUnique, handler->explain(part, out));
    EXPECT_NE(std::string::npos, ooxmltest::takeMessages().find("settings key is not unique"));
    // An empty object is not a part, which is reported as qv::null before any XML is read.
    EXPECT_EQ(qv::null, handler->explain(orvek::ObjectSPtr(), out));
    ooxmltest::takeMessages();
}

} // namespace app_properties_part_test
