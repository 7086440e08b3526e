// Drawings and themes merged whole: one XML blob per part, never explained
// finer, written back as the merged blob's element.

#include "open_xml/part/common/drawing_part.h"
#include "open_xml/part/common/theme_part.h"

#include "core/xml/xml_element.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/tests/part_merge_support.h"
#include "open_xml/part/tests/part_test_support.h"
#include "open_xml/part/tests/relationship_test_support.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/object/xml_blob.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace whole_xml_part_test {

using ooxml::ThemePart;

const std::string theA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const std::string theR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Name and body are inserted without escaping, so they must already be valid XML. The r prefix is
// declared even for an empty body, so that a body may use r:embed freely.
std::string theme(const std::string& name, const std::string& body = "") {
    return "<a:theme xmlns:a='" + theA + "' xmlns:r='" + theR + "' name='" + name + "'>" + body + "</a:theme>";
}

// The part gets its XML as raw text; the handler later asks it for the parsed document through
// getXmlDoc.
ooxml::PartSPtr themePart(const std::string& text) {
    const ooxml::PartSPtr part = ooxml::PartPartial::Builder()
                                     .set_path(ooxml::PartPathFactory::create("/word/theme/theme1.xml"))
                                     .set_contentType(ThemePart::theContentType)
                                     .finalize();
    part->presetData(primitive::DataFactory::create(text));
    return part;
}

// With the default empty relationships, explain leaves the relationship ids as they are.
boost::shared_ptr<ThemePart> makeTheme(const orvek::DocumentSPtr& document,
                                       const ooxml::RelationshipPartSPtr& relationships = {}) {
    return boost::make_shared<ThemePart>(document, ooxml::PartPathFactory::create("/word/theme/theme1.xml"),
                                         relationships);
}

TEST(WholeXmlPartTest, AnswersForItsOwnBlobOnly) {
    const auto handler = makeTheme(ooxmltest::makeDocument());
    orvek::ObjectSPtr blob;
    ASSERT_EQ(qv::ok, handler->explain(themePart(theme("t")), blob)) << ooxmltest::takeMessages();
    EXPECT_EQ(ThemePart::desc::theme, blob->descriptor());

    // Each call is bound to the one handler above, and code is the result it must give without
    // filling its output.
    struct Row {
        const char* name;
        std::function<qv::ECode(orvek::ObjectSPtr&)> call;
        qv::ECode code;
    };
    // This is an XML blob just like the theme's and differs in its descriptor, so the two rows
    // using it show that the descriptor decides and not the object's type.
    const orvek::ObjectSPtr foreign = orvek::XmlBlobPartial::Builder().set_descriptor(ooxml::DrawingPart::desc::drawing).finalize();
    // Two kinds of refusal are covered. explain and pack are called directly and answer qv::null
    // to an object of the wrong type. The on... methods look at the descriptor: qv::notInterested
    // for another's object, qv::unable for the handler's own blob, which it recognises but cannot
    // split.
    const Row rows[] = {
        {"explaining what is no part", [&](orvek::ObjectSPtr& out) { return handler->explain(blob, out); }, qv::null},
        {"its own blob cannot be explained finer", [&](orvek::ObjectSPtr& out) { return handler->onExplainObject(blob, out); }, qv::unable},
        {"another blob is not its to explain", [&](orvek::ObjectSPtr& out) { return handler->onExplainObject(foreign, out); }, qv::notInterested},
        {"another blob is not its to pack", [&](orvek::ObjectSPtr& out) { return handler->onPackObject(foreign, out); }, qv::notInterested},
        {"packing what is no blob", [&](orvek::ObjectSPtr& out) { return handler->pack(themePart(theme("t")), out); }, qv::null},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh pointer per row makes the last check meaningful: a refused call must not leave
        // an object behind.
        orvek::ObjectSPtr out;
        EXPECT_EQ(row.code, row.call(out));
        ooxmltest::takeMessages();
        EXPECT_FALSE(out);
    }
}

