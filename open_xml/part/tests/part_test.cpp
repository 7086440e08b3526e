// Parts and XML parts as merge objects, and the records of written parts.

#include "open_xml/part/ooxml_part.h"
#include "open_xml/part/xml_part.h"

#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/object/relationship.h"
#include "open_xml/object/relationships_blob.h"
#include "open_xml/part/tests/part_test_support.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/data_binary.h"
#include "orvek/object/object_factory.h"

#include <boost/make_shared.hpp>
#include <libxml/tree.h>

namespace part_test {

using ooxml::OoxmlPart;
using ooxml::OoxmlPartSPtr;

const char thePartMain[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

// The element only borrows its node from the libxml2 tree, so the document is passed along with it
// to keep that tree alive after the local pointer is gone.
xml::XmlElementSPtr rootOf(const std::string& text) {
    const xml::XmlDocSPtr doc = ooxmltest::parse(text);
    return xml::XmlElementFactory::create(xmlDocGetRootElement(doc.get()), doc, xml::XmlObject::borrowed);
}

// The checksum is whatever the caller passes and is not computed from the text. Two parts with
// different trees can therefore carry the same value, the default 7, which is how the equality
// test stages a collision.
ooxml::XmlPartSPtr xmlPart(const std::string& text, bool withCrc, std::uint64_t crc = 7) {
    ooxml::XmlPartPartial::Builder builder;
    builder.set_path(zip::ZipPathFactory::create("/word/document.xml"))
        .set_contentType(ooxml::ContentTypeFactory::create(thePartMain))
        .set_xmlElement(rootOf(text));
    if (withCrc)
        builder.set_crc(crc);
    return builder.finalize();
}

// The content type is image/png whatever the path says; a test that needs an XML type rebuilds the
// part with another one. The bytes are preset, so no archive is needed to obtain them.
ooxml::PartSPtr plainPart(const std::string& path, const std::string& bytes) {
    ooxml::PartSPtr part =
        ooxml::PartPartial::Builder().set_path(ooxml::PartPathFactory::create(path)).set_contentType(
            ooxml::ContentTypeFactory::create("image/png")).finalize();
    part->presetData(primitive::DataFactory::create(bytes));
    return part;
}

TEST(XmlPartTest, TypesAreRegisteredWithTheirAncestors) {
    using orvek::ObjectFactory;
    // The registry is asked by type id, without any instance. Both part types must list all four
    // ancestors, and the XML part must also count as a child of the plain part.
    const orvek::InprocId part = ooxml::PartPartial::staticInprocId();
    const orvek::InprocId xml = ooxml::XmlPartPartial::staticInprocId();
    for (const orvek::InprocId ancestor : {zip::ZipBinaryPartial::staticInprocId(), orvek::BinaryPartial::staticInprocId(),
                                           orvek::BlobPartial::staticInprocId(), orvek::ObjectPartial::staticInprocId()}) {
        EXPECT_TRUE(ObjectFactory::isParent(ancestor, part));
        EXPECT_TRUE(ObjectFactory::isParent(ancestor, xml));
    }
    EXPECT_TRUE(ObjectFactory::isParent(part, xml));
    EXPECT_STREQ("open_xml.object.Part", ooxml::PartPartial::inprocName);
    EXPECT_STREQ("open_xml.object.XmlPart", ooxml::XmlPartPartial::inprocName);

    // A clone shares the root element and keeps the path as a part path.
    const ooxml::XmlPartSPtr original = xmlPart("<a/>", true);
    const ooxml::XmlPartSPtr copy = ooxml::XmlPartPartial::Builder(*original).finalize();
    EXPECT_EQ(original->xmlElement(), copy->xmlElement());
    EXPECT_EQ("/word/document.xml", copy->path()->value());
    EXPECT_EQ(original->runtimeInprocId(), copy->runtimeInprocId());
}

// Equal checksums alone do not settle equality: the trees are still compared, and one of two
// counters records the outcome. gChecksumEqual goes up when the trees agree and gChecksumCollision
// when they differ. Where a checksum is absent on either side, both counters stay put.
TEST(XmlPartTest, EqualityByTreeAndTheChecksumCounters) {
    struct Row {
        const char* name;
        ooxml::XmlPartSPtr first;
        orvek::BlobSPtr second;
        bool equal;
        int confirmed;
        int collisions;
    };
    // In the first row both parts carry checksum 7 but x is 1 in one and 2 in the other, so the
    // result is unequal with one collision. In the fifth row the trees are identical but the
    // checksums are 1 and 2, and the parts count as unequal without touching a counter.
    const Row rows[] = {
        {"equal checksums, different trees", xmlPart("<a x='1'/>", true), xmlPart("<a x='2'/>", true), false, 0, 1},
        {"equal checksums, equal trees", xmlPart("<a><b/></a>", true), xmlPart("<a><b/></a>", true), true, 1, 0},
        {"no checksums, equal trees", xmlPart("<a><b/></a>", false), xmlPart("<a><b/></a>", false), true, 0, 0},
        {"one checksum, different trees", xmlPart("<a/>", true), xmlPart("<b/>", false), false, 0, 0},
        {"different checksums", xmlPart("<a/>", true, 1), xmlPart("<a/>", true, 2), false, 0, 0},
        {"a plain part of the same path", xmlPart("<a/>", false), plainPart("/word/document.xml", "<a/>"), false, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The counters are static and keep growing across rows and tests, so each row checks the
        // difference from the values noted here.
        const unsigned long long equalBefore = xml::XmlNode::gChecksumEqual;
        const unsigned long long collisionsBefore = xml::XmlNode::gChecksumCollision;
        // Starts as the opposite of the expected answer, so an isEqual that returned ok without
        // writing its result would fail the row.
        bool equal = !row.equal;
        ASSERT_EQ(qv::ok, row.first->isEqual(row.second, equal));
        EXPECT_EQ(row.equal, equal);
        EXPECT_EQ(equalBefore + row.confirmed, xml::XmlNode::gChecksumEqual);
        EXPECT_EQ(collisionsBefore + row.collisions, xml::XmlNode::gChecksumCollision);
    }
    bool equal = false;
    // A null operand is an error, not merely unequal. The error is expected here, so it is reset
    // to keep it out of later checks.
    EXPECT_EQ(qv::null, xmlPart("<a/>", false)->isEqual(orvek::BlobSPtr(), equal));
    qv::resetError();
}

TEST(XmlPartTest, XmlDocuments) {
    const ooxml::XmlPartSPtr parsed = xmlPart("<a/>", false);
    xml::XmlDocSPtr doc;
    ASSERT_EQ(qv::ok, parsed->getXmlDoc(doc));
    EXPECT_EQ(parsed->xmlElement()->doc(), doc) << "shared, not copied";

    const ooxml::XmlPartSPtr empty = ooxml::XmlPartPartial::Builder().finalize();
    EXPECT_EQ(qv::null, empty->getXmlDoc(doc));
    qv::resetError();

    // The text binds the WordprocessingML namespace to the prefix x, while the document obtained
    // below has w on its root. Reading a part therefore normalises the prefix, unlike the plain
    // parse helper.
    const ooxml::PartSPtr part = plainPart("/word/document.xml", "<x:document xmlns:x='"
                                                                 "http://schemas.openxmlformats.org/wordprocessingml/2006/main'/>");
    // plainPart gives an image type, so the part is rebuilt with the main document type. The
    // builder takes over the preset bytes as well, which is why typed can be read without another
    // presetData.
    const ooxml::PartSPtr typed = ooxml::PartPartial::Builder(*part).set_contentType(
        ooxml::ContentTypeFactory::create(thePartMain)).finalize();
    ASSERT_EQ(qv::ok, typed->getXmlDoc(doc));
    EXPECT_STREQ("w", reinterpret_cast<const char*>(xmlDocGetRootElement(doc.get())->ns->prefix));

    const ooxml::PartSPtr broken = plainPart("/word/document.xml", "<a>");
    EXPECT_EQ(qv::invalidDataFormat, broken->getXmlDoc(doc));
    qv::resetError();
    const ooxml::PartSPtr unread = ooxml::PartPartial::Builder().set_path(ooxml::PartPathFactory::create("/a.xml")).finalize();
    EXPECT_EQ(qv::null, unread->getXmlDoc(doc)) << "no bytes and no archive";
    qv::resetError();
}

orvek::BlobSPtr entry(const std::vector<orvek::BlobSPtr>& members) {
    return orvek::ComplexBlob::Builder().set_blobs(members).finalize();
}

// Ids are generated from 1 up to count, while type and target are the same throughout. A count of
// 0 gives a blob with an empty list, which is not the same input as a null blob.
ooxml::RelationshipsBlobSPtr relationships(std::size_t count) {
    std::vector<ooxml::RelationshipSPtr> list;
    for (std::size_t i = 1; i <= count; ++i)
        list.push_back(ooxml::RelationshipPartial::Builder()
                           .set_id(ooxml::Relationship::getRelationshipId(static_cast<long>(i)))
                           .set_type(ooxml::RelationshipTypeFactory::create("urn:t"))
                           .set_targetPath(ooxml::PartPathFactory::create("/a.png"))
                           .finalize());
    return ooxml::RelationshipsBlob::Builder().set_relationships(list).finalize();
}

// A merged entry is a complex blob of exactly two members: the part first, then its relationships
// blob, which may be null.
TEST(OoxmlPartTest, InitFromMergedEntries) {
    const ooxml::XmlPartSPtr xml = xmlPart("<a/>", false);
    const ooxml::PartSPtr image = plainPart("/word/media/image1.png", "PNG");
    const orvek::BlobSPtr other = orvek::DataBinaryPartial::Builder().finalize();

    struct Bad {
        const char* name;
        orvek::BlobSPtr entry;
    };
    // Each row breaks one condition of that shape. The fourth has a valid part first but an image
    // where the relationships belong; the last passes the part itself without the enclosing blob.
    const Bad bad[] = {
        {"one member", entry({xml})},
        {"three members", entry({xml, relationships(1), relationships(1)})},
        {"first member no part", entry({other, relationships(1)})},
        {"second member no relationships blob", entry({xml, image})},
        {"not a complex blob", xml},
    };
    for (const Bad& row : bad) {
        SCOPED_TRACE(row.name);
        OoxmlPart record;
        EXPECT_EQ(qv::unexpected, record.init(row.entry));
        qv::resetError();
    }

    // An XML part fills xmlElement and leaves data unset; a plain part does the reverse. The null
    // second member leaves the relationships unset.
    OoxmlPart fromXml;
    ASSERT_EQ(qv::ok, fromXml.init(entry({xml, orvek::BlobSPtr()})));
    EXPECT_EQ("/word/document.xml", fromXml.path()->value());
    EXPECT_EQ(thePartMain, fromXml.contentType()->value());
    EXPECT_EQ(xml->xmlElement(), fromXml.xmlElement());
    EXPECT_FALSE(fromXml.exist_data());
    EXPECT_FALSE(fromXml.exist_relationships());

    // An empty relationships blob still marks the relationships as present, so the record keeps
    // "none given" and "given but empty" apart.
    OoxmlPart fromPart;
    ASSERT_EQ(qv::ok, fromPart.init(entry({image, relationships(0)})));
    EXPECT_EQ("PNG", fromPart.data()->bytes());
    EXPECT_FALSE(fromPart.exist_xmlElement());
    EXPECT_TRUE(fromPart.exist_relationships());
    EXPECT_TRUE(fromPart.relationships().empty());

    OoxmlPart withTwo;
    ASSERT_EQ(qv::ok, withTwo.init(entry({image, relationships(2)})));
    EXPECT_EQ(2u, withTwo.relationships().size());
}

TEST(OoxmlPartTest, InitFromPartsAndRecords) {
    const ooxml::PartSPtr image = plainPart("/word/media/image1.png", "PNG");
    const OoxmlPartSPtr record = boost::make_shared<OoxmlPart>();
    ASSERT_EQ(qv::ok, record->init(image->path(), image));
    EXPECT_EQ("PNG", record->data()->bytes());
    EXPECT_EQ("image/png", record->contentType()->value());

    // This part has neither bytes nor an archive, so init fails when it needs the data. The path
    // was already stored by then and is not rolled back, so a record whose init failed can be
    // partly filled.
    const ooxml::PartSPtr unread = ooxml::PartPartial::Builder().set_path(ooxml::PartPathFactory::create("/a.png")).finalize();
    OoxmlPart failed;
    EXPECT_EQ(qv::null, failed.init(unread->path(), unread));
    qv::resetError();
    EXPECT_TRUE(failed.exist_path()) << "what was set stays";

    // Asking for the mutable list is enough to mark it as present, even though nothing is added to
    // it.
    record->mutable_relationships();
    OoxmlPart copy;
    // The path argument wins over the path in the source record, so the copy is named /x.png and
    // not /word/media/image1.png. The data object is shared between the two records.
    ASSERT_EQ(qv::ok, copy.init(ooxml::PartPathFactory::create("/x.png"), record));
    EXPECT_EQ("/x.png", copy.path()->value());
    EXPECT_EQ(record->data(), copy.data());
    EXPECT_TRUE(copy.exist_relationships()) << "set even for an empty list";
    copy.clear_data();
    EXPECT_FALSE(copy.exist_data() || copy.data());
}

TEST(OoxmlPartTest, ClonesTakeTheFirstFreeName) {
    const OoxmlPartSPtr source = boost::make_shared<OoxmlPart>();
    ASSERT_EQ(qv::ok, source->init(entry({plainPart("/word/media/image1.png", "PNG"), relationships(1)})));

    OoxmlPart::PartMap parts;
    parts[source->path()] = source;
    // With _1 and _3 taken, the search passes over image1_1 and stops at image1_2; it fills the
    // gap instead of going past the highest number. Empty records are enough here, because only
    // the map's keys matter for the name.
    for (const char* taken : {"/word/media/image1_1.png", "/word/media/image1_3.png"}) {
        const ooxml::PartPathSPtr path = ooxml::PartPathFactory::create(taken);
        parts[path] = boost::make_shared<OoxmlPart>();
    }
    OoxmlPartSPtr clone;
    ASSERT_EQ(qv::ok, OoxmlPart::clonePart(source, parts, clone));
    EXPECT_EQ("/word/media/image1_2.png", clone->path()->value());
    // The three entries are the source and the two taken names. clonePart does not insert its
    // result, so a caller making several clones must enter each one before asking for the next, or
    // the same name is chosen again.
    EXPECT_EQ(3u, parts.size()) << "the caller enters the clone";
    EXPECT_TRUE(clone->contentType()->isEqual(source->contentType()));
    EXPECT_EQ(source->data(), clone->data());
    ASSERT_EQ(1u, clone->relationships().size());
    EXPECT_EQ(source->relationships()[0], clone->relationships()[0]);
}

} // namespace part_test
