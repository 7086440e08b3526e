// The package document reads a package into the document group and writes
// a group back as a package, through the tests' own package format.

#include "open_xml/document/tests/test_package.h"

#include "core/error/qverror.h"
#include "open_xml/part/common/core_properties_part.h"
#include "open_xml/part/ooxml_part.h"
#include "open_xml/part/part.h"
#include "open_xml/part/relationship_part_mixin.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/algorithm/dependency_manager.h"
#include "orvek/descriptor/descriptor_manager.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/file_binary.h"
#include "orvek/object/group.h"
#include "zip/archive/tests/archive_fixture.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

namespace packagetest {

namespace ooxml_document_test {

// Only the leading signature is that of a PNG; plain text follows. The length is given because the
// bytes are compared as a whole after a round trip.
const std::string thePng = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

// Gives a test a document over a package written to the scratch folder. explain() reads it into a
// group and roundTrip() packs that group again. The helpers' own checks are EXPECTs, which don't
// end the test, so the caller still gets a code or a list to look at.
class PackageDocumentTest : public ziptest::ScratchTest {
protected:
    // The package is on disk before the document is made on its path. The source and the
    // descriptor manager are set here, ahead of the reading and packing calls, so the tests start
    // from the same state.
    boost::shared_ptr<TestPackageDocument> open(const Package& package, const std::string& name = "in.docx") {
        const std::string path = scratchPath(name);
        package.write(path);
        const auto document = boost::make_shared<TestPackageDocument>(path);
        document->set_source(orvek::ObjectPartial::ESourceId::base());
        document->set_descriptorManager(boost::make_shared<orvek::DescriptorManager>());
        return document;
    }

    // The group handed back is dropped; tests take it from document->explained(). The code of
    // explainObject is returned, not expected to be ok, because the refusal tests need an error
    // from it.
    qv::ECode explain(const boost::shared_ptr<TestPackageDocument>& document) {
        orvek::ObjectSPtr whole, group;
        EXPECT_EQ(qv::ok, document->getObject(whole));
        return document->explainObject(whole, group);
    }

