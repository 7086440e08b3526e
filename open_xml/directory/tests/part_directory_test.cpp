// The part directory base through small directories of the tests' own: a
// media folder of plain parts, a chart folder of XML parts and a singleton.

#include "open_xml/directory/part_directory.h"

#include "core/xml/xml_element.h"
#include "open_xml/object/relationships_blob.h"
#include "open_xml/part/relationship_part.h"
#include "open_xml/part/tests/part_test_support.h"
#include "open_xml/part/tests/relationship_test_support.h"
#include "open_xml/part/xml_part.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/dictionary.h"
#include "orvek/object/sequence.h"
#include "orvek/object/set.h"
#include "orvek/results/sources_merged_blob.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace part_directory_test {

using ooxml::PartDirectory;
using ooxml::PartPathFactory;
using ooxml::PartPathSPtr;
using orvek::BlobSPtr;
using orvek::ObjectSPtr;
typedef orvek::ObjectPartial::ESourceId ESourceId;

// The type rels() gives unless told otherwise; LoadingRefusals passes application/xml in its place
// to have the relationships part refused.
const char theRelsType[] = "application/vnd.openxmlformats-package.relationships+xml";
const char theChartContentType[] = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
// chart() declares both prefixes on the root, so the test bodies can use c: elements and r:id
// attributes as bare fragments.
const char theChartNamespaces[] = "xmlns:c='http://schemas.openxmlformats.org/drawingml/2006/chart' "
                                  "xmlns:r='http://schemas.openxmlformats.org/officeDocument/2006/relationships'";

// Part, entry and collection get separate descriptors, so a check can tell a part from the
// two-member blob around it, and that blob from the collection that holds it.
const orvek::DescriptorSPtr gMediaEntry = orvek::DescriptorFactory::create("test media entry");
const orvek::DescriptorSPtr gMediaCollection = orvek::DescriptorFactory::create("test media collection");
const orvek::DescriptorSPtr gChartItem = orvek::DescriptorFactory::create("test chart item");
const orvek::DescriptorSPtr gChartEntry = orvek::DescriptorFactory::create("test chart entry");
const orvek::DescriptorSPtr gChartCollection = orvek::DescriptorFactory::create("test chart collection");

// /word/media/imageN with the old extension, N counted from the media offset plus 1.
class MediaDirectory : public PartDirectory {
public:
    MediaDirectory() : MediaDirectory(CollectionType::set()) {}
    // Neither an item descriptor nor a content type is set here. A file lying directly in the
    // folder is therefore claimed by its path, and LoadingEntries expects member 0 of the entry to
    // be the very part from the map.
    explicit MediaDirectory(CollectionType type) {
        collectionType_ = type;
        complexDescriptor_ = gMediaEntry;
        collectionDescriptor_ = gMediaCollection;
        setPath(PartPathFactory::create("/word/media/"));
    }
    // The index counts from 0 and the number from 1, and only the extension of the old path
    // survives. Without an offset, index 1 with /word/media/image3.png gives
    // /word/media/image2.png; with an offset of 10, index 0 gives image11.
    qv::ECode itemPathForIndex(const PartPathSPtr& path, std::size_t index, PartPathSPtr& out) override {
        // A directory that was given no document context counts without an offset.
        const std::int64_t offset = documentContext_ ? documentContext_->packageOptions().mediaFilesIdOffset : 0;
        // The index is made signed before the sum, so that it is added to the signed offset
        // without a mixed conversion.
        out = PartPathFactory::create(path_->value() + "image" + std::to_string(offset + std::int64_t(index) + 1) +
                                      path->extension(ooxml::PartPath::fromLeadingDot)->value());
        return qv::ok;
    }
};

// Charts by content type, renumbered in place; the hook may stamp the root.
class ChartDirectory : public PartDirectory {
public:
    // The flag lets two directories load the same chart with and without a change by the load
    // hook.
    explicit ChartDirectory(bool stamp = false) : stamp_(stamp) {
        collectionType_ = CollectionType::set();
        // Unlike MediaDirectory, this one names an item descriptor, which the loaded chart part
        // carries in place of its own.
        itemDescriptor_ = gChartItem;
        complexDescriptor_ = gChartEntry;
        collectionDescriptor_ = gChartCollection;
        // With a content type set, lying in the folder is not enough: ClaimingRules expects
        // colors1.xml in the same folder to be refused.
        setContentType(ooxml::ContentTypeFactory::create(theChartContentType));
        setPath(PartPathFactory::create("/word/charts/"));
    }
    // The number in the old file name is replaced and the rest of the name is kept; index 0
    // becomes number 1.
    qv::ECode itemPathForIndex(const PartPathSPtr& path, std::size_t index, PartPathSPtr& out) override {
        out = path->replaceFilenameIndex(ooxml::PartPath::fromLeadingDot, index + 1);
        return qv::ok;
    }
    // The hook changes the tree while the entry is being loaded. It must run before the checksum
    // is taken, or a stamped chart would keep the checksum of an unstamped one.
    qv::ECode loadXmlPartEntryPreprocess(const ooxml::PartSPtr&, const ooxml::PartMap&,
                                         xml::XmlElementSPtr root) override {
        // The attribute goes straight onto the libxml node of the root, so the tree held by the
        // part itself changes.
        if (stamp_)
            xmlSetProp(root->node(), reinterpret_cast<const xmlChar*>("stamp"), reinterpret_cast<const xmlChar*>("1"));
        return qv::ok;
    }

private:
    bool stamp_;
};

