// Content types: the process-wide defaults table, and the content types
// part read from an input, asked, and regenerated for a merged package.

#include "core/logger/tests/log_capture.h"
#include "open_xml/configuration/ooxml_merge_options.h"
#include "open_xml/part/content_type_defaults_manager.h"
#include "open_xml/part/content_type_part.h"

#include "core/error/qverror.h"
#include "open_xml/part/tests/part_test_support.h"

#include <boost/make_shared.hpp>

namespace content_type_test {

using ooxml::ContentTypeFactory;
using ooxml::ContentTypePart;
using ooxml::PartPathFactory;
using primitive::FileExtensionFactory;

// Exercises content types at two levels: a table that maps extensions to default types, and the
// package part that combines such defaults with overrides for single paths. The part is filled
// either from a parsed Types document or from a map of path to type; after that it answers lookups
// or writes itself out as XML. Reading goes through PartBase::prepare first and initWithXml
// second. Outcomes are checked through return codes, recorded error messages and captured log
// warnings, so expected errors are cleared or taken before the next check.
const char theMain[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";
const char theRels[] = "application/vnd.openxmlformats-package.relationships+xml";

// Folds a lookup into one string so that a miss can be compared like a type. The pointer is
// dereferenced only after success, because on a miss it is still null.
std::string typeOf(const ooxml::ContentTypeDefaultsManager& table, const std::string& extension) {
    ooxml::ContentTypeSPtr type;
    const qv::ECode code = table.getDefaultContentType(FileExtensionFactory::create(extension), type);
    if (qv::isError(code)) {
        // The miss is an expected answer here, so its error is dropped and cannot show up in a
        // later check of the messages.
        qv::resetError();
        return "(none)";
    }
    return type->value();
}

TEST(ContentTypeDefaultsTest, BuiltInRowsAndFirstTypeWins) {
    ooxml::ContentTypeDefaultsManager table;
    EXPECT_EQ("image/png", typeOf(table, ".png"));
    EXPECT_EQ("application/xml", typeOf(table, ".xml"));
    EXPECT_EQ("image/jpeg", typeOf(table, ".jpeg"));

    lgrtest::LogCapture log;
    // A taken extension is not an error: the call returns ok and the first type stays. Of these
    // four calls only the first is expected to warn; repeating image/png for .png is silent, and
    // so is the second type for .bin, although it is dropped as well.
    EXPECT_EQ(qv::ok, table.addDefaultContentType(FileExtensionFactory::create(".png"), ContentTypeFactory::create("image/x-png")));
    EXPECT_EQ(qv::ok, table.addDefaultContentType(FileExtensionFactory::create(".png"), ContentTypeFactory::create("image/png")));
    EXPECT_EQ(qv::ok, table.addDefaultContentType(FileExtensionFactory::create(".bin"), ContentTypeFactory::create("a/one")));
    EXPECT_EQ(qv::ok, table.addDefaultContentType(FileExtensionFactory::create(".bin"), ContentTypeFactory::create("a/two")));
    EXPECT_EQ("image/png", typeOf(table, ".png"));
    EXPECT_EQ("a/one", typeOf(table, ".bin"));
    EXPECT_EQ(std::vector<std::string>{"Default ContentType for extension .png already exists = image/png. "
                                       "Can not add duplicate = image/x-png"},
              log.warnings());

    // Unlike a duplicate, a nil extension is refused with an error code.
    EXPECT_EQ(qv::unexpected, table.addDefaultContentType(primitive::FileExtension::nil, ContentTypeFactory::create("a/b")));
    qv::resetError();
}

TEST(ContentTypeDefaultsTest, MissesAreNotFound) {
    ooxml::ContentTypeDefaultsManager table;
    lgrtest::LogCapture log;
    // The output starts with a recognisable value to show that a failed lookup leaves the caller's
    // pointer as it was.
    ooxml::ContentTypeSPtr type = ContentTypeFactory::create("kept");
    // One miss leaves two traces, an error message for the caller and a warning in the log, and
    // both are compared below.
    EXPECT_EQ(qv::notFound, table.getDefaultContentType(FileExtensionFactory::create(".odttf"), type));
    EXPECT_EQ("unknown extension: extension->value() = .odttf", ooxmltest::takeMessages());
    EXPECT_EQ("kept", type->value());
    EXPECT_EQ(std::vector<std::string>{"ContentType NoDefault : .odttf = <unknown>"}, log.warnings());
    EXPECT_EQ("(none)", typeOf(table, ".JPG")) << "callers lower-case extensions";

    // The earlier miss is not remembered: once the extension has been added, the same table
    // answers for it.
    ASSERT_EQ(qv::ok, table.addDefaultContentType(FileExtensionFactory::create(".odttf"),
                                                  ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.obfuscatedFont")));
    EXPECT_EQ("application/vnd.openxmlformats-officedocument.obfuscatedFont", typeOf(table, ".odttf"));
}

// A type counts as an XML part when it ends in exactly "+xml". So "application/xml" does not
// count, "+XML" fails on case, and the bare suffix "+xml" is enough.
TEST(ContentTypeIsXmlTest, IsXmlPart) {
    const std::pair<const char*, bool> rows[] = {
        {theMain, true}, {"image/svg+xml", true}, {"application/xml", false},
        {"image/png", false}, {"a/b+XML", false}, {"+xml", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        // Starting from the opposite of the expected answer makes the row fail if the call returns
        // ok without writing its output.
        bool isXml = !row.second;
        ASSERT_EQ(qv::ok, ContentTypePart::isXmlPart(ContentTypeFactory::create(row.first), isXml));
        EXPECT_EQ(row.second, isXml);
    }
}

// The test framework builds a new fixture for each test, so every test starts with a part that has
// read nothing yet.
class ContentTypePartTest : public ::testing::Test {
protected:
    ContentTypePartTest() : part(boost::make_shared<ContentTypePart>(ooxmltest::makeDocument())) {}

    // Wraps the entries in a Types root and returns the code of initWithXml, so a test can expect
    // a failure. Preparation is only checked, since it must succeed even for entries that the part
    // later refuses.
    qv::ECode read(const std::string& children) {
        xml::XmlDocSPtr doc = ooxmltest::parse(
            "<Types xmlns='http://schemas.openxmlformats.org/package/2006/content-types'>" + children + "</Types>");
        EXPECT_EQ(qv::ok, ooxml::PartBase::prepare(ContentTypePart::theContentType, doc));
        return part->initWithXml(doc);
    }

    // Puts the code name and the recorded messages into the string on failure, so one comparison
    // covers the whole outcome; taking the messages also keeps them out of the next check.
    std::string typeOf(const std::string& partName) {
        ooxml::ContentTypeSPtr type;
        const qv::ECode code = part->getContentType(PartPathFactory::create(partName), type);
        if (qv::isError(code))
            return "(" + std::string(qv::codeName(code)) + ") " + ooxmltest::takeMessages();
        return type->value();
    }

    boost::shared_ptr<ContentTypePart> part;
};

TEST_F(ContentTypePartTest, ReadsDefaultsAndOverrides) {
    EXPECT_EQ("/[Content_Types].xml", part->path()->value());
    EXPECT_EQ("the content type itself", part->contentType()->value());
    lgrtest::LogCapture log;
    // The equal Override for /word/document.xml is accepted a second time without a warning. The
    // comment and the Extra element are skipped with one warning each, and reading goes on.
    ASSERT_EQ(qv::ok, read("<Default Extension='PNG' ContentType='image/png'/>"
                           "<Default Extension='xml' ContentType='application/xml'/>"
                           "<!-- a comment -->"
                           "<Override PartName='/word/document.xml' ContentType='" + std::string(theMain) + "'/>"
                           "<Override PartName='/word/document.xml' ContentType='" + std::string(theMain) + "'/>"
                           "<x:Default xmlns:x='urn:other' Extension='gif' ContentType='image/gif'/>"
                           "<Extra/>"));
    EXPECT_EQ("image/png", typeOf("/word/media/image1.PNG"));
    EXPECT_EQ(theMain, typeOf("/word/document.xml"));
    // The different case misses the Override, so the answer comes from the Default for xml instead
    // of the main document type.
    EXPECT_EQ("application/xml", typeOf("/word/Document.xml")) << "part names are exact";
    EXPECT_EQ("image/gif", typeOf("/a.gif")) << "namespaces are not looked at";
    // Neither an Override nor a Default matches, so there are two messages, the one about the path
    // before the one about the extension.
    EXPECT_EQ("(notFound) ContentType not found for path: partName->value() = /word/fonts/font1.odttf\n"
              "contentType not found for extension: ext->value() = .odttf",
              typeOf("/word/fonts/font1.odttf"));
    EXPECT_EQ((std::vector<std::string>{"ContentType Unknown for element : comment",
                                        "ContentType Unknown for element : Extra",
                                        "ContentType not found for path with extension: .odttf"}),
              log.warnings());
}

TEST_F(ContentTypePartTest, ReadingStopsAtBrokenEntries) {
    struct Row {
        const char* children;
        qv::ECode code;
        const char* messages;
    };
    // A missing Extension or ContentType attribute gives qv::null without a message. The last row
    // differs from the accepted duplicate in the test above only in that its two types disagree.
    const Row rows[] = {
        {"<Default ContentType='image/png'/>", qv::null, ""},
        {"<Override PartName='/a.xml'/>", qv::null, ""},
        {"<Override PartName='/a.xml' ContentType='a/one'/><Override PartName='/a.xml' ContentType='a/two'/>",
         qv::alreadyExists, "duplicate override Content Type value for path: path->value() = /a.xml"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.children);
        // A new part for each row keeps the overrides of one row from turning up as duplicates in
        // the next; two of the rows use /a.xml.
        part = boost::make_shared<ContentTypePart>(ooxmltest::makeDocument());
        lgrtest::LogCapture log;
        EXPECT_EQ(row.code, read(row.children));
        EXPECT_EQ(row.messages, ooxmltest::takeMessages());
    }

    // These fail at the root: a name in the wrong case, a Types element of another namespace, and
    // no root element at all. The root is thus checked more strictly than the entries, whose
    // namespaces are ignored.
    for (const char* text : {"<types/>", "<c:Types xmlns:c='urn:c'/>", "<?xml version='1.0'?><!-- only -->"}) {
        SCOPED_TRACE(text);
        xml::XmlDocSPtr doc;
        // The text without a root is not well-formed, so parsing can fail and leave doc null;
        // initWithXml must then return an error for the null document too.
        if (qv::isError(xml::XmlDoc::parse("t", text, doc)))
            qv::resetError();
        EXPECT_TRUE(qv::isError(part->initWithXml(doc)));
        qv::resetError();
    }
}

// A forged content type cannot start a log line of its own.
TEST_F(ContentTypePartTest, InputTextIsEscapedInTheLog) {
    lgrtest::LogCapture log;
    // The parser turns &#10; and &#13; into a real line feed and carriage return, so the part
    // holds the raw characters. They become \x0a and \x0d only in the error message and the log
    // line.
    EXPECT_EQ(qv::alreadyExists, read("<Override PartName='/a&#10;Warning: x' ContentType='a/one'/>"
                                      "<Override PartName='/a&#10;Warning: x' ContentType='a/two&#13;'/>"));
    EXPECT_EQ("duplicate override Content Type value for path: path->value() = /a\\x0aWarning: x",
              ooxmltest::takeMessages());
    EXPECT_EQ(std::vector<std::string>{"Override ContentType for path /a\\x0aWarning: x already exists = a/one. "
                                       "Can not add duplicate = a/two\\x0d"},
              log.warnings());
}

TEST_F(ContentTypePartTest, GeneratesThePartOfAMergedPackage) {
    // The map mixes types that equal the default of their extension, such as image/png for .png,
    // with types that do not, such as the main document type for .xml. The first kind needs only a
    // Default, the second an Override for its path.
    ContentTypePart::TypeMap types;
    types[PartPathFactory::create("/word/document.xml")] = ContentTypeFactory::create(theMain);
    types[PartPathFactory::create("/word/media/image1.png")] = ContentTypeFactory::create("image/png");
    types[PartPathFactory::create("/_rels/.rels")] = ContentTypeFactory::create(theRels);
    types[PartPathFactory::create("/word/styles.xml")] =
        ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    // Extensions no input declared and names without one: Overrides.
    types[PartPathFactory::create("/word/fonts/font1.zzfont")] = ContentTypeFactory::create("application/x-font");
    types[PartPathFactory::create("/word/NOEXT")] = ContentTypeFactory::create("application/octet-stream");
    ASSERT_EQ(qv::ok, part->initWithMap(types));

    xml::XmlDocSPtr doc;
    const std::string revision = ooxml::MergeOptions().revision;
    ASSERT_EQ(qv::ok, part->generateXml(revision, doc));
    // Defaults come before Overrides. The xml Default is written although no part in the map has
    // the type application/xml, because the .xml parts bring in their extension. Overrides are
    // sorted by path in byte order, which puts /word/NOEXT before /word/document.xml, as capitals
    // sort before small letters.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
              "<!--This file was generated by the merge operation from Vandrel Software - " + revision + "-->\n"
              "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">\n"
              "  <Default ContentType=\"application/xml\" Extension=\"xml\"/>\n"
              "  <Default ContentType=\"" + theRels + "\" Extension=\"rels\"/>\n"
              "  <Default ContentType=\"image/png\" Extension=\"png\"/>\n"
              "  <Override ContentType=\"application/octet-stream\" PartName=\"/word/NOEXT\"/>\n"
              "  <Override ContentType=\"" + theMain + "\" PartName=\"/word/document.xml\"/>\n"
              "  <Override ContentType=\"application/x-font\" PartName=\"/word/fonts/font1.zzfont\"/>\n"
              "  <Override ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\" "
              "PartName=\"/word/styles.xml\"/>\n"
              "</Types>\n",
              ooxmltest::text(doc));
    EXPECT_EQ("Dummy Revision", revision) << "the text until the application gives its own";

    // The generated part reads back into the same answers.
    const auto reread = boost::make_shared<ContentTypePart>(ooxmltest::makeDocument());
    ASSERT_EQ(qv::ok, ooxml::PartBase::prepare(ContentTypePart::theContentType, doc));
    ASSERT_EQ(qv::ok, reread->initWithXml(doc));
    // Each path must get its type back whether it was written as a Default, like the image, or as
    // an Override, like the styles.
    for (const auto& row : types) {
        SCOPED_TRACE(row.first->value());
        ooxml::ContentTypeSPtr type;
        ASSERT_EQ(qv::ok, reread->getContentType(row.first, type));
        EXPECT_TRUE(type->isEqual(row.second));
    }
}

// The same parts give the same text, whatever order the map holds them in.
TEST_F(ContentTypePartTest, OutputDoesNotDependOnHashOrder) {
    std::vector<std::string> texts;
    for (int round = 0; round < 2; ++round) {
        // One bucket against 1024, together with the reversed insertion below, makes the two maps
        // likely to iterate in different orders while holding the same 50 entries.
        ContentTypePart::TypeMap types(round == 0 ? 1 : 1024);
        for (int i = 0; i < 50; ++i) {
            // Round 0 inserts slides 0 to 49 and round 1 inserts 49 down to 0.
            const int n = round == 0 ? i : 49 - i;
            types[PartPathFactory::create("/ppt/slides/slide" + std::to_string(n) + ".xml")] =
                ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.presentationml.slide+xml");
        }
        const auto fresh = boost::make_shared<ContentTypePart>(ooxmltest::makeDocument());
        ASSERT_EQ(qv::ok, fresh->initWithMap(types));
        xml::XmlDocSPtr doc;
        ASSERT_EQ(qv::ok, fresh->generateXml("Rev. test", doc));
        texts.push_back(ooxmltest::text(doc));
    }
    EXPECT_EQ(texts[0], texts[1]);
    // Equal texts alone would not show that the paths are sorted, so one pair is checked as well.
    // The search includes ".xml", so "slide1.xml" cannot match slide10 to slide19.
    EXPECT_LT(texts[0].find("slide0.xml"), texts[0].find("slide1.xml"));
}

} // namespace content_type_test
