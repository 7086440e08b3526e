// The relationship operations that parts, directories and documents share:
// relationships part paths, references in part XML, path remaps and
// relationship lookups.

#include "open_xml/part/relationship_part_mixin.h"

#include "core/logger/logger.h"
#include "core/logger/tests/log_capture.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/tests/part_test_support.h"
#include "open_xml/part/tests/relationship_test_support.h"

#include <libxml/tree.h>

namespace relationship_part_mixin_test {

using ooxml::PartPathFactory;
using ooxml::RelationshipId;
using ooxml::RelationshipPartMixin;
typedef RelationshipPartMixin::IdRemap IdRemap;

const char theMixinRelsType[] = "application/vnd.openxmlformats-package.relationships+xml";

// A part whose root declares r and a namespace "o" of another URI.
std::string partXml(const std::string& body) {
    // The body is pasted in as it stands, so it must be well-formed. The o prefix gives the tests
    // attributes whose local names match real reference names, such as o:embed, but which lie
    // outside the r namespace.
    return "<w:document xmlns:w='urn:w' xmlns:o='urn:other' "
           "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'>" +
           body + "</w:document>";
}

// The node belongs to the document, so the caller must keep doc alive while it uses the result.
xmlNode* mixinRoot(const xml::XmlDocSPtr& doc) { return xmlDocGetRootElement(doc.get()); }

std::string dump(const xml::XmlDocSPtr& doc) {
    std::string out;
    EXPECT_EQ(qv::ok, xml::XmlNode::dump(mixinRoot(doc), xml::XmlNode::compact, 0, out));
    return out;
}

TEST(RelationshipPartMixinTest, RelationshipsPartPaths) {
    // The result is the source's folder, then _rels, then the source's name with .rels appended.
    // For the root the name is empty, which leaves /_rels/.rels.
    const std::pair<const char*, const char*> paths[] = {
        {"/ppt/slides/slide1.xml", "/ppt/slides/_rels/slide1.xml.rels"},
        {"/word/document.xml", "/word/_rels/document.xml.rels"},
        {"/", "/_rels/.rels"},
        {"", "/_rels/.rels"}, // the package record's empty name
    };
    for (const auto& row : paths) {
        SCOPED_TRACE(row.first);
        ooxml::PartPathSPtr rels;
        ASSERT_EQ(qv::ok, RelationshipPartMixin::getRelationshipPath(PartPathFactory::create(row.first), rels));
        EXPECT_EQ(row.second, rels->value());
    }

    // A path counts when its immediate folder is named exactly _rels and its name ends in .rels,
    // in upper or lower case. So x_rels fails as a folder name, and a folder between _rels and the
    // file fails too.
    const std::pair<const char*, bool> tests[] = {
        {"/_rels/.rels", true},
        {"/ppt/slides/_rels/slide1.xml.rels", true},
        {"/ppt/slides/_rels/slide1.xml.RELS", true},
        {"/ppt/slides/slide1.xml", false},
        {"/word/document.xml.rels", false},
        {"/word/x_rels/a.rels", false},
        {"/word/_rels/sub/a.rels", false},
    };
    for (const auto& row : tests) {
        SCOPED_TRACE(row.first);
        // Starting from the opposite of the expected answer shows that the call really sets its
        // output.
        bool isRels = !row.second;
        ASSERT_EQ(qv::ok, RelationshipPartMixin::isRelationshipPath(PartPathFactory::create(row.first), isRels));
        EXPECT_EQ(row.second, isRels);
    }
    bool isRels = false;
    // A null path is an error, not a plain "no". The error it leaves is reset so that it does not
    // carry over.
    EXPECT_EQ(qv::null, RelationshipPartMixin::isRelationshipPath(ooxml::PartPathSPtr(), isRels));
    qv::resetError();
}

// Ids are exchanged without interference; only the ten names in the r
// namespace are rewritten, empty values are left alone, and a reference
// the map lacks stays as it is with a Warning.
TEST(RelationshipPartMixinTest, UpdateRelationshipIdsRewritesReferences) {
    const xml::XmlDocSPtr doc = ooxmltest::parse(partXml(
        "<a r:embed='rId1' r:link='rId2'/><b r:id='rId2' r:foo='rId1' o:embed='rId1'/>"
        "<c r:id='' r:pict='image1'/><d r:id='rId9'/>"));
    // rId1 and rId2 swap, so each attribute must be looked up once by its original value. Renaming
    // in two passes over the document would first turn rId1 into rId2 and then both into rId1,
    // leaving the two references equal.
    const IdRemap remap = {{RelationshipId("rId1"), RelationshipId("rId2")},
                           {RelationshipId("rId2"), RelationshipId("rId1")},
                           {RelationshipId("image1"), RelationshipId("rId3")}};
    lgrtest::LogCapture log;
    ASSERT_EQ(qv::ok, RelationshipPartMixin::updateRelationshipIds(remap, mixinRoot(doc)));
    // r:foo is in the r namespace but is not a reference name, and o:embed has the name but
    // another namespace, so both keep rId1.
    const xml::XmlDocSPtr expected = ooxmltest::parse(partXml(
        "<a r:embed='rId2' r:link='rId1'/><b r:id='rId1' r:foo='rId1' o:embed='rId1'/>"
        "<c r:id='' r:pict='rId3'/><d r:id='rId9'/>"));
    EXPECT_EQ(dump(expected), dump(doc));
    const std::vector<std::string> warnings = log.warnings();
    ASSERT_EQ(1u, warnings.size());
    EXPECT_NE(std::string::npos, warnings[0].find("rId9"));
}

TEST(RelationshipPartMixinTest, UpdateRelationshipIdsWithoutReferences) {
    // embed is a reference name, but here its prefix is bound to urn:x and no r namespace is
    // declared, so nothing may change.
    const std::string text = "<p xmlns:x='urn:x'><a x:embed='rId1'/></p>";
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    const std::string before = dump(doc);
    const IdRemap remap = {{RelationshipId("rId1"), RelationshipId("rId2")}};
    EXPECT_EQ(qv::ok, RelationshipPartMixin::updateRelationshipIds(remap, mixinRoot(doc)));
    EXPECT_EQ(before, dump(doc));
    // A null root counts as a document without references and succeeds.
    EXPECT_EQ(qv::ok, RelationshipPartMixin::updateRelationshipIds(remap, nullptr));
}

TEST(RelationshipPartMixinTest, CollectIdsInOrderOfFirstReference) {
    // An element's own attributes come first, then its children, then its siblings. That gives
    // rId5, rId2, a repeated rId5, which is not added again, and rId7. The empty value, r:foo and
    // o:id are skipped.
    const xml::XmlDocSPtr doc = ooxmltest::parse(partXml(
        "<a r:embed='rId5'><b r:id='rId2' r:foo='rId8'/></a><c r:link='rId5' r:id=''/><d o:id='rId6' r:qs='rId7'/>"));
    // The stale entry shows that the output list is replaced, not appended to.
    std::vector<RelationshipId> ids{RelationshipId("stale")};
    ASSERT_EQ(qv::ok, RelationshipPartMixin::collectRelationshipIdsByReferencePosition(mixinRoot(doc), ids));
    EXPECT_EQ((std::vector<RelationshipId>{RelationshipId("rId5"), RelationshipId("rId2"), RelationshipId("rId7")}),
              ids);

    const xml::XmlDocSPtr plain = ooxmltest::parse("<p><a id='rId1'/></p>");
    // ids still holds three entries from the call above, and an id attribute outside the r
    // namespace does not count, so the list must come back empty.
    ASSERT_EQ(qv::ok, RelationshipPartMixin::collectRelationshipIdsByReferencePosition(mixinRoot(plain), ids));
    EXPECT_TRUE(ids.empty());
}

TEST(RelationshipPartMixinTest, RemapsRefuseASecondTarget) {
    ooxml::PathRemap remap;
    const auto image2 = PartPathFactory::create("/word/media/image2.png");
    EXPECT_EQ(qv::ok, RelationshipPartMixin::setRemap(image2, PartPathFactory::create("/word/media/image1.png"), remap));
    // Setting the same target again is accepted and adds no second entry, as the size check below
    // confirms.
    EXPECT_EQ(qv::ok, RelationshipPartMixin::setRemap(PartPathFactory::create("/word/media/image2.png"),
                                                      PartPathFactory::create("/word/media/image1.png"), remap));
    // A different target for a path already mapped is refused, even when it is the drop marker,
    // and the first mapping stays in place.
    EXPECT_EQ(qv::unexpected, RelationshipPartMixin::setRemap(image2, RelationshipPartMixin::dropped, remap));
    qv::resetError();
    ASSERT_EQ(1u, remap.size());
    EXPECT_EQ("/word/media/image1.png", remap.at(image2)->value());

    ooxml::PathRemap withRels;
    // Moving a part moves its relationships part with it, so one call adds two entries: chart3.xml
    // to chart1.xml, and chart3.xml.rels to chart1.xml.rels.
    ASSERT_EQ(qv::ok, RelationshipPartMixin::setRemapWithRelationship(
                          PartPathFactory::create("/word/charts/chart3.xml"),
                          PartPathFactory::create("/word/charts/chart1.xml"), withRels));
    ASSERT_EQ(2u, withRels.size());
    EXPECT_EQ("/word/charts/_rels/chart1.xml.rels",
              withRels.at(PartPathFactory::create("/word/charts/_rels/chart3.xml.rels"))->value());
}

TEST(RelationshipPartMixinTest, ImplicitRelationshipTakesTheLowestFreeId) {
    const auto type = ooxml::RelationshipTypeFactory::create(ooxmltest::theImageType);
    std::vector<ooxml::RelationshipSPtr> list;
    // image3 ends in 3 but does not have the form rId plus a number, so it does not occupy rId3.
    for (const char* id : {"rId1", "rId2", "image3"})
        list.push_back(ooxml::RelationshipPartial::Builder()
                           .set_id(RelationshipId(id))
                           .set_type(type)
                           .set_targetPath(PartPathFactory::create("/word/media/a.png"))
                           .finalize());
    ASSERT_EQ(qv::ok, RelationshipPartMixin::addImplicitRelationship(PartPathFactory::create("/word/media/b.png"),
                                                                     type, list));
    ASSERT_EQ(4u, list.size());
    EXPECT_EQ("rId3 image /word/media/b.png\n", ooxmltest::describe({list.back()}));
}

TEST(RelationshipPartMixinTest, FindRelationshipOfAPart) {
    const auto image = ooxml::RelationshipTypeFactory::create(ooxmltest::theImageType);
    const auto chart = ooxml::RelationshipTypeFactory::create(ooxmltest::theChartType);
    const ooxml::PartSPtr document = ooxmltest::makePart("/word/document.xml", "application/xml", "<a/>");
    const ooxml::PartSPtr rels = ooxmltest::makePart(
        "/word/_rels/document.xml.rels", theMixinRelsType,
        ooxmltest::relationshipsXml(ooxmltest::relationshipXml("rId4", ooxmltest::theImageType, "media/x.png") +
                                    ooxmltest::relationshipXml("rId5", ooxmltest::theImageType, "media/y.png")));
    ooxml::PartMap parts = {{"/word/document.xml", document}};

    ooxml::RelationshipSPtr found;
    EXPECT_EQ(qv::unexpected, RelationshipPartMixin::findRelationship(document, parts, image, found));
    EXPECT_EQ("part should have had relationships but doesn't", ooxmltest::takeMessages());

    parts["/word/_rels/document.xml.rels"] = rels;
    // The relationships part is found through the path derived from the document's own. Two images
    // match, and the first one listed, rId4, is returned with media/x.png resolved against /word.
    ASSERT_EQ(qv::ok, RelationshipPartMixin::findRelationship(document, parts, image, found));
    EXPECT_EQ("rId4 image /word/media/x.png\n", ooxmltest::describe({found}));
    // No chart relationship exists. findRelationship reports this as qv::null, whereas
    // getRelationshipPath below answers ok with an empty target.
    EXPECT_EQ(qv::null, RelationshipPartMixin::findRelationship(document, parts, chart, found));
    qv::resetError();

    // The target starts with a leftover value, is overwritten by the match, and must be cleared by
    // the search that finds nothing.
    ooxml::PartPathSPtr target = PartPathFactory::create("stale");
    ASSERT_EQ(qv::ok, RelationshipPartMixin::getRelationshipPath(rels, image, target));
    EXPECT_EQ("/word/media/x.png", target->value());
    ASSERT_EQ(qv::ok, RelationshipPartMixin::getRelationshipPath(rels, chart, target));
    EXPECT_FALSE(target);
    ASSERT_EQ(qv::ok, RelationshipPartMixin::getRelationshipPath(ooxml::PartSPtr(), image, target));
    EXPECT_FALSE(target);
}

} // namespace relationship_part_mixin_test