// The checksum is given by the caller and the bytes are made from it, so equal checksums mean
// equal content: 11 gives the text "png 11".
ooxml::PartSPtr media(const std::string& path, std::uint64_t crc, ESourceId source = ESourceId::base()) {
    ooxml::PartSPtr part = ooxml::PartPartial::Builder()
                               .set_source(source)
                               .set_crc(crc)
                               .set_path(PartPathFactory::create(path))
                               .set_contentType(ooxml::ContentTypeFactory::create("image/png"))
                               .finalize();
    // The bytes are preset because no archive reader is attached from which the part could fetch
    // them.
    part->presetData(primitive::DataFactory::create("png " + std::to_string(crc)));
    return part;
}

// No checksum is set on the part. The checks for one after loading therefore show that the
// directory computed it.
ooxml::PartSPtr chart(const std::string& path, const std::string& body, ESourceId source = ESourceId::base(),
                      const std::string& contentType = theChartContentType) {
    const xml::XmlDocSPtr doc = ooxmltest::parse("<c:chartSpace " + std::string(theChartNamespaces) + ">" + body +
                                                 "</c:chartSpace>");
    // The root node belongs to the document, so it is wrapped as borrowed and the document is
    // handed over with it to keep the node alive.
    return ooxml::XmlPartPartial::Builder()
        .set_source(source)
        .set_path(PartPathFactory::create(path))
        .set_contentType(ooxml::ContentTypeFactory::create(contentType))
        .set_xmlElement(xml::XmlElementFactory::create(xmlDocGetRootElement(doc.get()), doc, xml::XmlObject::borrowed))
        .finalize();
}

// The elements are the inner XML alone, and an empty text gives a relationships part without
// relationships. The content type can be changed to provoke a refusal.
ooxml::PartSPtr rels(const std::string& path, const std::string& elements, ESourceId source = ESourceId::base(),
                     const std::string& contentType = theRelsType) {
    return ooxmltest::makePart(path, contentType, ooxmltest::relationshipsXml(elements), source);
}

// The key is the path text, so a second part of the same path takes the place of the first.
void add(ooxml::PartMap& parts, const ooxml::PartSPtr& part) { parts[part->path()->value()] = part; }

// Loads every part of the map that the directory claims, in path order.
qv::ECode loadAll(PartDirectory& directory, const ooxml::PartMap& parts) {
    // The copy fixes the load order whatever the order of PartMap is. The order is by text, which
    // puts image10.png before image2.png, so a numeric order seen later is the directory's own
    // work.
    std::map<std::string, ooxml::PartSPtr> ordered(parts.begin(), parts.end());
    // One claimed set serves all loads of a call, so a later load sees what an earlier one has
    // claimed.
    PartDirectory::ClaimedParts claimed;
    for (const auto& part : ordered) {
        // Parts the directory does not claim are passed over here, but loadEntry still gets the
        // whole map, because it looks up the relationships part and the targets there.
        if (directory.isEntryPart(part.second))
            QV_TRY(directory.loadEntry(ooxmltest::makeDocument(), part.second, parts, claimed));
    }
    return qv::ok;
}

// The reference points into the entry, so it can be used only while somebody holds the entry.
const std::vector<BlobSPtr>& membersOf(const BlobSPtr& entry) {
    return orvek::ComplexBlobPartial::downcast(entry)->blobs();
}

// Member 0 of an entry is the part and member 1 its relationships; at() throws if the entry has no
// members.
std::string pathOf(const BlobSPtr& entry) { return ooxml::PartPartial::downcast(membersOf(entry).at(0))->path()->value(); }

// The loaded entry of the part path.
BlobSPtr entryAt(const PartDirectory& directory, const std::string& path) {
    for (const BlobSPtr& entry : directory.entries()) {
        if (pathOf(entry) == path)
            return entry;
    }
    // This marks the test as failed without leaving it, and the caller goes on with an empty
    // pointer.
    ADD_FAILURE() << "no entry " << path;
    return BlobSPtr();
}

// The records are sorted by old path first, so the text can be compared whole, whatever order the
// remap keeps. Each record gives one line "old -> new".
std::string remapText(const ooxml::PathRemap& remap) {
    std::map<std::string, std::string> sorted;
    for (const auto& record : remap)
        sorted[record.first->value()] = record.second->value();
    std::string text;
    for (const auto& record : sorted)
        text += record.first + " -> " + record.second + "\n";
    return text;
}

// A merged value: the entry of the first source standing for all of them.
BlobSPtr mergedValue(const std::vector<BlobSPtr>& sources, bool removed = false) {
    // The list of sources must not be empty, since its first element becomes the blob. The action
    // is what marks a value as removed; its blob and sources are filled in the same way as for a
    // kept value.
    orvek::SourcesMergedBlobPartial::Builder builder;
    builder.set_detail(orvek::MergeDetail().set_action(removed ? orvek::EMergeAction::removed()
                                                                : orvek::EMergeAction::no()))
        .set_blob(sources.front())
        .set_sources(sources);
    return builder.finalize();
}

// The place of a value in the list matters: the directory numbers the kept values in this order.
ObjectSPtr mergedSet(const std::vector<BlobSPtr>& values) {
    orvek::SetPartial::Builder set;
    set.set_descriptor(gMediaCollection).set_source(ESourceId::merger());
    *set.mutable_values() = values;
    return set.finalize();
}

