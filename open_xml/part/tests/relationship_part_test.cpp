// The relationships part: reading and resolving targets, explaining into
// the thumbnail and the set, renumbering the merged relationships of the
// inputs, and writing relationships parts.

#include "open_xml/part/relationship_part.h"

#include "core/xml/xml_element.h"
#include "open_xml/part/tests/part_test_support.h"
#include "open_xml/part/tests/relationship_test_support.h"
#include "orvek/object/group.h"
#include "orvek/object/set.h"
#include "orvek/object/xml_blob.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace relationship_part_test {

using ooxml::PartPathFactory;
using ooxml::RelationshipId;
using ooxml::RelationshipPart;
using ooxml::RelationshipPartSPtr;
using ooxml::RelationshipSPtr;
using ooxmltest::relationshipXml;
typedef orvek::ObjectPartial::ESourceId ESourceId;

const char theRelsType[] = "application/vnd.openxmlformats-package.relationships+xml";
const char theDocumentRels[] = "/word/_rels/document.xml.rels";
const char thePackageRels[] = "/_rels/.rels";
const char theThumbnailType[] = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail";
const char theOfficeDocumentType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
const char theOldCoreType[] = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
const char theCoreType[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/metadata/core-properties";

// Reads the given Relationship elements as the part at relsPath, whose folder decides how relative
// targets resolve. The list is returned even when a failure is expected, so a caller can see what
// was read up to then.
std::vector<RelationshipSPtr> read(const std::string& relsPath, const std::string& elements, qv::ECode expected) {
    std::vector<RelationshipSPtr> list;
    EXPECT_EQ(expected, RelationshipPart::getRelationships(ooxmltest::parse(ooxmltest::relationshipsXml(elements)),
                                                            PartPathFactory::create(relsPath), list));
    return list;
}

std::string bytesOf(const orvek::ObjectSPtr& part) {
    primitive::DataSPtr data;
    EXPECT_EQ(qv::ok, ooxml::PartPartial::downcast(part)->obtainData(data));
    return data ? data->bytes() : std::string();
}

// The Relationship elements of a written part, one per line, attributes in
// their written order.
std::string elementsOf(const std::string& text) {
    // The space in the search text keeps the root element, Relationships, from matching. Each
    // piece runs from its start through the closing />, so the function relies on the elements
    // being self-closing.
    std::string lines;
    for (std::size_t at = text.find("<Relationship "); at != std::string::npos;
         at = text.find("<Relationship ", at + 1))
        lines += text.substr(at, text.find("/>", at) + 2 - at) + "\n";
    return lines;
}

std::string written(const std::string& id, const std::string& type, const std::string& target,
                    const std::string& mode = std::string()) {
    return relationshipXml(id, type, target, mode) + "\n";
}

// A relationships group has two members: the thumbnail, which may be null, and then the set of the
// other relationships. The returned reference points into the group, which has to outlive it.
const std::vector<orvek::ObjectSPtr>& membersOf(const orvek::ObjectSPtr& group) {
    return orvek::GroupPartial::downcast(group)->values();
}

// The set is the second member by position. Its values keep the order of the elements in the part,
// and the tests index them on that basis.
const std::vector<orvek::BlobSPtr>& setValuesOf(const orvek::ObjectSPtr& group) {
    return orvek::SetPartial::downcast(membersOf(group).at(1))->values();
}

xmlNode* elementOf(const orvek::ObjectSPtr& blob) {
    return orvek::XmlBlobPartial::downcast(blob)->xmlElement()->node();
}

// A merged group of the sets' values in order, with the thumbnail.
orvek::ObjectSPtr mergedGroup(const orvek::ObjectSPtr& like, const orvek::ObjectSPtr& thumbnail,
                              const std::vector<orvek::BlobSPtr>& values) {
    // Starting from a copy of the existing set keeps its other properties, and only the values are
    // replaced.
    orvek::SetPartial::Builder set(*orvek::SetPartial::downcast(membersOf(like).at(1)));
    *set.mutable_values() = values;
    orvek::Group::Builder group;
    group.set_descriptor(like->descriptor()).set_source(ESourceId::merger());
    group.mutable_values()->push_back(thumbnail);
    group.mutable_values()->push_back(set.finalize());
    return group.finalize();
}

// The handler must stay with its group. Explaining stores the relationships and their original ids
// in the handler, while the elements in the group lose their ids, so onPrepared needs both to
// build the id map.
struct Input {
    RelationshipPartSPtr handler;
    orvek::ObjectSPtr group;
};

// Runs one input through a new handler. The part is given the document's source, and the handler
// returned here is the one to call later for onPrepared and pack.
Input explain(const orvek::DocumentSPtr& document, const std::string& relsPath, const std::string& elements,
              const ooxml::PathRemap& remap = {}, const ooxml::PartRelationshipTypeMap& types = {},
              const ooxml::OoxmlDocumentContextSPtr& context = ooxmltest::packageContext()) {
    Input input{boost::make_shared<RelationshipPart>(document, PartPathFactory::create(relsPath), context), {}};
    const ooxml::PartSPtr part =
        ooxmltest::makePart(relsPath, theRelsType, ooxmltest::relationshipsXml(elements), document->source());
    EXPECT_EQ(qv::ok, input.handler->explain(part, remap, types, input.group)) << ooxmltest::takeMessages();
    return input;
}

TEST(RelationshipPartTest, TargetsResolveAgainstTheSourceFolder) {
    struct Row {
        const char* relsPath;
        const char* target;
        const char* mode;
        const char* expected;
    };
    // The base folder is the one above _rels, so /word for the document and / for the package. For
    // ../../escape.xml, the first .. removes word and the second has nothing left to remove, which
    // gives /escape.xml. A leading slash ignores the base, but .. segments are still resolved. %zz
    // and the lone % are not valid escapes and pass through unchanged. #_Toc1, NULL and external
    // targets are not treated as paths.
    const Row rows[] = {
        {theDocumentRels, "media/image1.png", "", "/word/media/image1.png"},
        {theDocumentRels, "../customXml/item1.xml", "", "/customXml/item1.xml"},
        {thePackageRels, "word/document.xml", "", "/word/document.xml"},
        {theDocumentRels, "./media/./a.png", "Internal", "/word/media/a.png"},
        {theDocumentRels, "/word/media/image1.png", "", "/word/media/image1.png"},
        {theDocumentRels, "/word/../customXml/item1.xml", "", "/customXml/item1.xml"},
        // Nothing lies above the root: such segments are dropped.
        {thePackageRels, "../customXml/item1.xml", "", "/customXml/item1.xml"},
        {theDocumentRels, "../../escape.xml", "", "/escape.xml"},
        {theDocumentRels, "/../escape.xml", "", "/escape.xml"},
        // Non-ASCII bytes are the part name's own; ASCII escapes stay as written.
        {theDocumentRels, "media/%C3%A9t%c3%a9.png", "", "/word/media/\xC3\xA9t\xC3\xA9.png"},
        {theDocumentRels, "media/a%20b%zz%.png", "", "/word/media/a%20b%zz%.png"},
        {theDocumentRels, "#_Toc1", "", "#_Toc1"},
        {theDocumentRels, "NULL", "", "NULL"},
        {theDocumentRels, "http://example.com/a/../b", "External", "http://example.com/a/../b"},
        {theDocumentRels, "../../outside.docx", "External", "../../outside.docx"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        const std::vector<RelationshipSPtr> list =
            read(row.relsPath, relationshipXml("rId1", ooxmltest::theImageType, row.target, row.mode), qv::ok);
        ASSERT_EQ(1u, list.size());
        EXPECT_EQ(row.expected, list[0]->targetPath()->value());
        EXPECT_EQ(std::string(row.mode) == "External", list[0]->targetMode() == ooxml::RelationshipPartial::ETargetMode::external());
    }
}

TEST(RelationshipPartTest, MalformedRelationshipsAreRefused) {
    struct Row {
        const char* name;
        std::string text; // the whole part
        qv::ECode code;
        const char* message;
    };
    // This relationship comes first in each row, so the list size shows whether reading stopped at
    // the faulty element or before any element was read.
    const std::string valid = relationshipXml("rId1", ooxmltest::theImageType, "media/a.png");
    // A missing Id, Type or Target gives null. A mode in the wrong case, or a comment or foreign
    // element among the relationships, gives unexpected. A second node beside the root gives
    // tooMany.
    const Row rows[] = {
        {"TargetMode in lower case", ooxmltest::relationshipsXml(valid + relationshipXml("rId2", ooxmltest::theImageType, "http://x", "external")),
         qv::unexpected, "invalid Relationship TargetMode: : (const char *)pTargetMode = external"},
        {"no Target", ooxmltest::relationshipsXml(valid + "<Relationship Id='rId2' Type='t'/>"), qv::null, ""},
        {"no Type", ooxmltest::relationshipsXml(valid + "<Relationship Id='rId2' Target='a'/>"), qv::null, ""},
        {"no Id", ooxmltest::relationshipsXml(valid + "<Relationship Type='t' Target='a'/>"), qv::null, ""},
        {"comment among the relationships", ooxmltest::relationshipsXml(valid + "<!-- note -->"), qv::unexpected, ""},
        {"prefixed element", ooxmltest::relationshipsXml(valid + "<x:Relationship xmlns:x='urn:x' Id='rId2' Type='t' Target='a'/>"),
         qv::unexpected, ""},
        {"comment beside the root", ooxmltest::relationshipsXml(valid) + "<!-- note -->", qv::tooMany, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<RelationshipSPtr> list;
        EXPECT_EQ(row.code, RelationshipPart::getRelationships(ooxmltest::parse(row.text),
                                                                PartPathFactory::create(theDocumentRels), list));
        EXPECT_EQ(row.message, ooxmltest::takeMessages());
        // What was read before the failing element stays.
        EXPECT_EQ(row.code == qv::tooMany ? 0u : 1u, list.size());

        // Explaining refuses the same parts.
        const RelationshipPartSPtr handler =
            boost::make_shared<RelationshipPart>(ooxmltest::makeDocument(), PartPathFactory::create(theDocumentRels),
                                             ooxmltest::packageContext());
        orvek::ObjectSPtr group;
        EXPECT_EQ(row.code, handler->explain(ooxmltest::makePart(theDocumentRels, theRelsType, row.text), {}, {}, group));
        qv::resetError();
        EXPECT_FALSE(group);
    }
}

// Internal targets are written relative to the source folder and
// percent-encoded, external ones as stored with TargetMode; relationships
// to the drop marker are left out.
TEST(RelationshipPartTest, WritingAListOfRelationships) {
    const auto image = ooxml::RelationshipTypeFactory::create(ooxmltest::theImageType);
    const auto link = ooxml::RelationshipTypeFactory::create(ooxmltest::theHyperlinkType);
    auto make = [](const char* id, const ooxml::RelationshipTypeSPtr& type, const ooxml::PartPathSPtr& target,
                   bool external) {
        return ooxml::RelationshipPartial::Builder()
            .set_id(RelationshipId(id))
            .set_type(type)
            .set_targetPath(target)
            .set_targetMode(external ? ooxml::RelationshipPartial::ETargetMode::external()
                                     : ooxml::RelationshipPartial::ETargetMode::internal())
            .finalize();
    };
    // Seven entries go in and five elements come out, because rId4 points at the drop marker and
    // the last entry is null. Writing a list keeps the ids it is given, so rId4 leaves a gap and
    // R3f2a stays as it is.
    const std::vector<RelationshipSPtr> list = {
        make("rId1", image, PartPathFactory::create("/word/media/image1.png"), false),
        make("rId2", link, PartPathFactory::create("http://example.com/a b"), true),
        make("rId3", image, PartPathFactory::create("/word/media/\xC3\xA9t\xC3\xA9.png"), false),
        make("rId4", image, ooxml::RelationshipPartMixin::dropped, false),
        make("rId5", link, PartPathFactory::create("#_Toc1"), false),
        make("R3f2a", image, PartPathFactory::create("/customXml/item1.xml"), false),
        RelationshipSPtr(),
    };
    const RelationshipPartSPtr handler =
        boost::make_shared<RelationshipPart>(ooxmltest::makeDocument(), PartPathFactory::create(theDocumentRels),
                                             ooxmltest::packageContext());
    orvek::ObjectSPtr part;
    ASSERT_EQ(qv::ok, handler->pack(list, part));
    EXPECT_EQ(theDocumentRels, ooxml::PartPartial::downcast(part)->path()->value());
    EXPECT_EQ(theRelsType, ooxml::PartPartial::downcast(part)->contentType()->value());
    const std::string text = bytesOf(part);
    EXPECT_NE(std::string::npos,
              text.find("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"));
    EXPECT_EQ(written("rId1", ooxmltest::theImageType, "media/image1.png") +
                  written("rId2", ooxmltest::theHyperlinkType, "http://example.com/a b", "External") +
                  written("rId3", ooxmltest::theImageType, "media/%C3%A9t%C3%A9.png") +
                  written("rId5", ooxmltest::theHyperlinkType, "#_Toc1") +
                  written("R3f2a", ooxmltest::theImageType, "../customXml/item1.xml"),
              elementsOf(text));

    // Read back, the written part gives the same relationships.
    std::vector<RelationshipSPtr> again;
    // Reading decodes the escapes and resolves the relative targets again, so the round trip gives
    // back full paths. list[3] and list[6] are left out of the comparison because they were not
    // written.
    ASSERT_EQ(qv::ok, RelationshipPart::getRelationships(ooxml::PartPartial::downcast(part), again));
    EXPECT_EQ(ooxmltest::describe({list[0], list[1], list[2], list[4], list[5]}), ooxmltest::describe(again));

    // From the package folder.
    xml::XmlDocSPtr doc = ooxmltest::parse(ooxmltest::relationshipsXml(""));
    ASSERT_EQ(qv::ok, RelationshipPart::packToDoc(PartPathFactory::create("/"), {list[0]}, doc));
    EXPECT_EQ(written("rId1", ooxmltest::theImageType, "word/media/image1.png"), elementsOf(ooxmltest::text(doc)));
}

// The package relationships: the thumbnail becomes the group's first member
// and the others the set; ids leave the elements, the type map rewrites
// types, and the renumbering gives the thumbnail rId1.
TEST(RelationshipPartTest, ExplainRenumberAndWriteThePackageRelationships) {
    const orvek::DocumentSPtr document = ooxmltest::makeDocument(ESourceId::base(), boost::make_shared<orvek::DescriptorManager>());
    // The thumbnail has the highest id here, so its later rId1 has to come from the renumbering.
    // The type map is keyed by the resolved target, /docProps/core.xml, not by docProps/core.xml
    // as written in the element.
    const Input input = explain(document, thePackageRels,
                                relationshipXml("rId3", theThumbnailType, "docProps/thumbnail.jpeg") +
                                    relationshipXml("rId1", theOfficeDocumentType, "word/document.xml") +
                                    relationshipXml("rId2", theOldCoreType, "docProps/core.xml"),
                                {}, {{"/docProps/core.xml", ooxml::RelationshipTypeFactory::create(theCoreType)}});
    ASSERT_TRUE(input.group);
    EXPECT_EQ(ESourceId::base(), input.group->source());
    const std::vector<orvek::ObjectSPtr>& members = membersOf(input.group);
    ASSERT_EQ(2u, members.size());
    ASSERT_TRUE(members[0]);
    const std::vector<orvek::BlobSPtr>& values = setValuesOf(input.group);
    ASSERT_EQ(2u, values.size());
    EXPECT_EQ(orvek::SetPartial::EType::completeConsolidation(), orvek::SetPartial::downcast(members[1])->type());
    // Two inputs may number the same relationship differently, and an Id left in the element would
    // make equal relationships look unequal. The crc must already be present on these blobs once
    // explain returns.
    for (const orvek::ObjectSPtr& blob : {members[0], orvek::ObjectSPtr(values[0]), orvek::ObjectSPtr(values[1])}) {
        EXPECT_EQ(nullptr, xml::XmlElement::getAttributeValue(elementOf(blob), xml::NamespaceName::nil,
                                                              xml::AttributeName("Id")));
        EXPECT_TRUE(orvek::BlobPartial::downcast(blob)->exist_crc());
    }
    EXPECT_EQ(std::string(theCoreType), reinterpret_cast<const char*>(xml::XmlElement::getAttributeValue(
                                            elementOf(values[1]), xml::NamespaceName::nil, xml::AttributeName("Type"))));
    // The handler's own list keeps the original ids and the order of the part, thumbnail included.
    // It supplies the old ids for the map that onPrepared builds.
    EXPECT_EQ("rId3 thumbnail /docProps/thumbnail.jpeg\nrId1 officeDocument /word/document.xml\n"
              "rId2 core-properties /docProps/core.xml\n",
              ooxmltest::describe(*input.handler->relationshipManager()));
    // describe printed just core-properties, the ending that both core types share, so the full
    // value is compared here.
    EXPECT_EQ(theCoreType, input.handler->relationshipManager()->at(2)->type()->value());

    // Which objects the handler explains.
    orvek::ObjectSPtr result = input.group;
    // The group as a whole gives notInterested, and the set and its value give unable. The
    // thumbnail is accepted with a null result. Since result starts as the group, the null shows
    // that the call cleared it.
    EXPECT_EQ(qv::notInterested, input.handler->onExplainObject(input.group, result));
    qv::resetError();
    EXPECT_EQ(qv::unable, input.handler->onExplainObject(members[1], result));
    qv::resetError();
    EXPECT_EQ(qv::unable, input.handler->onExplainObject(values[0], result));
    qv::resetError();
    EXPECT_EQ(qv::ok, input.handler->onExplainObject(members[0], result));
    EXPECT_FALSE(result);

    // Numbering starts at rId1 and the thumbnail takes it, so officeDocument gets rId2 and
    // core-properties rId3. The prepared list holds the values of the set but not the thumbnail.
    ASSERT_EQ(qv::ok, input.handler->onPrepared(input.group));
    EXPECT_EQ("rId2 officeDocument /word/document.xml\nrId3 core-properties /docProps/core.xml\n",
              ooxmltest::describe(*input.handler->preparedRelationshipManager()));
    // After renumbering, rId1 means the thumbnail and rId2 the office document, so a reference
    // that still used an old id would point at the wrong target. The thumbnail's old id, rId3,
    // gets no entry.
    const RelationshipPart::IdRemap expected = {{RelationshipId("rId1"), RelationshipId("rId2")},
                                                {RelationshipId("rId2"), RelationshipId("rId3")}};
    EXPECT_EQ(expected, input.handler->remapIndex());

    orvek::ObjectSPtr part;
    EXPECT_EQ(qv::notInterested, input.handler->onPackObject(values[0], part));
    qv::resetError();
    ASSERT_EQ(qv::ok, input.handler->onPackObject(input.group, part));
    // The thumbnail line is spelled out because its Id comes last, unlike in the lines that
    // written builds. The other two elements come out in that usual order.
    EXPECT_EQ("<Relationship Type=\"" + std::string(theThumbnailType) +
                  "\" Target=\"docProps/thumbnail.jpeg\" Id=\"rId1\"/>\n" +
                  written("rId2", theOfficeDocumentType, "word/document.xml") +
                  written("rId3", theCoreType, "docProps/core.xml"),
              elementsOf(bytesOf(part)));
}

// The handlers of the three inputs share their descriptors and are told of
// one merged group: each maps its own ids to the merged ones. A target that
// the input's remap drops is never written; external targets are not remapped.
TEST(RelationshipPartTest, ThreeInputsRenumberOneMergedGroup) {
    // With an offset of 10 the first merged id is rId11. That lies clear of the input ids used
    // below, so a merged id cannot be mistaken for one that was simply kept.
    const ooxml::OoxmlDocumentContextSPtr context =
        ooxmltest::packageContext({"--ooxml.debug.relationshipIdOffset=10"});
    const auto manager = boost::make_shared<orvek::DescriptorManager>();
    const std::string image1 = relationshipXml("rId1", ooxmltest::theImageType, "media/image1.png");
    const std::string link = relationshipXml("rId2", ooxmltest::theHyperlinkType, "http://example.com/", "External");
    const Input base =
        explain(ooxmltest::makeDocument(ESourceId::base(), manager), theDocumentRels, image1 + link, {}, {}, context);
    // leg1 holds the same link and image1 under other ids and in another order, plus image2 of its
    // own. Its values are therefore link, image1 and image2 at indexes 0 to 2.
    const Input leg1 = explain(ooxmltest::makeDocument(ESourceId::leg1(), manager), theDocumentRels,
                               relationshipXml("rId5", ooxmltest::theHyperlinkType, "http://example.com/", "External") +
                                   relationshipXml("image1", ooxmltest::theImageType, "media/image1.png") +
                                   relationshipXml("rId7", ooxmltest::theImageType, "media/image2.png"),
                               {}, {}, context);
    // The second entry uses the external link's address as a key. It must have no effect, because
    // an external target is not a part of the package.
    const ooxml::PathRemap dropImage1 = {
        {PartPathFactory::create("/word/media/image1.png"), ooxml::RelationshipPartMixin::dropped},
        {PartPathFactory::create("http://example.com/"), PartPathFactory::create("/word/media/other.png")}};
    const Input leg2 = explain(ooxmltest::makeDocument(ESourceId::leg2(), manager), theDocumentRels, image1 + link,
                               dropImage1, {}, context);
    EXPECT_EQ(base.group->descriptor(), leg2.group->descriptor());
    // Base's first value is the image and leg1's is the link, and yet the descriptors are equal. A
    // shared descriptor therefore does not mean that two values are the same relationship.
    EXPECT_EQ(setValuesOf(base.group)[0]->descriptor(), setValuesOf(leg1.group)[0]->descriptor());
    // The handler's own list already has the remapped target, so the image points at the drop
    // marker before any merge, while the link keeps its address.
    EXPECT_EQ("rId1 image /trash/~~~~/drop\nrId2 hyperlink http://example.com/ external\n",
              ooxmltest::describe(*leg2.handler->relationshipManager()));

    // The union of the sets, as a complete consolidation gives it.
    const orvek::ObjectSPtr merged = mergedGroup(base.group, orvek::ObjectSPtr(),
                                                 {setValuesOf(base.group)[0], setValuesOf(base.group)[1],
                                                  setValuesOf(leg1.group)[2], setValuesOf(leg2.group)[0]});
    // The handlers are given the same merged group and have to reach the same numbers for it,
    // because ids from the three inputs end up in one numbering.
    for (const Input* input : {&base, &leg1, &leg2})
        ASSERT_EQ(qv::ok, input->handler->onPrepared(merged));
    // The numbers follow the order of the set, from rId11 to rId14. There is no thumbnail, so no
    // number is set aside for one. The relationship to the drop marker is numbered too, although
    // it is not written later.
    EXPECT_EQ("rId11 image /word/media/image1.png\nrId12 hyperlink http://example.com/ external\n"
              "rId13 image /word/media/image2.png\nrId14 image /trash/~~~~/drop\n",
              ooxmltest::describe(*base.handler->preparedRelationshipManager()));
    typedef RelationshipPart::IdRemap IdRemap;
    EXPECT_EQ((IdRemap{{RelationshipId("rId1"), RelationshipId("rId11")}, {RelationshipId("rId2"), RelationshipId("rId12")}}),
              base.handler->remapIndex());
    // Matching goes by the relationship itself, not by id or position. rId5 is the link, which the
    // merged set holds second, so it becomes rId12, and image1 becomes rId11.
    EXPECT_EQ((IdRemap{{RelationshipId("rId5"), RelationshipId("rId12")},
                       {RelationshipId("image1"), RelationshipId("rId11")},
                       {RelationshipId("rId7"), RelationshipId("rId13")}}),
              leg1.handler->remapIndex());
    // leg2's rId1 began as the same image as base's rId1 but now points at the drop marker, so it
    // matches the fourth merged value and maps to rId14, not to rId11.
    EXPECT_EQ((IdRemap{{RelationshipId("rId1"), RelationshipId("rId14")}, {RelationshipId("rId2"), RelationshipId("rId12")}}),
              leg2.handler->remapIndex());

    const std::string expected = written("rId11", ooxmltest::theImageType, "media/image1.png") +
                                 written("rId12", ooxmltest::theHyperlinkType, "http://example.com/", "External") +
                                 written("rId13", ooxmltest::theImageType, "media/image2.png");
    orvek::ObjectSPtr part;
    ASSERT_EQ(qv::ok, base.handler->pack(merged, part));
    EXPECT_EQ(expected, elementsOf(bytesOf(part)));

    // A handler that was not told writes the merged elements themselves,
    // their attributes in the written order.
    const RelationshipPartSPtr untold =
        boost::make_shared<RelationshipPart>(ooxmltest::makeDocument(ESourceId::base(), manager),
                                             PartPathFactory::create(theDocumentRels), ooxmltest::packageContext());
    // This handler's context sets no offset, yet the ids from rId11 on appear. The onPrepared
    // calls above put them into the merged elements, so those calls must come first. The
    // relationship to the drop marker is left out on this path as well.
    ASSERT_EQ(qv::ok, untold->pack(merged, part));
    EXPECT_EQ(expected, elementsOf(bytesOf(part)));
}

// A part without relationships is valid. It still gives a group with both members, a null
// thumbnail and an empty set, so later steps can rely on the two positions.
TEST(RelationshipPartTest, EmptyRelationshipsPart) {
    const Input input = explain(ooxmltest::makeDocument(), theDocumentRels, "");
    ASSERT_TRUE(input.group);
    EXPECT_FALSE(membersOf(input.group)[0]);
    EXPECT_TRUE(setValuesOf(input.group).empty());
    ASSERT_EQ(qv::ok, input.handler->onPrepared(input.group));
    EXPECT_TRUE(input.handler->preparedRelationshipManager()->empty());
    orvek::ObjectSPtr part;
    ASSERT_EQ(qv::ok, input.handler->pack(input.group, part));
    EXPECT_NE(std::string::npos,
              bytesOf(part).find("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"));

    // A group without its set is refused.
    orvek::Group::Builder group;
    // resize adds two null members. A null thumbnail is acceptable, as shown above, but a null set
    // at index 1 is not.
    group.mutable_values()->resize(2);
    EXPECT_EQ(qv::null, input.handler->onPrepared(group.finalize()));
    qv::resetError();
}

// Referenced ids first in reference order, then the others by type and
// target; always from rId1, whatever the offset.
TEST(RelationshipPartTest, NormalFormOfADirectoryEntry) {
    // The targets resolve against /word/charts, so ../media/a.png is /word/media/a.png. x9 has the
    // lowest image target but no rId name, which shows that the order does not depend on the old
    // ids.
    const std::vector<RelationshipSPtr> list = read(
        "/word/charts/_rels/chart1.xml.rels",
        relationshipXml("rId1", ooxmltest::theImageType, "../media/a.png") +
            relationshipXml("rId2", ooxmltest::theImageType, "../media/b.png") +
            relationshipXml("rId3", ooxmltest::theChartType, "chart9.xml") +
            relationshipXml("x9", ooxmltest::theImageType, "../media/0.png") +
            relationshipXml("rId4", ooxmltest::theHyperlinkType, "http://example.com/", "External"),
        qv::ok);
    RelationshipPart::IdRemap remap = {{RelationshipId("stale"), RelationshipId("rId1")}};
    std::vector<RelationshipSPtr> normalized;
    // rId8 is referenced but not in the list. It is passed over and uses up no number, so rId1
    // still follows rId3 directly. The stale entry in remap must be gone afterwards.
    ASSERT_EQ(qv::ok, RelationshipPart::normalizeRelationships(
                          list, {RelationshipId("rId3"), RelationshipId("rId1"), RelationshipId("rId8")}, remap,
                          normalized));
    // rId3 and rId1 are referenced, so they come first and take rId1 and rId2. Of the rest, the
    // hyperlink type sorts before image, and within image 0.png sorts before b.png, which gives
    // rId3, rId4 and rId5.
    EXPECT_EQ("rId1 chart /word/charts/chart9.xml\nrId2 image /word/media/a.png\n"
              "rId3 hyperlink http://example.com/ external\nrId4 image /word/media/0.png\nrId5 image /word/media/b.png\n",
              ooxmltest::describe(normalized));
    // The map runs from old id to new. Old rId3 becomes rId1 while old rId1 becomes rId2, so it
    // has to be applied once to each reference and not entry by entry over the whole text.
    EXPECT_EQ((RelationshipPart::IdRemap{{RelationshipId("rId3"), RelationshipId("rId1")},
                                         {RelationshipId("rId1"), RelationshipId("rId2")},
                                         {RelationshipId("rId4"), RelationshipId("rId3")},
                                         {RelationshipId("x9"), RelationshipId("rId4")},
                                         {RelationshipId("rId2"), RelationshipId("rId5")}}),
              remap);
}

// Two of three images are referenced, the last one first. rId3 becomes rId1, rId1 becomes rId2,
// and the unreferenced rId2 goes last as rId3.
TEST(RelationshipPartTest, NormalFormExample) {
    const std::vector<RelationshipSPtr> list =
        read(theDocumentRels,
             relationshipXml("rId1", ooxmltest::theImageType, "media/image1.png") +
                 relationshipXml("rId2", ooxmltest::theImageType, "media/image2.png") +
                 relationshipXml("rId3", ooxmltest::theImageType, "media/image3.png"),
             qv::ok);
    RelationshipPart::IdRemap remap;
    std::vector<RelationshipSPtr> normalized;
    ASSERT_EQ(qv::ok, RelationshipPart::normalizeRelationships(list, {RelationshipId("rId3"), RelationshipId("rId1")},
                                                               remap, normalized));
    EXPECT_EQ((RelationshipPart::IdRemap{{RelationshipId("rId3"), RelationshipId("rId1")},
                                         {RelationshipId("rId1"), RelationshipId("rId2")},
                                         {RelationshipId("rId2"), RelationshipId("rId3")}}),
              remap);
    EXPECT_EQ("rId1 image /word/media/image3.png\nrId2 image /word/media/image1.png\nrId3 image /word/media/image2.png\n",
              ooxmltest::describe(normalized));
}

} // namespace relationship_part_test
