// The part base: reading parts into canonical XML, the output document and
// its namespaces, packing it as a part, and package date-times.

#include "open_xml/part/part_base.h"

#include "core/xml/xml_node.h"
#include "open_xml/part/part.h"
#include "open_xml/part/tests/part_test_support.h"
#include "zip/archive/zip_archive_reader.h"
#include "zip/archive/zip_archive_writer.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <libxml/tree.h>

#include <thread>

namespace part_base_test {

using ooxmltest::TestPart;
namespace pt = boost::posix_time;

// Exercises the part base in both directions through small TestPart handlers. For output,
// getPackXmlDoc creates the handler's document on first use, getNamespace finds or adds
// declarations on its root, and packAsPart turns a document into a part with its bytes already
// set. For input, uncompress turns archive bytes into a tree with canonical prefixes. Changes to
// the output tree from several threads rely on the lock from lockPackXmlDoc. The date conversions
// are static and need no handler.
const char theExtended[] = "application/vnd.openxmlformats-officedocument.extended-properties+xml";
const char theExtendedNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties";
const char theBaseMain[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const char theBaseWordNs[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A nil prefix with an explicit URI gives a root in a default namespace, written as xmlns="...".
boost::shared_ptr<TestPart> extendedProperties() {
    return boost::make_shared<TestPart>("/docProps/app.xml", theExtended, xml::NamespaceName::nil,
                                        xml::NamespaceHref(theExtendedNs), xml::ElementName("Properties"));
}

// The reverse case: only the prefix is given and the URI is left empty, so the URI has to come
// from the namespace table.
boost::shared_ptr<TestPart> mainDocument() {
    return boost::make_shared<TestPart>("/word/document.xml", theBaseMain, xml::NamespaceName("w"), xml::NamespaceHref(),
                                        xml::ElementName("document"));
}

// Counts only what is declared on the node itself, so a declaration repeated on the root would
// show up as a higher number.
int declarations(xmlNode* node) {
    int count = 0;
    for (xmlNs* ns = node->nsDef; ns; ns = ns->next)
        ++count;
    return count;
}

TEST(PartBaseTest, OutputDocumentIsMadeOnceWithItsRootNamespace) {
    const auto handler = extendedProperties();
    // shared_from_this works only on an object already owned by a shared pointer, so handlers are
    // created with make_shared and not on the stack.
    EXPECT_EQ(handler, handler->shared_from_this());
    const xml::XmlDocSPtr doc = handler->getPackXmlDoc();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc, handler->getPackXmlDoc());
    EXPECT_EQ(1, doc->standalone);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
              "<Properties xmlns=\"" + std::string(theExtendedNs) + "\"/>\n",
              ooxmltest::text(doc));

    const auto prefixed = mainDocument();
    xmlNode* root = xmlDocGetRootElement(prefixed->getPackXmlDoc().get());
    ASSERT_TRUE(root->ns);
    EXPECT_STREQ("w", reinterpret_cast<const char*>(root->ns->prefix));
    EXPECT_STREQ(theBaseWordNs, reinterpret_cast<const char*>(root->ns->href));
}

TEST(PartBaseTest, NamespacesOfTheOutputRoot) {
    const auto handler = mainDocument();
    // Asking for a namespace does not create the output document; the answer is null until
    // getPackXmlDoc has been called.
    EXPECT_FALSE(handler->getNamespace(xml::NamespaceName("r"))) << "no output document yet";
    xmlNode* root = xmlDocGetRootElement(handler->getPackXmlDoc().get());

    xmlNs* w = handler->getNamespace(xml::NamespaceName("w"));
    EXPECT_EQ(root->ns, w) << "the root's own declaration";
    EXPECT_EQ(1, declarations(root));

    // The first request for a known prefix adds its declaration to the root, taking the count from
    // 1 to 2. The second returns the same pointer and adds nothing.
    xmlNs* r = handler->getNamespace(xml::NamespaceName("r"));
    ASSERT_TRUE(r);
    EXPECT_STREQ("http://schemas.openxmlformats.org/officeDocument/2006/relationships",
                 reinterpret_cast<const char*>(r->href));
    EXPECT_EQ(r, handler->getNamespace(xml::NamespaceName("r")));
    EXPECT_EQ(2, declarations(root));

    EXPECT_FALSE(handler->getNamespace(xml::NamespaceName("zz"))) << "not in the table";
    EXPECT_EQ(2, declarations(root));

    // A declaration made on the root by other code is found, not repeated.
    {
        // A direct change to the tree takes the part's lock like any other change; the block
        // releases it before the lookup that follows.
        const ooxml::PartBase::PackLock lock = handler->lockPackXmlDoc();
        xmlNewNs(root, BAD_CAST "urn:own", BAD_CAST "own");
    }
    xmlNs* own = handler->getNamespace(xml::NamespaceName("own"));
    ASSERT_TRUE(own);
    EXPECT_STREQ("urn:own", reinterpret_cast<const char*>(own->href));
    EXPECT_EQ(3, declarations(root));
}

// Handlers add to their output document from several pool threads; the
// part's lock keeps the tree whole.
TEST(PartBaseTest, ChangesUnderThePartLock) {
    const auto handler = mainDocument();
    // The document is created before the threads start, so they compete only over adding children
    // and not over creating it.
    xmlNode* root = xmlDocGetRootElement(handler->getPackXmlDoc().get());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&handler, root] {
            for (int i = 0; i < 200; ++i) {
                // The lock spans both the lookup and the insertion, because libxml2 does not guard
                // a tree against concurrent changes. getNamespace runs while this thread already
                // holds the lock, so it must not block on it.
                const ooxml::PartBase::PackLock lock = handler->lockPackXmlDoc();
                xmlNewChild(root, handler->getNamespace(xml::NamespaceName("w")), BAD_CAST "p", nullptr);
            }
        });
    }
    // All threads must finish before the count, 4 times 200 children, and before handler goes
    // away, since they capture it by reference.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(800u, xmlChildElementCount(root));
}