// Claiming goes by path and content type, and descriptors decide which directory an object or a
// collection belongs to.
TEST(PartDirectoryTest, ClaimingRules) {
    MediaDirectory media;
    ChartDirectory charts;
    struct Row {
        const char* path;
        const char* contentType;
        bool mediaEntry;
        bool mediaRelationships;
        bool chartEntry;
    };
    // The refused rows each miss in one respect: a folder below, a folder path without a file
    // name, a folder whose name merely begins alike, the relationships of another folder, or
    // another content type.
    const Row rows[] = {
        {"/word/media/image1.png", "image/png", true, false, false},
        {"/word/media/sub/image1.png", "image/png", false, false, false},
        {"/word/media/", "image/png", false, false, false},
        {"/word/media2/image1.png", "image/png", false, false, false},
        {"/word/media/_rels/image1.png.rels", theRelsType, false, true, false},
        {"/word/_rels/document.xml.rels", theRelsType, false, false, false},
        {"/word/charts/chart1.xml", theChartContentType, false, false, true},
        {"/word/charts/colors1.xml", "application/vnd.ms-office.chartcolorstyle+xml", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        // The body is empty, so a claim can rest on nothing but the path and the content type.
        const ooxml::PartSPtr part = ooxmltest::makePart(row.path, row.contentType, "");
        EXPECT_EQ(row.mediaEntry, media.isEntryPart(part));
        EXPECT_EQ(row.mediaRelationships, media.isEntryRelationshipPart(part));
        EXPECT_EQ(row.chartEntry, charts.isEntryPart(part));
    }
    // The folder path keeps its trailing slash, so "_rels/" can be appended as it is.
    EXPECT_EQ("/word/media/_rels/", media.path()->value() + "_rels/");

    // A trash name is four hexadecimal digits and the extension dat, both in either case, directly
    // in /[trash]/. The false rows break one of these at a time: a G, three digits, five digits, a
    // folder below, a folder without brackets, another extension.
    const std::pair<const char*, bool> trash[] = {
        {"/[trash]/0a1F.dat", true},       {"/[trash]/ABCD.DAT", true},  {"/[trash]/0a1G.dat", false},
        {"/[trash]/0a1.dat", false},       {"/[trash]/0a1f0.dat", false}, {"/[trash]/sub/0a1f.dat", false},
        {"/trash/0a1f.dat", false},        {"/[trash]/0a1f.bin", false},
    };
    for (const auto& row : trash) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(row.second, ooxml::TrashDirectory::isTrashPartPath(PartPathFactory::create(row.first)));
    }

    // An object counts as an entry by the part's descriptor as well as by that of the two-member
    // blob, but not by the collection's.
    EXPECT_TRUE(charts.isEntryDescriptor(gChartItem));
    EXPECT_TRUE(charts.isEntryDescriptor(gChartEntry));
    EXPECT_FALSE(charts.isEntryDescriptor(gChartCollection));
    // MediaDirectory leaves its item descriptor unset, and an empty descriptor must not match
    // that.
    EXPECT_FALSE(media.isEntryDescriptor(orvek::DescriptorSPtr()));
    EXPECT_TRUE(charts.isCollectionDescriptor(gChartCollection));
    const std::vector<ooxml::PartDirectorySPtr> directories = {boost::make_shared<MediaDirectory>(),
                                                               boost::make_shared<ChartDirectory>()};
    // The start value 9 is no valid position, so the 1 below shows that the call wrote the index.
    std::size_t index = 9;
    ASSERT_EQ(qv::ok, PartDirectory::findDirectory(directories, gChartCollection, index));
    EXPECT_EQ(1u, index);
    // The descriptor of an entry does not find the directory, and neither does any descriptor in
    // an empty list; both are failures, not a position past the end.
    EXPECT_EQ(qv::unexpected, PartDirectory::findDirectory(directories, gChartEntry, index));
    // The expected failure leaves an error behind, which is cleared so that it does not show up in
    // a later check.
    qv::resetError();
    EXPECT_EQ(qv::unexpected, PartDirectory::findDirectory({}, gChartCollection, index));
    qv::resetError();
}

// A chart and its relationships part make one entry; without relationships
// part the second member is empty; a plain part keeps its own descriptor.
TEST(PartDirectoryTest, LoadingEntries) {
    ooxml::PartMap parts;
    add(parts, chart("/word/charts/chart1.xml", "<c:userShapes r:id='rId4'/>"));
    // The id rId4 and the relative target are both rewritten by loading: the check below expects
    // rId1 and the absolute path /word/media/image1.png.
    add(parts, rels("/word/charts/_rels/chart1.xml.rels",
                    ooxmltest::relationshipXml("rId4", ooxmltest::theImageType, "../media/image1.png")));
    add(parts, chart("/word/charts/chart2.xml", "<c:plotArea/>"));
    add(parts, media("/word/media/image1.png", 11));
    add(parts, rels("/word/media/_rels/image1.png.rels", ""));

    ChartDirectory charts;
    ASSERT_EQ(qv::ok, loadAll(charts, parts));
    ASSERT_EQ(2u, charts.entries().size());
    const BlobSPtr first = entryAt(charts, "/word/charts/chart1.xml");
    EXPECT_EQ(gChartEntry, first->descriptor());
    EXPECT_EQ(ESourceId::base(), first->source());
    // The whole value is compared, so a further property bit would fail the check just as a
    // missing one would.
    EXPECT_EQ(orvek::BlobPartial::EProperties::canonical().value() | orvek::BlobPartial::EProperties::preprocess().value(),
              first->properties().value());
    EXPECT_TRUE(first->exist_crc());
    ASSERT_EQ(2u, membersOf(first).size());
    EXPECT_EQ(gChartItem, membersOf(first)[0]->descriptor());
    EXPECT_TRUE(membersOf(first)[0]->exist_crc());
    ASSERT_TRUE(membersOf(first)[1]);
    EXPECT_EQ(PartDirectory::desc::entryRelationship, membersOf(first)[1]->descriptor());
    EXPECT_EQ("rId1 image /word/media/image1.png\n",
              ooxmltest::describe(ooxml::RelationshipsBlobPartial::downcast(membersOf(first)[1])->relationships()));
    // The place of the missing relationships part is kept as an empty pointer, so that an entry
    // has two members either way; preprocessEntry refuses an entry with one.
    const BlobSPtr second = entryAt(charts, "/word/charts/chart2.xml");
    ASSERT_EQ(2u, membersOf(second).size());
    EXPECT_FALSE(membersOf(second)[1]);

    MediaDirectory mediaFolder;
    ASSERT_EQ(qv::ok, loadAll(mediaFolder, parts));
    ASSERT_EQ(1u, mediaFolder.entries().size());
    const BlobSPtr image = *mediaFolder.entries().begin();
    // The same pointer is expected: a plain part is taken into the entry without being rebuilt.
    EXPECT_EQ(parts.at("/word/media/image1.png"), membersOf(image)[0]);
    // A relationships part without relationships is not the same as none at all: the member exists
    // and its list is empty.
    ASSERT_TRUE(membersOf(image)[1]);
    EXPECT_TRUE(ooxml::RelationshipsBlobPartial::downcast(membersOf(image)[1])->relationships().empty());
}

