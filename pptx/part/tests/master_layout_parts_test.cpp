// The layout lists of masters (emptied on reading, rebuilt on writing) and
// the marker that carries a layout's master through the merge.

#include "pptx/part/slide_layout_part.h"
#include "pptx/part/slide_master_part.h"

#include "core/xml/xml_node.h"
#include "open_xml/object/relationship.h"
#include "open_xml/part/tests/part_test_support.h"
#include "pptx/configuration/pptx_document_context.h"

#include <libxml/tree.h>

namespace master_layout_parts_test {

// Checks how the links between masters and layouts are taken out of the XML and put back. For
// masters, the layout list is emptied on reading, and insertLayoutReferences later fills it with
// new ids from the document context and adds matching relationships. For layouts, a _masterRef
// element is added to the root, read back and removed again. Results are mostly compared as the
// complete markup of the root, so a misplaced child or a missing namespace declaration shows up.
const std::string theMasterPresentationNs = "http://schemas.openxmlformats.org/presentationml/2006/main";
const std::string theR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// The dump starts at the root node, so the expected strings hold no XML declaration. The compact
// form lets them be compared exactly.
std::string markup(const xml::XmlDocSPtr& doc) {
    std::string out;
    EXPECT_EQ(qv::ok, xml::XmlNode::dump(xmlDocGetRootElement(doc.get()), xml::XmlNode::compact, 0, out));
    return out;
}

// Builds an internal relationship, one whose target is a part of the same package.
ooxml::RelationshipSPtr relationship(const std::string& id, const ooxml::RelationshipTypeSPtr& type,
                                     const std::string& target) {
    return ooxml::RelationshipPartial::Builder()
        .set_id(ooxml::RelationshipId(id))
        .set_type(type)
        .set_targetPath(ooxml::PartPathFactory::create(target))
        .set_targetMode(ooxml::RelationshipPartial::ETargetMode::internal())
        .finalize();
}

// Reading removes the entries but keeps the sldLayoutIdLst element, which marks the place where
// the list is filled again on writing.
TEST(SlideMasterPartTest, LayoutListIsEmptiedOnReading) {
    const xml::XmlDocSPtr doc = ooxmltest::parse(
        "<p:sldMaster xmlns:p=\"" + theMasterPresentationNs + "\" xmlns:r=\"" + theR + "\"><p:cSld/><p:sldLayoutIdLst>"
        "<p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/><p:sldLayoutId id=\"2147483650\" r:id=\"rId2\"/>"
        "</p:sldLayoutIdLst></p:sldMaster>");
    ASSERT_EQ(qv::ok, pptx::SlideMasterPart::preprocessContent(xmlDocGetRootElement(doc.get())))
        << ooxmltest::takeMessages();
    EXPECT_EQ("<p:sldMaster xmlns:p=\"" + theMasterPresentationNs + "\" xmlns:r=\"" + theR + "\"><p:cSld/><p:sldLayoutIdLst/></p:sldMaster>",
              markup(doc));

    // A child other than p:sldLayoutId is refused rather than dropped. This calls
    // removeLayoutReferences directly, so the message comes from that step alone.
    const xml::XmlDocSPtr foreign = ooxmltest::parse(
        "<p:sldMaster xmlns:p=\"" + theMasterPresentationNs + "\"><p:sldLayoutIdLst><p:sldLayoutId id=\"1\"/><p:extLst/>"
        "</p:sldLayoutIdLst></p:sldMaster>");
    EXPECT_EQ(qv::unexpected, pptx::SlideMasterPart::removeLayoutReferences(xmlDocGetRootElement(foreign.get())));
    EXPECT_EQ("sldLayoutIdLst had an unexpected child", ooxmltest::takeMessages());
}

// Writes two layouts into an emptied list and follows both counters: the layout ids from the
// context and the relationship ids from the master's relationships.
TEST(SlideMasterPartTest, LayoutListIsRebuiltWithFreshIdsAndRelationships) {
    // The master declares "r" only where it used it: the root gets it.
    const xml::XmlDocSPtr doc = ooxmltest::parse("<p:sldMaster xmlns:p=\"" + theMasterPresentationNs +
                                                 "\"><p:cSld/><p:sldLayoutIdLst/></p:sldMaster>");
    pptx::PptxDocumentContext context;
    // Reserving 2147483648 makes 2147483649 the first id handed out. Without it a layout would get
    // an id that a master already has.
    context.reserveMasterLayoutIds(2147483648u); // the master list as read holds 2147483648
    // The theme already holds rId2, so the new relationships have to step around it: the first
    // layout takes rId1 and the second rId3.
    std::vector<ooxml::RelationshipSPtr> relationships{
        relationship("rId2", ooxml::RelationshipTypeFactory::create(theR + "/theme"), "/ppt/theme/theme1.xml")};
    // Layout 2 stands before layout 1 on purpose: the written list must follow the order of this
    // vector, not the part names.
    const std::vector<ooxml::PartPathSPtr> layouts{ooxml::PartPathFactory::create("/ppt/slideLayouts/slideLayout2.xml"),
                                                   ooxml::PartPathFactory::create("/ppt/slideLayouts/slideLayout1.xml")};
    ASSERT_EQ(qv::ok, pptx::SlideMasterPart::insertLayoutReferences(layouts, context, xmlDocGetRootElement(doc.get()),
                                                                    relationships))
        << ooxmltest::takeMessages();
    // The r prefix is used by the new entries, so its declaration must appear on the root even
    // though the input had none.
    EXPECT_EQ("<p:sldMaster xmlns:p=\"" + theMasterPresentationNs + "\" xmlns:r=\"" + theR + "\"><p:cSld/><p:sldLayoutIdLst>"
              "<p:sldLayoutId id=\"2147483649\" r:id=\"rId1\"/><p:sldLayoutId id=\"2147483650\" r:id=\"rId3\"/>"
              "</p:sldLayoutIdLst></p:sldMaster>",
              markup(doc));
    ASSERT_EQ(3u, relationships.size());
    // Index 0 is the theme that was there before. New relationships are appended, so relationship
    // i belongs to layout i - 1.
    for (std::size_t i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(relationships[i]->type()->isEqual(pptx::SlideLayoutPart::theRelationshipType));
        EXPECT_EQ(layouts[i - 1]->value(), relationships[i]->targetPath()->value());
    }
    EXPECT_EQ("rId1", relationships[1]->id().value());
    EXPECT_EQ("rId3", relationships[2]->id().value());
    // Two ids, 2147483649 and 2147483650, have been used, so the context goes on with 2147483651.
    EXPECT_EQ(2147483651u, context.nextMasterLayoutId());

    // The list was filled by the first call. A second call must fail instead of appending, so a
    // master's list has to be emptied before it is built.
    EXPECT_EQ(qv::unexpected, pptx::SlideMasterPart::insertLayoutReferences(
                                  layouts, context, xmlDocGetRootElement(doc.get()), relationships));
    EXPECT_EQ("master's list of layouts was not empty", ooxmltest::takeMessages());

    // No layouts: the list stays empty (an Info record says so).
    const xml::XmlDocSPtr lonely =
        ooxmltest::parse("<p:sldMaster xmlns:p=\"" + theMasterPresentationNs + "\"><p:sldLayoutIdLst/></p:sldMaster>");
    std::vector<ooxml::RelationshipSPtr> none;
    ASSERT_EQ(qv::ok, pptx::SlideMasterPart::insertLayoutReferences({}, context, xmlDocGetRootElement(lonely.get()),
                                                                    none));
    EXPECT_TRUE(none.empty());
    // The input has no white space, so the root's first child is the list itself; its null
    // children pointer shows that nothing was put in.
    EXPECT_FALSE(xmlDocGetRootElement(lonely.get())->children->children);
}

// A master read without a layout list gets one for its layouts, before the
// children that follow it in the schema; without layouts it gets none.
TEST(SlideMasterPartTest, MasterWithoutListGetsOneInItsPlace) {
    const std::string ns = "xmlns:p=\"" + theMasterPresentationNs + "\" xmlns:r=\"" + theR + "\"";
    // With nothing reserved the ids start at 2147483648, and with no relationships present the
    // first free one is rId1.
    const std::string list = "<p:sldLayoutIdLst><p:sldLayoutId id=\"2147483648\" r:id=\"rId1\"/></p:sldLayoutIdLst>";
    struct Case {
        const char* children;
        bool layouts;
        std::string expected;
    };
    // The first row needs the list between clrMap and hf, the second has nothing after clrMap so
    // the list goes last, and the third has no layouts and must stay as it was.
    const Case cases[] = {
        {"<p:cSld/><p:clrMap/><p:hf/><p:txStyles/>", true, "<p:cSld/><p:clrMap/>" + list + "<p:hf/><p:txStyles/>"},
        {"<p:cSld/><p:clrMap/>", true, "<p:cSld/><p:clrMap/>" + list},
        {"<p:cSld/><p:txStyles/>", false, "<p:cSld/><p:txStyles/>"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.children);
        const xml::XmlDocSPtr doc = ooxmltest::parse("<p:sldMaster " + ns + ">" + row.children + "</p:sldMaster>");
        // The context and the relationships are made anew for each row, so the numbers start over
        // and the same list text fits both rows that expect one.
        pptx::PptxDocumentContext context;
        std::vector<ooxml::RelationshipSPtr> relationships;
        std::vector<ooxml::PartPathSPtr> layouts;
        if (row.layouts)
            layouts.push_back(ooxml::PartPathFactory::create("/ppt/slideLayouts/slideLayout1.xml"));
        ASSERT_EQ(qv::ok, pptx::SlideMasterPart::insertLayoutReferences(layouts, context,
                                                                        xmlDocGetRootElement(doc.get()), relationships))
            << ooxmltest::takeMessages();
        EXPECT_EQ("<p:sldMaster " + ns + ">" + row.expected + "</p:sldMaster>", markup(doc));
        // One relationship is added for each layout, and none when there are no layouts.
        EXPECT_EQ(layouts.size(), relationships.size());
    }
}

// Follows the marker through its life: inserted with the id of the master's relationship, read,
// removed, and then missed by both the remover and the reader.
TEST(SlideLayoutPartTest, MarkerIsAddedReadAndRemoved) {
    const std::string original = "<p:sldLayout xmlns:p=\"" + theMasterPresentationNs + "\"><p:cSld/></p:sldLayout>";
    const xml::XmlDocSPtr doc = ooxmltest::parse(original);
    xmlNode* root = xmlDocGetRootElement(doc.get());
    ASSERT_EQ(qv::ok, pptx::SlideLayoutPart::insertMasterReference(
                          relationship("rId7", pptx::SlideMasterPart::theRelationshipType,
                                       "/ppt/slideMasters/slideMaster1.xml"),
                          root))
        << ooxmltest::takeMessages();
    // The marker becomes the last child of the root, and the root gains the r declaration that its
    // r:id needs.
    EXPECT_EQ("<p:sldLayout xmlns:p=\"" + theMasterPresentationNs + "\" xmlns:r=\"" + theR +
                  "\"><p:cSld/><p:_masterRef r:id=\"rId7\"/></p:sldLayout>",
              markup(doc));
    ooxml::RelationshipId id;
    ASSERT_EQ(qv::ok, pptx::SlideLayoutPart::getMasterReference(root, id));
    EXPECT_EQ("rId7", id.value());
    ASSERT_EQ(qv::ok, pptx::SlideLayoutPart::removeMasterReference(root));
    // Only the marker's name is searched for, so this check does not depend on whether the r
    // declaration stays behind on the root.
    EXPECT_EQ(std::string::npos, markup(doc).find("_masterRef"));

    // A missing marker is an error and not a silent success, so each insertion can be matched by
    // one removal.
    EXPECT_EQ(qv::unexpected, pptx::SlideLayoutPart::removeMasterReference(root)) << "no marker left";
    EXPECT_EQ(qv::unexpected, pptx::SlideLayoutPart::getMasterReference(root, id));
    qv::resetError();
    // A marker that is present but has no r:id gives qv::notFound, which keeps it apart from the
    // qv::unexpected of a layout with no marker.
    const xml::XmlDocSPtr bare =
        ooxmltest::parse("<p:sldLayout xmlns:p=\"" + theMasterPresentationNs + "\"><p:cSld/><p:_masterRef/></p:sldLayout>");
    EXPECT_EQ(qv::notFound, pptx::SlideLayoutPart::getMasterReference(xmlDocGetRootElement(bare.get()), id));
    qv::resetError();
}

} // namespace master_layout_parts_test