TEST(WholeXmlPartTest, APackedThemeIsTheMergedBlobsElement) {
    const orvek::DocumentSPtr document = ooxmltest::makeDocument();
    const auto handler = makeTheme(document);
    // The blob comes from a second handler with its own document. The first handler still accepts
    // it, since it recognises blobs by the descriptor and not by who made them.
    const auto other = makeTheme(ooxmltest::makeDocument());
    orvek::ObjectSPtr merged;
    ASSERT_EQ(qv::ok, other->explain(themePart(theme("Merged", "<a:themeElements/>")), merged));
    // Packing the same blob twice must give the same part both times. This would break if packing
    // moved the element out of the blob instead of copying it, or if content from the first pass
    // stayed in the output document.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        orvek::ObjectSPtr out;
        ASSERT_EQ(qv::ok, handler->onPackObject(merged, out)) << ooxmltest::takeMessages();
        const ooxml::PartSPtr part = ooxml::PartPartial::downcast(out);
        ASSERT_TRUE(part);
        EXPECT_EQ("/word/theme/theme1.xml", part->path()->value());
        EXPECT_EQ("application/vnd.openxmlformats-officedocument.theme+xml", part->contentType()->value());
        xml::XmlDocSPtr doc;
        ASSERT_EQ(qv::ok, part->getXmlDoc(doc));
        xmlNode* root = xmlDocGetRootElement(doc.get());
        EXPECT_STREQ("theme", reinterpret_cast<const char*>(root->name));
        xmlChar* name = xmlGetProp(root, BAD_CAST "name");
        EXPECT_STREQ("Merged", reinterpret_cast<const char*>(name));
        xmlFree(name);
        // The child shows that the whole subtree was written, not just the root element and its
        // attributes.
        ASSERT_TRUE(root->children);
        EXPECT_STREQ("themeElements", reinterpret_cast<const char*>(root->children->name));
    }
}

// Ids renumbered by the theme's relationships part are renumbered in the
// theme's blob; without renumbering they stay.
TEST(WholeXmlPartTest, RelationshipIdsFollowTheirRenumbering) {
    const orvek::DocumentSPtr document =
        ooxmltest::makeDocument(orvek::ObjectPartial::ESourceId::base(), boost::make_shared<orvek::DescriptorManager>());
    const std::string relsPath = "/word/theme/_rels/theme1.xml.rels";
    const auto relationships =
        boost::make_shared<ooxml::RelationshipPart>(document, ooxml::PartPathFactory::create(relsPath),
                                                    ooxmltest::packageContext());
    const std::string text = theme("t", "<a:blip r:embed='rId7'/><a:blip r:embed='rId3'/>");

    orvek::ObjectSPtr unchanged;
    // This must come before the relationships part is explained below: its remap is still empty
    // here, so the ids stay rId7 and rId3. Moved further down, it would give the renumbered ids
    // instead.
    ASSERT_EQ(qv::ok, makeTheme(document, relationships)->explain(themePart(text), unchanged));

    orvek::ObjectSPtr group;
    ASSERT_EQ(qv::ok, relationships->explain(
                          ooxmltest::makePart(relsPath, ooxml::RelationshipPart::theContentType->value(),
                                              ooxmltest::relationshipsXml(
                                                  ooxmltest::relationshipXml("rId7", ooxmltest::theImageType, "../media/b.png") +
                                                  ooxmltest::relationshipXml("rId3", ooxmltest::theImageType, "../media/a.png"))),
                          {}, {}, group))
        << ooxmltest::takeMessages();
    // The remap is read after both steps, explain and then onPrepared on the resulting group. It
    // must then hold an entry for each of the two relationships.
    ASSERT_EQ(qv::ok, relationships->onPrepared(group)) << ooxmltest::takeMessages();
    const ooxml::RelationshipPart::IdRemap& remap = relationships->remapIndex();
    ASSERT_EQ(2u, remap.size());

    orvek::ObjectSPtr blob;
    // The text and the relationships part are the same as for the unchanged blob; the filled remap
    // is the one difference.
    ASSERT_EQ(qv::ok, makeTheme(document, relationships)->explain(themePart(text), blob)) << ooxmltest::takeMessages();
    std::vector<std::string> ids;
    for (const orvek::ObjectSPtr& explained : {unchanged, blob}) {
        // The node belongs to the blob's tree, which stays valid while the two blobs are held by
        // this test.
        xmlNode* root = orvek::XmlBlobPartial::downcast(explained)->xmlElement()->node();
        for (xmlNode* child = root->children; child; child = child->next) {
            xmlChar* id = xmlGetNsProp(child, BAD_CAST "embed", BAD_CAST theR.c_str());
            ids.push_back(reinterpret_cast<const char*>(id));
            xmlFree(id);
        }
    }
    // The first pair comes from the unchanged blob, the second from the renumbered one, each in
    // document order. The new ids are looked up in the remap rather than written out, so the test
    // does not depend on how they are chosen.
    EXPECT_EQ((std::vector<std::string>{"rId7", "rId3", remap.at(ooxml::RelationshipId("rId7")).value(),
                                        remap.at(ooxml::RelationshipId("rId3")).value()}),
              ids);
}

} // namespace whole_xml_part_test