// A refusal gives its code and its full message and leaves no entry behind.
TEST(PartDirectoryTest, LoadingRefusals) {
    struct Row {
        const char* name;
        std::vector<ooxml::PartSPtr> parts;
        qv::ECode code;
        std::string message;
    };
    const std::string relsPath = "/word/charts/_rels/chart1.xml.rels";
    const ooxml::PartSPtr chart1 = chart("/word/charts/chart1.xml", "<c:x r:id='rId1'/>");
    // Targets are resolved against the folder of the chart, so ../media/none.png is looked for as
    // /word/media/none.png and chart2.xml as its neighbour in the charts folder. The last row has
    // an external target, a bare fragment and the text NULL, which need no part in the map.
    const Row rows[] = {
        {"relationships part of another type",
         {chart1, rels(relsPath, "", ESourceId::base(), "application/xml")},
         qv::unexpected,
         "An relationship part with different type: relPart->path()->value().c_str() = " + relsPath +
             ", : relPart->contentType()->value().c_str() = application/xml"},
        {"chart referring to another chart",
         {chart1, chart("/word/charts/chart2.xml", ""),
          rels(relsPath, ooxmltest::relationshipXml("rId1", ooxmltest::theChartType, "chart2.xml"))},
         qv::reject,
         "part in directory has a relationship with another part in the same directory: partPath->value() = "
         "/word/charts/chart1.xml, : relationships[i]->targetPath()->value() = /word/charts/chart2.xml"},
        {"missing target",
         {chart1, rels(relsPath, ooxmltest::relationshipXml("rId1", ooxmltest::theImageType, "../media/none.png"))},
         qv::unexpected,
         "can't find target part: targetStr = /word/media/none.png, : partPath->value() = /word/charts/chart1.xml"},
        {"targets that are no parts are not looked at",
         {chart1, rels(relsPath, ooxmltest::relationshipXml("rId1", ooxmltest::theHyperlinkType, "http://x/", "External") +
                                     ooxmltest::relationshipXml("rId2", ooxmltest::theHyperlinkType, "#frag") +
                                     ooxmltest::relationshipXml("rId3", ooxmltest::theHyperlinkType, "NULL"))},
         qv::ok,
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ooxml::PartMap parts;
        for (const ooxml::PartSPtr& part : row.parts)
            add(parts, part);
        // A new directory for each row keeps the count of entries below free from earlier rows.
        ChartDirectory charts;
        PartDirectory::ClaimedParts claimed;
        // Only chart1 is loaded; the other parts of a row are there to be looked up.
        EXPECT_EQ(row.code, charts.loadEntry(ooxmltest::makeDocument(), chart1, parts, claimed));
        EXPECT_EQ(row.message, ooxmltest::takeMessages());
        // Code and count belong together: a refused entry must not stay in the directory.
        EXPECT_EQ(row.code == qv::ok ? 1u : 0u, charts.entries().size());
    }

    MediaDirectory singleton(PartDirectory::CollectionType::singleton());
    ooxml::PartMap parts;
    add(parts, media("/word/media/image1.png", 1));
    add(parts, media("/word/media/image2.png", 2));
    // The first image loads and the second is refused, which makes loadAll return the failure.
    EXPECT_EQ(qv::unexpected, loadAll(singleton, parts));
    EXPECT_EQ("more than one entry for a singleton directory", ooxmltest::takeMessages());
}

// Entries of two inputs that differ only in relationship ids and part
// numbers are equal; a load hook's change shows in the checksum.
TEST(PartDirectoryTest, EntryChecksumsIgnoreIdsAndNumbers) {
    // Loads one chart and two images under the given number and ids, and returns the chart's entry
    // and that of the numbered image. The directory is the caller's, so that the load hook can
    // differ.
    auto load = [](PartDirectory& directory, ESourceId source, const std::string& number, const std::string& first,
                   const std::string& second) {
        const std::string name = "/word/charts/chart" + number + ".xml";
        ooxml::PartMap parts;
        // The chart refers to the first id, then the second, then the first again. With rId7 and
        // rId3 these become rId1, rId2, rId1; with Rb2 and rId1 they become the same, although
        // rId1 was in use for the other target.
        add(parts, chart(name, "<c:a r:id='" + first + "'/><c:b r:id='" + second + "'/><c:c r:id='" + first + "'/>",
                         source));
        // The relationships stand in the opposite order to the references, so numbering them as
        // listed would give other ids than numbering by first reference.
        add(parts, rels("/word/charts/_rels/chart" + number + ".xml.rels",
                        ooxmltest::relationshipXml(second, ooxmltest::theImageType, "../media/image1.png") +
                            ooxmltest::relationshipXml(first, ooxmltest::theChartType, "../embeddings/e.xlsx"),
                        source));
        add(parts, media("/word/media/image1.png", 1, source));
        // Number 1 gives image10.png and number 4 gives image40.png, both with checksum 5, so the
        // entries differ in nothing but the name and the source.
        add(parts, media("/word/media/image" + number + "0.png", 5, source));
        // The target of the first relationship has to be in the map, or loading the chart would be
        // refused.
        add(parts, ooxmltest::makePart("/word/embeddings/e.xlsx", "application/x", "", source));
        MediaDirectory mediaFolder;
        EXPECT_EQ(qv::ok, loadAll(directory, parts));
        EXPECT_EQ(qv::ok, loadAll(mediaFolder, parts));
        return std::make_pair(entryAt(directory, name), entryAt(mediaFolder, "/word/media/image" + number + "0.png"));
    };
    ChartDirectory base, leg1, stamped(true);
    // Base and stamped get the same ids and the same number, so a difference between these two can
    // come from the hook alone; leg 1 differs in the ids and the number.
    const auto baseEntries = load(base, ESourceId::base(), "1", "rId7", "rId3");
    const auto legEntries = load(leg1, ESourceId::leg1(), "4", "Rb2", "rId1");
    const auto stampedEntries = load(stamped, ESourceId::leg2(), "1", "rId7", "rId3");

    // The references were renumbered in order of first reference.
    const xml::XmlElementSPtr root = ooxml::XmlPartPartial::downcast(membersOf(baseEntries.first)[0])->xmlElement();
    EXPECT_EQ(std::string("rId1"), reinterpret_cast<const char*>(xml::XmlElement::getAttributeValue(
                                       root->node()->children, xml::NamespaceName("r"), xml::AttributeName("id"))));
    // Member 0 is the chart and member 1 its relationships. Equal checksums are not enough for a
    // merge to treat them as the same, so isEqual is asked as well.
    for (std::size_t member = 0; member < 2; ++member) {
        SCOPED_TRACE(member);
        EXPECT_EQ(membersOf(baseEntries.first)[member]->crc(), membersOf(legEntries.first)[member]->crc());
        bool equal = false;
        ASSERT_EQ(qv::ok, membersOf(baseEntries.first)[member]->isEqual(membersOf(legEntries.first)[member], equal));
        EXPECT_TRUE(equal);
    }
    EXPECT_EQ(baseEntries.first->crc(), legEntries.first->crc());
    EXPECT_EQ(baseEntries.second->crc(), legEntries.second->crc());
    // The stamp is the one difference in content here, and it must reach the checksum of the chart
    // part.
    EXPECT_NE(membersOf(baseEntries.first)[0]->crc(), membersOf(stampedEntries.first)[0]->crc());
}

// Base and legs hold image1, image2 and image3; leg 1 removed image2: the
// merged set keeps image1 and image3, which become image1 and image2.
TEST(PartDirectoryTest, MediaRenumberingAndDroppedParts) {
    // Each input has its own directory and its own remap, as each document of a merge does.
    struct Input {
        ESourceId source;
        std::vector<std::string> images;
        MediaDirectory directory;
        ooxml::PathRemap remap;
    };
    Input inputs[] = {{ESourceId::base(), {"image1", "image2", "image3"}, {}, {}},
                      {ESourceId::leg1(), {"image1", "image3"}, {}, {}},
                      {ESourceId::leg2(), {"image1", "image2", "image3"}, {}, {}}};
    for (Input& input : inputs) {
        ooxml::PartMap parts;
        // The checksum is the character code of the last digit in the name, so the same image has
        // the same checksum in each input.
        for (std::size_t i = 0; i < input.images.size(); ++i)
            add(parts, media("/word/media/" + input.images[i] + ".png", input.images[i].back(), input.source));
        ASSERT_EQ(qv::ok, loadAll(input.directory, parts));
    }
    // Input 0 is the base, 1 is leg 1 and 2 is leg 2. The image must exist in that input, or
    // entryAt reports a failure.
    auto entry = [&](std::size_t input, const char* image) {
        return entryAt(inputs[input].directory, std::string("/word/media/") + image + ".png");
    };
    // The removed value stands between the kept ones and takes no number: image3 is at position 2
    // of the set but has index 1 among the kept values, which gives image2.
    const ObjectSPtr merged = mergedSet({mergedValue({entry(0, "image1"), entry(1, "image1"), entry(2, "image1")}),
                                         mergedValue({entry(0, "image2"), entry(2, "image2")}, true),
                                         mergedValue({entry(0, "image3"), entry(1, "image3"), entry(2, "image3")})});
    // These are the three calls of OoxmlDocument::onPrepared in the same order: dropped parts
    // first, then the new numbers, then the copy into the remap of the document.
    for (Input& input : inputs) {
        ASSERT_EQ(qv::ok, input.directory.addDroppedParts(input.source, merged));
        ASSERT_EQ(qv::ok, input.directory.remapEntries(input.source, merged));
        ASSERT_EQ(qv::ok, input.directory.addPathsToRemap(input.remap));
    }
    // A kept part also gets a record for the path of its relationships part, even though none of
    // these images has one. Sorted by old path, the _rels lines come first.
    const std::string kept = "/word/media/_rels/image1.png.rels -> /word/media/_rels/image1.png.rels\n"
                             "/word/media/_rels/image3.png.rels -> /word/media/_rels/image2.png.rels\n"
                             "/word/media/image1.png -> /word/media/image1.png\n";
    // Here image2 occurs twice: as an old path it goes to the drop path, and as a new path it is
    // what image3 is now called.
    EXPECT_EQ(kept + "/word/media/image2.png -> /trash/~~~~/drop\n/word/media/image3.png -> /word/media/image2.png\n",
              remapText(inputs[0].remap));
    // Leg 1 has no image2 of its own, so it gets no drop record for it.
    EXPECT_EQ(kept + "/word/media/image3.png -> /word/media/image2.png\n", remapText(inputs[1].remap));
    EXPECT_EQ(remapText(inputs[0].remap), remapText(inputs[2].remap));

    // A document's remap keeps what it held.
    ooxml::PathRemap document = {{PartPathFactory::create("/word/media/image1.png"), PartPathFactory::create("/kept")}};
    // The path is already in the map with another target, and the directory's own record for it
    // must not replace that.
    ASSERT_EQ(qv::ok, inputs[0].directory.addPathsToRemap(document));
    EXPECT_EQ("/kept", document.at(PartPathFactory::create("/word/media/image1.png"))->value());

    std::vector<BlobSPtr> values;
    // The removed value is left out, and each kept one yields the blob that mergedValue took from
    // its first source, which is the base entry.
    ASSERT_EQ(qv::ok, inputs[0].directory.valuesOfCollection(merged, values));
    ASSERT_EQ(2u, values.size());
    EXPECT_EQ(entry(0, "image1"), values[0]);
    EXPECT_EQ(entry(0, "image3"), values[1]);
    // The list starts with a foreign path to show that pathsOfCollection replaces what it is
    // given, whereas resultPartPathList further down appends.
    std::vector<PartPathSPtr> paths{PartPathFactory::create("stale")};
    ASSERT_EQ(qv::ok, inputs[0].directory.pathsOfCollection(merged, paths));
    ASSERT_EQ(2u, paths.size());
    EXPECT_EQ("/word/media/image1.png", paths[0]->value());
    EXPECT_EQ("/word/media/image2.png", paths[1]->value());

    // Leg 2's image2 is dropped: a relationship to it is never written.
    const ooxml::PartSPtr chartRels = rels("/word/charts/_rels/chart1.xml.rels",
                                           ooxmltest::relationshipXml("rId1", ooxmltest::theImageType, "../media/image2.png") +
                                               ooxmltest::relationshipXml("rId2", ooxmltest::theImageType, "../media/image3.png"));
    std::vector<ooxml::RelationshipSPtr> list;
    ASSERT_EQ(qv::ok, ooxml::RelationshipPart::getRelationships(chartRels, list));
    // The entry is put together by hand and was not loaded by the charts directory; its descriptor
    // and its two members are what preprocessEntry goes by.
    orvek::ComplexBlob::Builder chartEntry;
    chartEntry.set_descriptor(gChartEntry).set_source(ESourceId::leg2());
    chartEntry.mutable_blobs()->push_back(chart("/word/charts/chart1.xml", "", ESourceId::leg2()));
    chartEntry.mutable_blobs()->push_back(ooxml::RelationshipsBlob::Builder().set_relationships(list).finalize());
    ChartDirectory charts;
    ObjectSPtr preprocessed;
    ASSERT_EQ(qv::ok, charts.preprocessEntry(chartEntry.finalize(), inputs[2].remap, preprocessed));
    const std::vector<ooxml::RelationshipSPtr>& remapped =
        ooxml::RelationshipsBlobPartial::downcast(membersOf(orvek::BlobPartial::downcast(preprocessed))[1])->relationships();
    // The relationship to the dropped image is still in the list, with the drop path as its
    // target. It disappears only when packToDoc writes the list.
    EXPECT_EQ("rId1 image /trash/~~~~/drop\nrId2 image /word/media/image2.png\n", ooxmltest::describe(remapped));
    xml::XmlDocSPtr doc = ooxmltest::parse(ooxmltest::relationshipsXml(""));
    // The folder given is the one targets are written relative to, so /word/media/image2.png comes
    // out as ../media/image2.png.
    ASSERT_EQ(qv::ok, ooxml::RelationshipPart::packToDoc(PartPathFactory::create("/word/charts/"), remapped, doc));
    const std::string text = ooxmltest::text(doc);
    EXPECT_EQ(std::string::npos, text.find("rId1"));
    EXPECT_NE(std::string::npos, text.find("Target=\"../media/image2.png\""));

    // With the media offset the first number is 11.
    MediaDirectory fresh;
    // The offset is added before the 1: 10 + 0 + 1 gives image11 and 10 + 1 + 1 gives image12.
    fresh.setDocumentContext(ooxmltest::packageContext({"--ooxml.debug.mediaFilesIdOffset=10"}));
    ASSERT_EQ(qv::ok, fresh.pathsOfCollection(merged, paths));
    EXPECT_EQ("/word/media/image11.png", paths[0]->value());
    EXPECT_EQ("/word/media/image12.png", paths[1]->value());
    // This directory has loaded nothing, so the old path image3.png comes from leg 1's source
    // inside the merged value.
    ASSERT_EQ(qv::ok, fresh.remapEntries(ESourceId::leg1(), merged));
    EXPECT_EQ("/word/media/image12.png", fresh.remap().at(PartPathFactory::create("/word/media/image3.png"))->value());

    // The stored collection is named again on request; each call appends.
    std::vector<PartPathSPtr> list2;
    ASSERT_EQ(qv::ok, fresh.resultPartPathList(list2));
    ASSERT_EQ(qv::ok, fresh.resultPartPathList(list2));
    // Two paths from each of the two calls.
    EXPECT_EQ(4u, list2.size());
    MediaDirectory unmerged;
    // A directory that was never given a merged collection has nothing to name, which is a failure
    // and not an empty list.
    EXPECT_EQ(qv::null, unmerged.resultPartPathList(list2));
    qv::resetError();
}

// A kept entry only leg 2 has gets a record in leg 2's remap alone, and
// a remap conflict stops the renumbering.
TEST(PartDirectoryTest, RemapsBelongToTheirOwnInput) {
    MediaDirectory base, leg2;
    ooxml::PartMap baseParts, legParts;
    add(baseParts, media("/word/media/image1.png", 1));
    add(legParts, media("/word/media/image1.png", 1, ESourceId::leg2()));
    // The number 5 leaves a gap. As the second kept value the image is numbered 2.
    add(legParts, media("/word/media/image5.png", 5, ESourceId::leg2()));
    ASSERT_EQ(qv::ok, loadAll(base, baseParts));
    ASSERT_EQ(qv::ok, loadAll(leg2, legParts));
    const ObjectSPtr merged = mergedSet({mergedValue({entryAt(base, "/word/media/image1.png"), entryAt(leg2, "/word/media/image1.png")}),
                                         mergedValue({entryAt(leg2, "/word/media/image5.png")})});
    ASSERT_EQ(qv::ok, base.remapEntries(ESourceId::base(), merged));
    ASSERT_EQ(qv::ok, leg2.remapEntries(ESourceId::leg2(), merged));
    // The base has no source in the value of image5, so its remap says nothing about that path.
    EXPECT_EQ("/word/media/_rels/image1.png.rels -> /word/media/_rels/image1.png.rels\n"
              "/word/media/image1.png -> /word/media/image1.png\n",
              remapText(base.remap()));
    // Two images with one record each for the part and for its relationships path.
    EXPECT_EQ(4u, leg2.remap().size());
    EXPECT_EQ("/word/media/image2.png", leg2.remap().at(PartPathFactory::create("/word/media/image5.png"))->value());

    // The same old path can not go to a second place.
    const ObjectSPtr reordered = mergedSet({mergedValue({entryAt(leg2, "/word/media/image5.png")}),
                                            mergedValue({entryAt(leg2, "/word/media/image1.png")})});
    EXPECT_EQ(qv::unexpected, leg2.remapEntries(ESourceId::leg2(), reordered));
    qv::resetError();
}

// The collection type decides what the entries are gathered in: a set, a sequence or, for a
// singleton, a dictionary.
TEST(PartDirectoryTest, CollectionsOfEachType) {
    ooxml::PartMap parts;
    // The names are given out of order and share the checksum 3; they must still end up as three
    // entries, sorted by the number in the name.
    for (const char* name : {"image10.png", "image2.png", "image1.png"})
        add(parts, media(std::string("/word/media/") + name, 3));

    MediaDirectory set;
    ASSERT_EQ(qv::ok, loadAll(set, parts));
    std::vector<ObjectSPtr> collections;
    // The source of the set is the argument, leg 1, and not that of the parts, which were built as
    // base.
    ASSERT_EQ(qv::ok, set.appendEntryCollections(ESourceId::leg1(), collections, {}));
    ASSERT_EQ(1u, collections.size());
    const orvek::SetSPtr made = orvek::SetPartial::downcast(collections[0]);
    EXPECT_EQ(gMediaCollection, made->descriptor());
    EXPECT_EQ(ESourceId::leg1(), made->source());
    EXPECT_EQ(orvek::SetPartial::EType::completeConsolidation(), made->type());
    EXPECT_TRUE(made->properties().has(orvek::SetPartial::EProperties::trackable()));
    ASSERT_EQ(3u, made->values().size());
    // Part path order, numbers by value: the same package gives the same set.
    EXPECT_EQ("/word/media/image1.png", pathOf(made->values()[0]));
    EXPECT_EQ("/word/media/image2.png", pathOf(made->values()[1]));
    EXPECT_EQ("/word/media/image10.png", pathOf(made->values()[2]));

    MediaDirectory sequence(PartDirectory::CollectionType::sequence());
    ASSERT_EQ(qv::ok, loadAll(sequence, parts));
    // The call appends to the same list, so the set stays at position 0 and the sequence is found
    // at 1.
    ASSERT_EQ(qv::ok, sequence.appendEntryCollections(ESourceId::base(), collections, {}));
    const orvek::SequenceSPtr ordered = orvek::SequencePartial::downcast(collections.at(1));
    EXPECT_TRUE(ordered->properties().has(orvek::SequencePartial::EProperties::trackable()));
    EXPECT_EQ(3u, ordered->values().size());

    // The last directory has the type 0, which is none of the three kinds.
    MediaDirectory emptySet, emptySingleton(PartDirectory::CollectionType::singleton()),
        unset(PartDirectory::CollectionType(0));
    ASSERT_EQ(qv::ok, emptySet.appendEntryCollections(ESourceId::base(), collections, {}));
    EXPECT_TRUE(orvek::SetPartial::downcast(collections.at(2))->values().empty());
    ASSERT_EQ(qv::ok, emptySingleton.appendEntryCollections(ESourceId::base(), collections, {}));
    ASSERT_EQ(4u, collections.size());
    // An empty singleton still appends its place as an empty pointer, whereas an empty set appends
    // a set without values. A user of the list has to test each element.
    EXPECT_FALSE(collections[3]);
    EXPECT_EQ(qv::impossible, unset.appendEntryCollections(ESourceId::base(), collections, {}));
    qv::resetError();
    // The failed call has added nothing to the list.
    EXPECT_EQ(4u, collections.size());

    ObjectSPtr singleton, collection;
    // A directory that gathers a set refuses to be treated as a singleton.
    EXPECT_EQ(qv::unexpected, set.addEntryFromSingleton(singleton, collection));
    qv::resetError();
}

// A singleton names its one entry by index 0 and never drops it.
TEST(PartDirectoryTest, SingletonRenumbering) {
    MediaDirectory singleton(PartDirectory::CollectionType::singleton());
    ooxml::PartMap parts;
    add(parts, media("/word/media/image7.png", 7));
    ASSERT_EQ(qv::ok, loadAll(singleton, parts));
    std::vector<ObjectSPtr> collections;
    ASSERT_EQ(qv::ok, singleton.appendEntryCollections(ESourceId::base(), collections, {}));
    const orvek::DictionarySPtr dictionary = orvek::DictionaryPartial::downcast(collections.at(0));
    ASSERT_EQ(1u, dictionary->pairs().size());
    // The key is a fixed text and does not depend on the part, so singletons of different inputs
    // meet under the same key.
    EXPECT_EQ("directory singleton", dictionary->pairs()[0]->key());

    // The call succeeds without leaving a drop record: the remap text below has just the two lines
    // of the renumbering.
    ASSERT_EQ(qv::ok, singleton.addDroppedParts(ESourceId::base(), dictionary));
    ASSERT_EQ(qv::ok, singleton.remapEntries(ESourceId::base(), dictionary));
    // The one entry has index 0, so image7 becomes image1, and the path of its relationships part
    // follows.
    EXPECT_EQ("/word/media/_rels/image7.png.rels -> /word/media/_rels/image1.png.rels\n"
              "/word/media/image7.png -> /word/media/image1.png\n",
              remapText(singleton.remap()));
    std::vector<PartPathSPtr> paths;
    ASSERT_EQ(qv::ok, singleton.pathsOfCollection(dictionary, paths));
    ASSERT_EQ(1u, paths.size());
    EXPECT_EQ("/word/media/image1.png", paths[0]->value());
}

// Preprocessing replaces the entry by a copy whose relationship targets
// follow the remap; external targets never do.
TEST(PartDirectoryTest, PreprocessingEntries) {
    ooxml::PartMap parts;
    add(parts, chart("/word/charts/chart1.xml", "<c:a r:id='rId1'/>"));
    add(parts, chart("/word/charts/chart2.xml", ""));
    // The second relationship has the same path text as the first target but is external, so the
    // remap must pass it by.
    add(parts, rels("/word/charts/_rels/chart1.xml.rels",
                    ooxmltest::relationshipXml("rId1", ooxmltest::theImageType, "../media/image3.png") +
                        ooxmltest::relationshipXml("rId2", ooxmltest::theHyperlinkType, "/word/media/image3.png", "External")));
    add(parts, media("/word/media/image3.png", 3));
    ChartDirectory charts;
    ASSERT_EQ(qv::ok, loadAll(charts, parts));
    const BlobSPtr withRels = entryAt(charts, "/word/charts/chart1.xml");
    const BlobSPtr withoutRels = entryAt(charts, "/word/charts/chart2.xml");

    const ooxml::PathRemap remap = {
        {PartPathFactory::create("/word/media/image3.png"), PartPathFactory::create("/word/media/image1.png")}};
    ObjectSPtr out;
    ASSERT_EQ(qv::ok, charts.preprocessEntry(withRels, remap, out));
    const BlobSPtr renewed = orvek::BlobPartial::downcast(out);
    // The result is a new object, so the entry the caller still holds keeps its old targets.
    EXPECT_NE(withRels, renewed);
    EXPECT_EQ(gChartEntry, renewed->descriptor());
    // The chart part is shared with the old entry and not copied, because only targets have
    // changed.
    EXPECT_EQ(membersOf(withRels)[0], membersOf(renewed)[0]);
    EXPECT_EQ("rId1 image /word/media/image1.png\nrId2 hyperlink /word/media/image3.png external\n",
              ooxmltest::describe(ooxml::RelationshipsBlobPartial::downcast(membersOf(renewed)[1])->relationships()));
    // The checksum is taken anew, since the target text is part of what it covers.
    EXPECT_NE(withRels->crc(), renewed->crc());
    // The directory swaps the old entry for the new one in its own set, so the next call has to
    // pass the renewed entry.
    EXPECT_EQ(1u, charts.entries().count(renewed));
    EXPECT_EQ(0u, charts.entries().count(withRels));

    ASSERT_EQ(qv::ok, charts.preprocessEntry(withoutRels, remap, out));
    // Without relationships there is nothing to rewrite, and the second member stays empty.
    EXPECT_FALSE(membersOf(orvek::BlobPartial::downcast(out))[1]);
    // An empty remap changes no target, so the content and with it the checksum stay the same.
    ASSERT_EQ(qv::ok, charts.preprocessEntry(renewed, {}, out));
    EXPECT_EQ(renewed->crc(), orvek::BlobPartial::downcast(out)->crc());

    // Not an entry of this directory.
    MediaDirectory mediaFolder;
    // The descriptor is that of a chart entry, which the media directory does not know.
    EXPECT_EQ(qv::unexpected, mediaFolder.preprocessEntry(renewed, remap, out));
    qv::resetError();
    // The descriptor fits this time, but the place for the relationships is missing, and that
    // alone is a reason to refuse.
    orvek::ComplexBlob::Builder oneMember;
    oneMember.set_descriptor(gChartEntry);
    oneMember.mutable_blobs()->push_back(membersOf(renewed)[0]);
    EXPECT_EQ(qv::unexpected, charts.preprocessEntry(oneMember.finalize(), remap, out));
    qv::resetError();
}

} // namespace part_directory_test