TEST(PartBaseTest, PackAsPartPresetsTheIndentedText) {
    const auto handler = mainDocument();
    xml::XmlDocSPtr doc = handler->getPackXmlDoc();
    // With a null namespace, xmlNewChild takes over that of the parent, which is why the text
    // below contains w:body.
    xmlNewChild(xmlDocGetRootElement(doc.get()), nullptr, BAD_CAST "body", nullptr);
    ooxml::PartSPtr part;
    ASSERT_EQ(qv::ok, handler->packAsPart(doc, part));
    EXPECT_EQ("/word/document.xml", part->path()->value());
    EXPECT_EQ(theBaseMain, part->contentType()->value());
    // The part did not come from an archive, so it carries no checksum, size, source or
    // descriptor.
    EXPECT_FALSE(part->exist_crc() || part->exist_size() || part->exist_source() || part->exist_descriptor());

    primitive::DataSPtr bytes;
    ASSERT_EQ(qv::ok, part->obtainData(bytes)) << "preset bytes need no archive";
    EXPECT_EQ(ooxmltest::text(doc), bytes->bytes());
    EXPECT_NE(std::string::npos, bytes->bytes().find("\n  <w:body/>\n"));

    // The part reads back as the same tree.
    xml::XmlDocSPtr again;
    // Equal texts also show that the indentation written above does not come back as extra
    // whitespace when the part is parsed.
    ASSERT_EQ(qv::ok, part->getXmlDoc(again));
    EXPECT_EQ(ooxmltest::text(doc), ooxmltest::text(again));
}

TEST(PartBaseTest, ReadsPartsFromTheArchive) {
    // The random name keeps test runs at the same time from overwriting each other's archive.
    const std::string file = (boost::filesystem::temp_directory_path() /
                              boost::filesystem::unique_path("dovetel-parts-%%%%-%%%%.zip")).string();
    const primitive::LocalPathSPtr path = primitive::LocalPathFactory::create(file);
    {
        zip::ZipArchiveWriter writer;
        ASSERT_EQ(qv::ok, writer.open(path));
        ASSERT_EQ(qv::ok, writer.add(zip::ZipPathFactory::create("/word/document.xml"),
                                     "<x:document xmlns:x='" + std::string(theBaseWordNs) + "'><x:body/></x:document>"));
        // The element is left unclosed on purpose: the entry can be read from the archive but not
        // parsed. That separates invalidDataFormat from endOf, the code for an entry that is
        // absent.
        ASSERT_EQ(qv::ok, writer.add(zip::ZipPathFactory::create("/docProps/app.xml"), "<Properties>"));
        ASSERT_EQ(qv::ok, writer.close());
    }
    auto reader = boost::make_shared<zip::ZipArchiveReader>();
    ASSERT_EQ(qv::ok, reader->open(path));

    xml::XmlDocSPtr doc;
    ASSERT_EQ(qv::ok, mainDocument()->uncompress(reader, doc));
    // The entry was written with the prefix x; reading replaced it with the canonical w. The
    // document's URL holds the part path.
    EXPECT_STREQ("w", reinterpret_cast<const char*>(xmlDocGetRootElement(doc.get())->ns->prefix));
    EXPECT_STREQ("/word/document.xml", reinterpret_cast<const char*>(doc->URL));

    EXPECT_EQ(qv::invalidDataFormat, extendedProperties()->uncompress(reader, doc));
    qv::resetError();
    const auto missing = boost::make_shared<TestPart>("/word/styles.xml", theBaseMain, xml::NamespaceName("w"),
                                                      xml::NamespaceHref(), xml::ElementName("styles"));
    EXPECT_EQ(qv::endOf, missing->uncompress(reader, doc));
    qv::resetError();
    // The reader is closed before the file is removed, since some platforms refuse to delete an
    // open file.
    EXPECT_EQ(qv::ok, reader->close());
    boost::filesystem::remove(file);
}