    // Reads the package and writes it back unchanged; the written entries.
    std::vector<std::pair<std::string, std::string>> roundTrip(const Package& package) {
        const auto document = open(package);
        EXPECT_EQ(qv::ok, explain(document)) << ooxmltest::takeMessages();
        orvek::ObjectSPtr packed;
        EXPECT_EQ(qv::ok, document->packObject(document->explained(), packed)) << ooxmltest::takeMessages();
        // A failed pack has only been recorded by the EXPECT above, so a null object can get this
        // far. The empty list avoids dereferencing it, and callers that index the entries must
        // check the count first.
        if (!packed)
            return {};
        return readEntries(orvek::FileBinaryPartial::downcast(packed)->path()->value());
    }
};

// A part with relationships to an image, an external link, another part
// and the main theme (claimed by the theme directory), and core properties.
Package richPackage() {
    // The base supplies /main.xml, the source of the four relationships added here. Targets are
    // relative to the source part, so "media/image1.png" means /media/image1.png. The external
    // target has no entry in the package and must not count as a missing part.
    Package package = basePackage();
    package.binary("/media/image1.png", thePng, "image/png")
        .xml("/side.xml", "<side xmlns=\"urn:test\"/>")
        .rel("/main.xml", {"rId1", "image", "media/image1.png"})
        .rel("/main.xml", {"rId2", "hyperlink", "http://example.com/missing", true})
        .rel("/main.xml", {"rId3", "custom", "side.xml"})
        .xml("/theme/theme1.xml", "<theme xmlns=\"urn:test\"/>")
        .rel("/main.xml", {"rId4", "theme", "theme/theme1.xml"})
        .core("2021-02-03T04:05:06Z", "Bea");
    return package;
}

// Looks at one explained package from several sides: the shape of the group, the keys of the
// dictionary, the links between its values and the properties. The pairs keep the reader's order;
// what depends on what is held apart from them, in the dictionary's dependency manager.
TEST_F(PackageDocumentTest, UnclaimedEntriesFormTheDictionaryInDependencyOrder) {
    const auto document = open(richPackage());
    ASSERT_EQ(qv::ok, explain(document)) << ooxmltest::takeMessages();

    const orvek::GroupSPtr group = orvek::GroupPartial::downcast(document->explained());
    EXPECT_EQ(TestPackageDocument::desc::document, group->descriptor());
    EXPECT_EQ(orvek::GroupPartial::EContract::serial(), group->contract());
    // An ASSERT, since values()[0] is read next. The position counts too: the group of directories
    // comes first.
    ASSERT_EQ(2u, group->values().size());
    EXPECT_EQ(ooxml::OoxmlDocument::desc::ooxmlDirectoryGroup, group->values()[0]->descriptor());
    const auto& collections = orvek::GroupPartial::downcast(group->values()[0])->values();
    // The single collection is the theme directory. It has claimed /theme/theme1.xml, which is why
    // that path is absent from the dictionary keys checked further down.
    ASSERT_EQ(1u, collections.size());
    ASSERT_TRUE(collections[0]);
    EXPECT_EQ(MainThemeDirectory::desc::set, collections[0]->descriptor());

    const orvek::DictionarySPtr dictionary = dictionaryOf(group);
    EXPECT_EQ(ooxml::OoxmlDocument::desc::ooxmlPartDictionary, dictionary->descriptor());
    std::vector<std::string> keys;
    for (const orvek::DictionaryPairSPtr& pair : dictionary->pairs())
        keys.push_back(pair->key());
    // Every entry but the content types and the theme, in the reader's order.
    EXPECT_EQ((std::vector<std::string>{"path:/_rels/.rels", "path:/_rels/main.xml.rels", "path:/docProps/core.xml",
                                        "path:/main.xml", "path:/media/image1.png", "path:/side.xml"}),
              keys);
    // The values are plain parts, XML or not.
    const orvek::ObjectSPtr main = valueOf(dictionary, "/main.xml");
    EXPECT_EQ(ooxml::PartPartial::staticInprocId(), main->runtimeInprocId());
    EXPECT_EQ(ooxml::OoxmlDocument::desc::part, main->descriptor());

    // The relationships part depends on its part, the targets on the
    // relationships part; the package relationships give no links.
    const orvek::DependencyManagerSPtr& links = dictionary->dependencyManager();
    ASSERT_TRUE(links);
    const orvek::ObjectSPtr rels = valueOf(dictionary, "/_rels/main.xml.rels");
    // The dependent object is the first argument and what it depends on the second. Together the
    // checks give the chain image1.png, main.xml.rels, main.xml, so a part comes before its
    // relationships part and that one before its targets.
    EXPECT_TRUE(links->hasRecursiveDependency(rels, main));
    EXPECT_TRUE(links->hasRecursiveDependency(valueOf(dictionary, "/media/image1.png"), rels));
    EXPECT_TRUE(links->hasRecursiveDependency(valueOf(dictionary, "/side.xml"), rels));
    EXPECT_FALSE(links->isDependee(valueOf(dictionary, "/_rels/.rels")));
    EXPECT_FALSE(links->hasCircular());

    boost::posix_time::ptime modified;
    std::string author;
    ASSERT_EQ(qv::ok, document->propertyModifiedDate(modified));
    ASSERT_EQ(qv::ok, document->propertyAuthor(author));
    // The clock time comes back unshifted: "2021-02-03T04:05:06Z" equals 04:05:06 in a ptime,
    // which carries no zone.
    EXPECT_EQ(boost::posix_time::time_from_string("2021-02-03 04:05:06"), modified);
    EXPECT_EQ("Bea", author);
}

TEST_F(PackageDocumentTest, ThumbnailAndOldCorePropertiesType) {
    // core() must stay last in the chain: back() then is the core properties relationship, whose
    // type is overwritten with the older spelling. With the thumbnail added last, its type would
    // be changed instead.
    Package package = basePackage();
    package.binary("/docProps/thumbnail.png", thePng, "image/png")
        .rel("/", {"rId2", "http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail",
                   "docProps/thumbnail.png"})
        .core("2021-02-03T04:05:06Z");
    package.rels["/"].back().type =
        "http://schemas.openxmlformats.org/officedocument/2006/relationships/metadata/core-properties";
    const auto document = open(package);
    ASSERT_EQ(qv::ok, explain(document)) << ooxmltest::takeMessages();

    const orvek::DictionarySPtr dictionary = dictionaryOf(document->explained());
    EXPECT_EQ(ooxml::OoxmlDocument::desc::thumbnail, valueOf(dictionary, "/docProps/thumbnail.png")->descriptor());
    EXPECT_EQ(ooxml::OoxmlDocument::desc::part, valueOf(dictionary, "/main.xml")->descriptor());
    const auto& replacements = document->relationshipTypeReplacements();
    // The map is keyed by the path of the target part and holds the type that takes the place of
    // the one read. The count is asserted because at() throws for an absent key.
    ASSERT_EQ(1u, replacements.count("/docProps/core.xml"));
    EXPECT_EQ("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
              replacements.at("/docProps/core.xml")->value());
}

TEST_F(PackageDocumentTest, WithoutCorePropertiesThereIsNoDateOrAuthor) {
    const auto document = open(basePackage());
    ASSERT_EQ(qv::ok, explain(document)) << ooxmltest::takeMessages();
    boost::posix_time::ptime modified;
    std::string author;
    // A package without the core properties part gives an error code here, unlike one whose
    // properties are empty, where both calls succeed.
    ziptest::expectFailure(qv::null, document->propertyModifiedDate(modified));
    ziptest::expectFailure(qv::null, document->propertyAuthor(author));
}

// Empty properties read as the core properties handler reads them: no date,
// the unknown author; the package still loads.
TEST_F(PackageDocumentTest, EmptyCorePropertiesGiveNoDateAndTheUnknownAuthor) {
    Package package = basePackage();
    package.core("", "");
    const auto document = open(package);
    ASSERT_EQ(qv::ok, explain(document)) << ooxmltest::takeMessages();
    boost::posix_time::ptime modified;
    std::string author;
    ASSERT_EQ(qv::ok, document->propertyModifiedDate(modified));
    ASSERT_EQ(qv::ok, document->propertyAuthor(author));
    // The call succeeds without a date, so callers have to test the value as well as the code. A
    // default-constructed ptime is not_a_date_time too.
    EXPECT_TRUE(modified.is_not_a_date_time());
    EXPECT_EQ(ooxml::unknownAuthor, author);
}

// A table of packages that must fail while they are explained, with the code and message expected
// of each. The blocks start from a fresh base package, so a row carries one defect and its code
// can't come from a neighbour's.
TEST_F(PackageDocumentTest, RefusedPackages) {
    struct Row {
        const char* name;
        Package package;
        qv::ECode code;
        // Texts to look for in the failure's message. The rows for bad names give only the common
        // beginning, so they don't pin down which reason was reported.
        std::vector<std::string> fragments;
    };
    std::vector<Row> rows;
    {
        Package cycle = basePackage();
        cycle.xml("/a.xml", "<a/>").xml("/b.xml", "<b/>");
        // /main.xml leads into the loop without being on it: main to a, a to b, b back to a. The
        // cycle is thus found among parts reached from the main one.
        cycle.rel("/main.xml", {"rId1", "custom", "a.xml"});
        cycle.rel("/a.xml", {"rId1", "custom", "b.xml"}).rel("/b.xml", {"rId1", "custom", "a.xml"});
        rows.push_back({"cycle", cycle, qv::inaccessible, {"there is a circular dependency in the part relationships"}});
    }
    {
        Package missing = basePackage();
        // The relationship is internal and no entry has its target's name. The message shows the
        // target after resolving: "media/none.png" from /main.xml becomes /media/none.png.
        missing.rel("/main.xml", {"rId1", "image", "media/none.png"});
        rows.push_back({"missing target", missing, qv::unexpected,
                        {"there is relationship file that has as a target missing part: "
                         "absoluteTargetPath->value() = /media/none.png"}});
    }
    {
        Package wrongType = basePackage();
        // Both the path and the XML are those of a relationships part; only the declared content
        // type differs, so that alone causes the refusal.
        wrongType.xml("/_rels/main.xml.rels", relationshipsXml({}), "application/xml");
        rows.push_back({"relationships part of another type", wrongType, qv::unexpected,
                        {"An relationship part with different type: relPart->path()->value().c_str() = "
                         "/_rels/main.xml.rels, : relPart->contentType()->value().c_str() = application/xml"}});
    }
    // In order: an empty segment, a segment ending in a dot, an encoded slash, an encoded
    // backslash with a lower-case digit, and a name that differs from the base's /main.xml only in
    // case. The rows may keep the pointers, as they point to string literals.
    for (const char* name : {"/a//b.xml", "/dir./b.xml", "/a%2Fb.xml", "/a%5cb.xml", "/Main.XML"}) {
        Package badName = basePackage();
        badName.xml(name, "<x/>");
        rows.push_back({name, badName, qv::invalidDataFormat, {"invalid part name"}});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ziptest::expectFailure(row.code, explain(open(row.package)), row.fragments);
    }
}

TEST_F(PackageDocumentTest, WrittenPackageOrdersEntriesAndRegeneratesContentTypes) {
    const auto entries = roundTrip(richPackage());
    std::vector<std::string> names;
    for (const auto& entry : entries)
        names.push_back(entry.first);
    // Each part followed by its relationships part, the content types last.
    EXPECT_EQ((std::vector<std::string>{"/_rels/.rels", "/docProps/core.xml", "/main.xml", "/_rels/main.xml.rels",
                                        "/media/image1.png", "/side.xml", "/theme/theme1.xml", "/[Content_Types].xml"}),
              names);
    // Stops the test before entries are taken by position: 3 is the relationships part of
    // /main.xml and 4 the image, as in the list of names above.
    ASSERT_EQ(8u, entries.size());
    EXPECT_EQ(thePng, entries[4].second);

    const std::string& rels = entries[3].second;
    EXPECT_NE(std::string::npos, rels.find("Target=\"media/image1.png\"")) << rels;
    // An external target is written as it was read and marked with its mode, while the internal
    // one above is written relative to its source part.
    EXPECT_NE(std::string::npos, rels.find("Target=\"http://example.com/missing\" TargetMode=\"External\"")) << rels;

    const std::string& types = entries.back().second;
    // Only the fixed beginning of the generated comment is compared, up to the dash; what follows
    // it is left open.
    EXPECT_NE(std::string::npos,
              types.find("<!--This file was generated by the merge operation from Vandrel Software - "))
        << types;
    EXPECT_LT(types.find("<!--"), types.find("<Types"));
    // The image and the relationships parts are covered by their extension, whereas the two XML
    // parts are listed by name. A part's type must therefore be looked up both ways.
    for (const char* expected : {"Extension=\"png\"", "Extension=\"rels\"", "PartName=\"/main.xml\"",
                                 "PartName=\"/docProps/core.xml\""})
        EXPECT_NE(std::string::npos, types.find(expected)) << expected;
}

TEST_F(PackageDocumentTest, OrphanRelationshipsPartStaysAPlainPart) {
    Package package = basePackage();
    package.rel("/gone.xml", {"rId1", "custom", "main.xml"});
    const auto document = open(package);
    ASSERT_EQ(qv::ok, explain(document)) << ooxmltest::takeMessages();
    ooxml::OoxmlDocument::RecordMap records;
    ASSERT_EQ(qv::ok, document->getOoxmlParts(document->explained(), nullptr, records)) << ooxmltest::takeMessages();
    const auto orphan = records.find(ooxml::PartPathFactory::create("/_rels/gone.xml.rels"));
    ASSERT_NE(records.end(), orphan);
    // With no /gone.xml there is no record that could take over these relationships, so the
    // relationships part keeps a record of its own, with its data.
    EXPECT_TRUE(orphan->second->exist_data());
    // The empty path stands for the package itself. Its record holds the relationships of
    // /_rels/.rels, here the base's single one to /main.xml.
    const auto package_ = records.find(ooxml::PartPathFactory::create(""));
    ASSERT_NE(records.end(), package_);
    ASSERT_EQ(1u, package_->second->relationships().size());
    EXPECT_EQ("/main.xml", package_->second->relationships()[0]->targetPath()->value());
}

// Two parts share one chart, which embeds a package: the second part gets
// a copy of the chart (the same text), and the copy a copy of the package.
TEST_F(PackageDocumentTest, SharedChartIsClonedWithItsEmbeddedPackage) {
    Package package = basePackage();
    package.xml("/other.xml", "<other/>")
        .xml("/charts/chart1.xml", "<chart/>", theChartType)
        .binary("/embeddings/book.xlsx", "book", "application/octet-stream")
        .rel("/", {"rId2", "custom", "other.xml"})
        .rel("/main.xml", {"rId1", "chart", "charts/chart1.xml"})
        .rel("/other.xml", {"rId1", "chart", "charts/chart1.xml"})
        .rel("/charts/chart1.xml", {"rId1", "package", "../embeddings/book.xlsx"});
    const auto entries = roundTrip(package);
    // operator[] gives an empty string for an absent name, so the searches below fail instead of
    // throwing. Two absent charts would compare equal, which is why the names are counted first.
    std::map<std::string, std::string> byName(entries.begin(), entries.end());
    for (const char* name : {"/charts/chart1.xml", "/charts/chart1_1.xml", "/embeddings/book.xlsx",
                             "/embeddings/book_1.xlsx", "/charts/_rels/chart1_1.xml.rels"})
        EXPECT_EQ(1u, byName.count(name)) << name;
    EXPECT_EQ(byName["/charts/chart1.xml"], byName["/charts/chart1_1.xml"]);
    // The first user, /main.xml, keeps the original chart and /other.xml is pointed to the copy. A
    // copy's name gets its number before the extension: chart1.xml becomes chart1_1.xml.
    EXPECT_NE(std::string::npos, byName["/_rels/main.xml.rels"].find("Target=\"charts/chart1.xml\""));
    EXPECT_NE(std::string::npos, byName["/_rels/other.xml.rels"].find("Target=\"charts/chart1_1.xml\""));
    EXPECT_NE(std::string::npos, byName["/charts/_rels/chart1.xml.rels"].find("Target=\"../embeddings/book.xlsx\""));
    // The copied chart has a relationships part of its own, and its target must be the copied
    // package; otherwise both charts would still share book.xlsx.
    EXPECT_NE(std::string::npos,
              byName["/charts/_rels/chart1_1.xml.rels"].find("Target=\"../embeddings/book_1.xlsx\""));
}

// Calls the cloning step directly on records built by hand, without a file or a document, so the
// cycle reaches that step and no earlier check.
TEST_F(PackageDocumentTest, UniqueRelationshipCycleFailsNamingThePart) {
    ooxml::OoxmlDocument::RecordMap records;
    // Files a part under its own path and returns the shared pointer, so relationships added
    // through the result afterwards are seen in the map as well.
    const auto record = [&records](const std::string& name, const std::string& type) {
        const ooxml::OoxmlPartSPtr part = boost::make_shared<ooxml::OoxmlPart>();
        part->set_path(ooxml::PartPathFactory::create(name));
        part->set_contentType(ooxml::ContentTypeFactory::create(type));
        part->set_data(primitive::DataSPtr());
        records[part->path()] = part;
        return part;
    };
    const auto chartRel = [](const std::string& target) {
        // Both relationships made here carry the same id. That is allowed, as ids have to differ
        // only within one source part.
        return ooxml::RelationshipPartial::Builder()
            .set_id(ooxml::Relationship::getRelationshipId(1))
            .set_type(ooxml::RelationshipTypeFactory::create(std::string(theRelationshipTypes) + "chart"))
            .set_targetPath(ooxml::PartPathFactory::create(target))
            .finalize();
    };
    record("/main.xml", theXmlType)->mutable_relationships()->push_back(chartRel("/charts/chart1.xml"));
    // The shortest cycle there is: the chart is its own target. A copy of it would bring the same
    // relationship along and call for a further copy, so the cloning has to fail instead of going
    // on.
    record("/charts/chart1.xml", theChartType)->mutable_relationships()->push_back(chartRel("/charts/chart1.xml"));
    ziptest::expectFailure(qv::unexpected,
                           TestPackageDocument::cloneUniquelyRelatedParts(TestPackageDocument::uniqueParts(), records),
                           {"the unique relationships of the package form a cycle"});
}

} // namespace

} // namespace packagetest