// Parts never load anything from outside: a document type declaration is
// refused before any entity is read.
TEST(PartBaseTest, ExternalEntitiesAreRefused) {
    const std::string text = "<!DOCTYPE d [<!ENTITY e SYSTEM 'file:///etc/passwd'>]><d>&e;</d>";
    xml::XmlDocSPtr doc;
    EXPECT_EQ(qv::invalidDataFormat,
              ooxml::PartBase::uncompress(ooxml::PartPathFactory::create("/a.xml"), primitive::DataFactory::create(text),
                                          ooxml::ContentTypeFactory::create(theBaseMain), doc));
    qv::resetError();
    EXPECT_FALSE(doc);
}

TEST(PartBaseTest, ConvertDateReadsW3cForms) {
    // The moment in UTC that most rows spell in different ways.
    const pt::ptime at(boost::gregorian::date(2012, 3, 4), pt::time_duration(5, 6, 7));
    struct Row {
        const char* text;
        pt::ptime time;
    };
    // An offset is subtracted to reach UTC: 07:06:07+02:00 gives 05:06:07, and 00:30+01:00 gives
    // 23:30 on the day before. A time without a zone is read as UTC. Fractions are cut to
    // microseconds, so .1234567 becomes 123456, and missing months or days count as 1.
    const Row rows[] = {
        {"2012-03-04T05:06:07Z", at},
        {"2012-03-04T05:06:07", at},
        {"2012-03-04T05:06:07.25Z", at + pt::milliseconds(250)},
        {"2012-03-04T05:06:07.1234567Z", at + pt::microseconds(123456)},
        {"2012-03-04T07:06:07+02:00", at},
        {"2012-03-04T01:36:07-03:30", at},
        {"2012-03-04T05:06Z", at - pt::seconds(7)},
        {"2012-03-04T00:30:00+01:00", pt::ptime(boost::gregorian::date(2012, 3, 3), pt::time_duration(23, 30, 0))},
        {"2012-03-04", pt::ptime(boost::gregorian::date(2012, 3, 4))},
        {"2012-03", pt::ptime(boost::gregorian::date(2012, 3, 1))},
        {"2012", pt::ptime(boost::gregorian::date(2012, 1, 1))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        pt::ptime time;
        ASSERT_EQ(qv::ok, ooxml::PartBase::convertDate(row.text, time));
        EXPECT_EQ(row.time, time);
    }

    // Besides plain nonsense, these are near misses: a day that February lacks, hour 24, an offset
    // without minutes or colon, text after the Z, a point without digits, and fields that are too
    // short.
    const char* const garbage[] = {
        "yesterday", "", "2012-13-01", "2012-02-30", "2012-03-04T24:00:00Z", "2012-03-04T05:06:07+02",
        "2012-03-04T05:06:07+0200", "2012-03-04T05:06:07Zx", "2012-03-04 05:06:07", "2012-03-04T05:06:07.Z",
        "12-03-04", "2012-3-4", "2012-03-04T05:06:07+25:00",
    };
    for (const char* text : garbage) {
        SCOPED_TRACE(text);
        pt::ptime time;
        EXPECT_EQ(qv::invalidDataFormat, ooxml::PartBase::convertDate(text, time));
        // Bad text is reported by the code alone, without a recorded message, and the output keeps
        // its initial not-a-date-time value.
        EXPECT_TRUE(ooxmltest::takeMessages().empty());
        EXPECT_TRUE(time.is_not_a_date_time());
    }
}

TEST(PartBaseTest, ConvertDateWritesOneForm) {
    std::string text;
    const pt::ptime at(boost::gregorian::date(2012, 3, 4), pt::time_duration(5, 6, 7));
    // The argument types choose the direction: a time first writes text, a text first reads it.
    ASSERT_EQ(qv::ok, ooxml::PartBase::convertDate(at, text));
    EXPECT_EQ("2012-03-04T05:06:07Z", text);
    pt::ptime back;
    ASSERT_EQ(qv::ok, ooxml::PartBase::convertDate(text, back));
    EXPECT_EQ(at, back);

    // The half second is cut off and not rounded up, so the text still ends in 07Z.
    ASSERT_EQ(qv::ok, ooxml::PartBase::convertDate(at + pt::milliseconds(500), text));
    EXPECT_EQ("2012-03-04T05:06:07Z", text) << "whole seconds";
    // An unset time is not refused: the call returns ok and yields Boost's own name for the value,
    // which is not a date form.
    ASSERT_EQ(qv::ok, ooxml::PartBase::convertDate(pt::ptime(), text));
    EXPECT_EQ("not-a-date-time", text);
    EXPECT_STREQ("%Y-%m-%dT%H:%M:%SZ", ooxml::format);
}

} // namespace part_base_test
