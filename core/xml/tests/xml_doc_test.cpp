#include "core/logger/tests/log_capture.h"
#include "core/memory/memory_configuration.h"
#include "core/memory/memory_manager.h"
#include "core/xml/string_output_buffer.h"
#include "core/xml/tests/xml_test_support.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node_free_bucket.h"

#include <boost/filesystem.hpp>
#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <atomic>
#include <fstream>
#include <thread>

namespace xml_doc_test {

using xml::XmlDoc;
using xml::XmlDocSPtr;
using xmltest::markup;
using xmltest::parse;
using xmltest::root;

class XmlDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        xmltest::startUp();
        qv::resetError();
    }
};

// Counts every attempt of the parser to open an external resource.
class LoaderProbe {
public:
    LoaderProbe() : saved(xmlGetExternalEntityLoader()) {
        calls = 0;
        xmlSetExternalEntityLoader(&load);
    }
    ~LoaderProbe() { xmlSetExternalEntityLoader(saved); }
    static std::atomic<int> calls;

private:
    static xmlParserInput* load(const char*, const char*, xmlParserCtxt*) {
        ++calls;
        return nullptr;
    }
    xmlExternalEntityLoader saved;
};
std::atomic<int> LoaderProbe::calls{0};

TEST_F(XmlDocTest, ParseDropsBlankTextNodes) {
    XmlDocSPtr doc = parse("<a> <b/>\n\t</a>");
    xmlNode* a = root(doc);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, a->children);
    EXPECT_STREQ("b", reinterpret_cast<const char*>(a->children->name));
    EXPECT_EQ(a->children, a->last);
    // Text with more than blanks stays as written.
    EXPECT_EQ("<a> x <b/></a>", markup(root(parse("<a> x <b/></a>"))));
}

// A parsed text shorter than two pointers, most attribute values, is kept
// inside its node when the tree has a name dictionary (a text of more than
// a few dozen elements). Reading, checksums, edits, copies, moves into
// another tree (one without a dictionary too) and freeing treat it as any
// other text.
TEST_F(XmlDocTest, ShortTextsKeptInTheirNodesBehaveAsOtherTexts) {
    std::string padding;
    for (int i = 0; i < 100; ++i)
        padding += "<w:x/>";
    const std::string text = "<w:d xmlns:w=\"urn:w\"><w:body/>" + padding +
                             "<w:p w:rsidR=\"00A1B2C3\" w:val=\"a value of twenty-six\">"
                             "<w:t>short</w:t><w:t>a text of twenty-four</w:t></w:p></w:d>";
    XmlDocSPtr doc = parse(text);
    xmlNode* p = root(doc)->last;
    xmlNode* shortText = p->children->children;
    const xml::AttributeName rsid("rsidR");
    const xml::NamespaceName w("w");
    ASSERT_EQ(reinterpret_cast<xmlChar*>(&shortText->properties), shortText->content) << "kept in the node";
    EXPECT_STREQ("00A1B2C3", reinterpret_cast<const char*>(xml::XmlElement::getAttributeValue(p, w, rsid)));
    std::string content;
    ASSERT_EQ(qv::ok, xml::XmlElement::getTextContent(p->children, content));
    EXPECT_EQ("short", content);

    // Copies, whose texts are held apart, and moves into another tree
    // outlive the tree they came from; a copy has the checksum of its original.
    XmlDocSPtr again = parse(text);
    XmlDocSPtr target = parse("<w:d xmlns:w=\"urn:w\"><w:body/></w:d>");
    xmlNode* placed = nullptr;
    xmlNode* original = root(again)->last;
    ASSERT_EQ(qv::ok, xml::XmlElement::cloneElement(
                          xml::XmlElementFactory::create(original, again, xml::XmlObject::borrowed),
                          root(target)->children, placed));
    unsigned long long sums[2] = {0, 0};
    ASSERT_EQ(qv::ok, xml::XmlNode::getChecksum(original, sums[0]));
    ASSERT_EQ(qv::ok, xml::XmlNode::getChecksum(placed, sums[1]));
    EXPECT_EQ(sums[0], sums[1]);
    ASSERT_EQ(qv::ok, xml::XmlElement::moveElement(
                          xml::XmlElementFactory::create(original, again, xml::XmlObject::borrowed),
                          root(target)->children, placed));
    EXPECT_EQ(original, placed);
    again.reset();

    // Edits replace short texts by long ones and back.
    ASSERT_EQ(qv::ok, xml::XmlElement::setTextContent("a longer text than before", p->children));
    ASSERT_EQ(qv::ok, xml::XmlElement::setTextContent("x", p->children->next));
    ASSERT_TRUE(xmlSetNsProp(p, p->ns, BAD_CAST "rsidR", BAD_CAST "a value longer than before"));
    ASSERT_TRUE(xmlSetNsProp(p, p->ns, BAD_CAST "val", BAD_CAST "1"));
    EXPECT_EQ("<w:p w:rsidR=\"a value longer than before\" w:val=\"1\">"
              "<w:t>a longer text than before</w:t><w:t>x</w:t></w:p>",
              markup(p));
    const std::string copy = "<w:p w:rsidR=\"00A1B2C3\" w:val=\"a value of twenty-six\"><w:t>short</w:t>"
                             "<w:t>a text of twenty-four</w:t></w:p>";
    EXPECT_EQ("<w:d xmlns:w=\"urn:w\"><w:body>" + copy + copy + "</w:body></w:d>", markup(root(target)));
}

TEST_F(XmlDocTest, ParseFailuresGiveInvalidDataFormatAndAnEmptyDocument) {
    struct Row {
        const char* text;
        const char* message;
    } rows[] = {
        {"", "xml parse error: name = part.xml, context->errNo = 4"},
        {"<a><b></a>", "xml parse error: name = part.xml, context->errNo = 77"},
        {"<a>&undeclared;</a>", "xml parse error: name = part.xml, context->errNo = 26"},
        {"<!DOCTYPE a><a/>", "xml parse error: name = part.xml, a document type declaration is not allowed"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
         "xml parse error: name = part.xml, a document type declaration is not allowed"},
        // Namespace URIs that the writer would put out as they are: not
        // well-formed, or read back as another namespace.
        {"<a xmlns:x=\"u&lt;v\"/>", "xml parse error: name = part.xml, a namespace URI holds '<', a tab or a line break"},
        {"<a><b><c/></b><d xmlns=\"u&#10;v\"/></a>",
         "xml parse error: name = part.xml, a namespace URI holds '<', a tab or a line break"},
        {"<a><b xmlns:y=\"&#9;\"/></a>", "xml parse error: name = part.xml, a namespace URI holds '<', a tab or a line break"},
        // Prefixes no declaration binds, also where the namespace is
        // declared under another prefix.
        {"<a xmlns:x=\"u\" mc:Ignorable=\"x\"/>",
         "xml parse error: name = part.xml, the prefix 'mc' of 'mc:Ignorable' is not declared"},
        {"<a><b/><mc:c xmlns:m=\"u\"/></a>", "xml parse error: name = part.xml, the prefix 'mc' of 'mc:c' is not declared"},
        {"<a><b x:y=\"1\"/></a>", "xml parse error: name = part.xml, the prefix 'x' of 'x:y' is not declared"},
        // Names that are no qualified names, bound to a namespace.
        {"<a><: xmlns=\"v \"/></a>", "xml parse error: name = part.xml, ':' is not a qualified name"},
        {"<a xmlns:x=\"u\"><x:b:c/></a>", "xml parse error: name = part.xml, 'x:b:c' is not a qualified name"},
        {"<a xmlns:x=\"u\"><b x:y:z=\"1\"/></a>", "xml parse error: name = part.xml, 'x:y:z' is not a qualified name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        XmlDocSPtr doc = parse("<old/>");
        EXPECT_EQ(qv::invalidDataFormat, XmlDoc::parse("part.xml", row.text, doc));
        EXPECT_EQ(row.message, xmltest::errorMessages());
        EXPECT_FALSE(doc);
    }
}

// Markup past a limit is refused before the parser, whose work grows with
// the number of elements and with the square of the attributes of one
// element, sees it. Namespace declarations count as attributes; an '=' or
// '<' in a value, comment, CDATA section or processing instruction counts
// for nothing.
TEST_F(XmlDocTest, MarkupPastTheElementOrAttributeLimitIsRefused) {
    const std::size_t limit = XmlDoc::theAttributeLimit;
    const auto attributes = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "='x=y>'";
        return text;
    };
    std::string elements;
    for (std::size_t i = 0; i < XmlDoc::theElementLimit; ++i)
        elements += "<b/>";
    const std::string tricky = "<!-- <c a=1 b=2> --><![CDATA[<c a=1 b=2>]]><?pi a=1 b=2?>";
    const std::string attributeLimit = "an element has more attributes than the attribute limit: limit = " +
                                       std::to_string(limit);
    const std::string elementLimit = "the text has more elements than the element limit: limit = " +
                                     std::to_string(XmlDoc::theElementLimit);
    struct Row {
        std::string text;
        std::string refusal; // empty when the text parses
    } rows[] = {
        {"<a" + attributes(limit) + "/>", ""},
        {"<a><b/><c" + attributes(limit) + ">" + tricky + "</c></a>", ""},
        {"<a xmlns:x=\"u\"" + attributes(limit - 1) + "/>", ""},
        {"<a" + attributes(limit + 1) + "/>", attributeLimit},
        {"<a xmlns:x=\"u\"" + attributes(limit) + "/>", attributeLimit},
        {"<a><b/>" + tricky + "<b" + attributes(limit + 1) + "></b></a>", attributeLimit},
        {"<a>" + elements + "</a>", elementLimit},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 60));
        XmlDocSPtr doc;
        if (row.refusal.empty()) {
            EXPECT_EQ(qv::ok, XmlDoc::parse("part.xml", row.text, doc));
            EXPECT_TRUE(doc);
            continue;
        }
        EXPECT_EQ(qv::invalidDataFormat, XmlDoc::parse("part.xml", row.text, doc));
        EXPECT_EQ("xml parse error: name = part.xml, " + row.refusal, xmltest::errorMessages());
        EXPECT_FALSE(doc);
    }
}

// The bytes of an ASCII text in UTF-16, little- or big-endian.
std::string utf16(const std::string& text, bool littleEndian) {
    std::string bytes;
    for (const char c : text)
        bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
}

// The same in EBCDIC (code page 37): letters, digits and the markup used.
std::string ebcdic(const std::string& text) {
    std::string bytes;
    for (const char c : text) {
        static const std::string from = "<>/=\"?. -abcdefghijklmnopqrstuvwxyz0123456789";
        static const std::string to = "\x4C\x6E\x61\x7E\x7F\x6F\x4B\x40\x60"
                                      "\x81\x82\x83\x84\x85\x86\x87\x88\x89\x91\x92\x93\x94"
                                      "\x95\x96\x97\x98\x99\xA2\xA3\xA4\xA5\xA6\xA7\xA8\xA9"
                                      "\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8\xF9";
        bytes += to.at(from.find(c));
    }
    return bytes;
}

// The limits count what the parser reads, not the bytes: a text in UTF-16
// is held to each of them as its UTF-8 form is, and reads the same; other
// encodings are refused, declared or not.
TEST_F(XmlDocTest, LimitsHoldWhateverTheEncoding) {
    const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    std::string attributes;
    for (std::size_t i = 0; i <= XmlDoc::theAttributeLimit; ++i)
        attributes += " a" + std::to_string(i) + "=\"1\"";
    const std::string attributeLimit = "an element has more attributes than the attribute limit: limit = " +
                                       std::to_string(XmlDoc::theAttributeLimit);
    const std::string elementLimit = "the text has more elements than the element limit: limit = 3";
    const std::string valueLimit = "an attribute value is longer than the value limit: limit = " +
                                   std::to_string(XmlDoc::theValueLimit);
    const std::string ebcdicDeclared = "the text declares an encoding other than UTF-8 and UTF-16: encoding = IBM037";
    struct Row {
        const char* name;
        std::string text;
        std::string refusal; // empty when the text parses
    } rows[] = {
        {"UTF-16 in reach of every limit", "\xFF\xFE" + utf16(declaration + "<a b=\"1\"><c/><d/></a>", true), ""},
        {"UTF-16 attributes", "\xFF\xFE" + utf16(declaration + "<a" + attributes + "/>", true), attributeLimit},
        {"UTF-16 attributes, big-endian", "\xFE\xFF" + utf16(declaration + "<a" + attributes + "/>", false),
         attributeLimit},
        {"UTF-16 attributes without a mark", utf16(declaration + "<a" + attributes + "/>", true), attributeLimit},
        {"UTF-16 elements", "\xFF\xFE" + utf16(declaration + "<a><b/><c/><d/></a>", true), elementLimit},
        {"UTF-16 value", "\xFF\xFE" + utf16(declaration + "<a b=\"" + std::string(XmlDoc::theValueLimit + 1, 'x') +
                                              "\"/>", true),
         valueLimit},
        {"EBCDIC elements", ebcdic("<?xml version=\"1.0\" encoding=\"ibm037\"?><a><b/><c/><d/></a>"),
         "the text is in an encoding other than UTF-8 and UTF-16"},
        {"EBCDIC declared", "<?xml version=\"1.0\" encoding=\"IBM037\"?>" + ebcdic("<a><b/></a>"), ebcdicDeclared},
        {"UTF-16 declared in ASCII", "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>" + utf16("<a" + attributes + "/>", true),
         "the text declares the encoding UTF-16 but is in UTF-8"},
    };
    const xml::RunElementBudget budget(100, 3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        XmlDocSPtr doc;
        if (row.refusal.empty()) {
            ASSERT_EQ(qv::ok, XmlDoc::parse("part.xml", row.text, doc));
            EXPECT_EQ("<a b=\"1\"><c/><d/></a>", markup(root(doc)));
            continue;
        }
        EXPECT_EQ(qv::invalidDataFormat, XmlDoc::parse("part.xml", row.text, doc));
        EXPECT_EQ("xml parse error: name = part.xml, " + row.refusal, xmltest::errorMessages());
        EXPECT_FALSE(doc);
    }

    // A character outside ASCII reads the same in both encodings.
    XmlDocSPtr doc;
    ASSERT_EQ(qv::ok, XmlDoc::parse("part.xml", std::string("\xFE\xFF\0<\0a\0>\0\xE9\0<\0/\0a\0>", 18), doc));
    EXPECT_EQ("<a>\xC3\xA9</a>", markup(root(doc)));
}

// Texts each under the element limit still add up: while a run budget is
// in place, the text that takes the count past it is refused, on any
// thread; the next run starts from nothing and no budget means no limit.
TEST_F(XmlDocTest, ARunBudgetBoundsTheElementsOfEveryTextTogether) {
    const std::string three = "<a><b/><c/></a>";
    XmlDocSPtr doc;
    {
        const xml::RunElementBudget budget(10);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(qv::ok, XmlDoc::parse("part.xml", three, doc));
        std::thread other([&] {
            EXPECT_EQ(qv::invalidDataFormat, XmlDoc::parse("part.xml", three, doc));
            EXPECT_EQ("xml parse error: name = part.xml, the inputs hold more elements together than the element "
                      "limit of a run: limit = 10",
                      xmltest::errorMessages());
        });
        other.join();
        EXPECT_FALSE(doc);
    }
    {
        const xml::RunElementBudget budget(10);
        EXPECT_EQ(qv::ok, XmlDoc::parse("part.xml", three, doc));
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(qv::ok, XmlDoc::parse("part.xml", three, doc));
}

// The refusals of a budget's limits name the options that set them;
// checkMarkup counts as parse does, refuses in its words at the same counts
// and leaves the budget's count alone. Other refusals of parse are left to
// parse.
TEST_F(XmlDocTest, CheckingMarkupCountsAndRefusesAsTheParse) {
    xml::ElementLimits limits;
    limits.part = 3;
    limits.run = 7;
    limits.partOption = "--part";
    limits.runOption = "--run";
    const std::string three = "<a><b/><c/></a>";
    const std::string four = "<a><b/><c/><d/></a>";
    const std::string partRefusal =
        "xml parse error: name = p.xml, the text has more elements than the element limit: limit = 3 "
        "(to raise it: --part)";
    const std::string runRefusal = "xml parse error: name = p.xml, the inputs hold more elements together than the "
                                   "element limit of a run: limit = 7 (to raise it: --run)";
    {
        const xml::RunElementBudget budget(limits);
        std::size_t counted = 0;
        ASSERT_EQ(qv::ok, XmlDoc::checkMarkup("p.xml", three, counted));
        ASSERT_EQ(qv::ok, XmlDoc::checkMarkup("p.xml", "<a x='1' y='2'/>", counted));
        EXPECT_EQ(4u, counted);
        // Refused by parse for other reasons: left to it.
        ASSERT_EQ(qv::ok, XmlDoc::checkMarkup("p.xml", "<?xml version='1.0' encoding='ISO-8859-1'?><a/>", counted));
        std::string attributes;
        for (std::size_t i = 0; i <= XmlDoc::theAttributeLimit; ++i)
            attributes += " a" + std::to_string(i) + "='1'";
        ASSERT_EQ(qv::ok, XmlDoc::checkMarkup("p.xml", "<a" + attributes + "/>", counted));
        EXPECT_EQ(5u, counted);
        EXPECT_EQ(qv::invalidDataFormat, XmlDoc::checkMarkup("p.xml", four, counted));
        EXPECT_EQ(partRefusal, xmltest::errorMessages());
        EXPECT_EQ(qv::invalidDataFormat, XmlDoc::checkMarkup("p.xml", three, counted));
        EXPECT_EQ(runRefusal, xmltest::errorMessages());

        // The parse counts the same from nothing: the checks above added nothing to it.
        XmlDocSPtr doc;
        EXPECT_EQ(qv::invalidDataFormat, XmlDoc::parse("p.xml", four, doc));
        EXPECT_EQ(partRefusal, xmltest::errorMessages());
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(qv::ok, XmlDoc::parse("p.xml", three, doc));
        EXPECT_EQ(qv::invalidDataFormat, XmlDoc::parse("p.xml", three, doc));
        EXPECT_EQ(runRefusal, xmltest::errorMessages());
    }
    // No budget: the default part limit and no run limit.
    std::size_t counted = 0;
    EXPECT_EQ(qv::ok, XmlDoc::checkMarkup("p.xml", four, counted));
    EXPECT_EQ(4u, counted);
}

// An external entity and an entity-expansion bomb, as hostile package parts
// carry them: both are refused before any entity is declared or read.
TEST_F(XmlDocTest, HostileDocumentTypeDeclarationsAreRefusedWithoutReadingAnything) {
    namespace fs = boost::filesystem;
    const fs::path secret = fs::temp_directory_path() / fs::unique_path("dovetel-secret-%%%%-%%%%.txt");
    std::ofstream(secret.string()) << "SECRET";
    const std::string externalEntity =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE REMOTE [\n<!ENTITY testent SYSTEM \"file://" + secret.string() + "\">\n"
        "<!ENTITY net SYSTEM \"http://127.0.0.1:9/\">\n]>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:body><w:p><w:r><w:t>&testent;&net;</w:t></w:r></w:p></w:body></w:document>";
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        bomb += "<!ENTITY lol" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i)
            bomb += level == 1 ? "&lol;" : "&lol" + std::to_string(level - 1) + ";";
        bomb += "\">\n";
    }
    bomb += "]>\n<sst><si><t>&lol9;</t></si></sst>";
    const std::string externalSubset = "<!DOCTYPE a SYSTEM \"file://" + secret.string() + "\"><a/>";

    for (const std::string& text : {externalEntity, bomb, externalSubset}) {
        SCOPED_TRACE(text.substr(0, 60));
        LoaderProbe probe;
        XmlDocSPtr doc;
        EXPECT_EQ(qv::invalidDataFormat, XmlDoc::parse("word/document.xml", text, doc));
        EXPECT_EQ("xml parse error: name = word/document.xml, a document type declaration is not allowed",
                  xmltest::errorMessages());
        EXPECT_FALSE(doc);
        EXPECT_EQ(0, LoaderProbe::calls.load());
    }
    // XInclude is never processed: the element stays an element.
    LoaderProbe probe;
    XmlDocSPtr doc = parse("<a xmlns:xi=\"http://www.w3.org/2001/XInclude\"><xi:include href=\"file://" +
                           secret.string() + "\" parse=\"text\"/></a>");
    EXPECT_EQ(std::string::npos, markup(root(doc)).find("SECRET"));
    EXPECT_EQ(0, LoaderProbe::calls.load());
    fs::remove(secret);
}

TEST_F(XmlDocTest, RelativeNamespaceUrisAreNotLoggedOtherWarningsAre) {
    {
        lgrtest::LogCapture log;
        parse("<a xmlns=\"relative\"><b xmlns:p=\"also/relative\"/></a>");
        EXPECT_TRUE(log.warnings().empty());
    }
    lgrtest::LogCapture log;
    parse("<?xml version=\"1.1\"?><a/>");
    const std::vector<std::string> warnings = log.warnings();
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ("Unsupported version '1.1'\n", warnings[0]);
}

TEST_F(XmlDocTest, DumpFormatsAndRejectsUnknownFormatTypes) {
    XmlDocSPtr doc = parse("<a><b>t</b><c/></a>");
    std::string out;
    ASSERT_EQ(qv::ok, XmlDoc::dump(doc, XmlDoc::compact, out));
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<a><b>t</b><c/></a>\n", out);
    ASSERT_EQ(qv::ok, XmlDoc::dump(doc, XmlDoc::indented, out));
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<a>\n  <b>t</b>\n  <c/>\n</a>\n", out);

    for (int format : {0, 3}) {
        SCOPED_TRACE(format);
        out = "unchanged";
        EXPECT_EQ(qv::invalidArgument, XmlDoc::dump(doc, static_cast<XmlDoc::FormatType>(format), out));
        EXPECT_EQ("unknown FormatType value", xmltest::errorMessages());
        EXPECT_EQ("unchanged", out);
    }
}

TEST_F(XmlDocTest, StandaloneDeclarationFollowsTheFactoryArgument) {
    struct Row {
        int standalone;
        const char* declaration;
    } rows[] = {
        {1, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"},
        {2, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"},
        {3, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"},
        {7, "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.standalone);
        XmlDocSPtr doc = xml::XmlDocFactory::create(static_cast<XmlDoc::Standalone>(row.standalone));
        ASSERT_TRUE(doc);
        ASSERT_NE(nullptr, doc->dict);
        xmlNode* element = nullptr;
        ASSERT_EQ(qv::ok, XmlDoc::createElement(doc.get(), xml::ElementName("Types"), element));
        xmlDocSetRootElement(doc.get(), element);
        std::string out;
        ASSERT_EQ(qv::ok, xml::StringOutputBuffer::convert(doc, out));
        EXPECT_EQ(std::string(row.declaration) + "<Types/>\n", out);
    }
}

TEST_F(XmlDocTest, StringOutputIsIndentedUtf8) {
    XmlDocSPtr doc = parse("<w:d xmlns:w=\"urn:w\"><w:p><w:t>caf\xc3\xa9 &amp; co</w:t></w:p></w:d>");
    std::string out = "old";
    ASSERT_EQ(qv::ok, xml::StringOutputBuffer::convert(doc, out));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<w:d xmlns:w=\"urn:w\">\n  <w:p>\n    <w:t>caf\xc3\xa9 &amp; co</w:t>\n  </w:p>\n</w:d>\n",
              out);
    EXPECT_EQ(qv::null, xml::StringOutputBuffer::convert(XmlDocSPtr(), out));
}

TEST_F(XmlDocTest, CreateElementBelongsToTheDocumentButIsLinkedNowhere) {
    XmlDocSPtr doc = xml::XmlDocFactory::create(XmlDoc::standaloneYes);
    xmlNode* holder = xmlNewDocNode(doc.get(), nullptr, BAD_CAST "holder", nullptr);
    xmlDocSetRootElement(doc.get(), holder);
    xmlNs* ns = xmlNewNs(holder, BAD_CAST "urn:w", BAD_CAST "w");
    xmlNode* element = nullptr;
    ASSERT_EQ(qv::ok, XmlDoc::createElement(doc.get(), ns, xml::ElementName("p"), element));
    EXPECT_EQ(doc.get(), element->doc);
    EXPECT_EQ(nullptr, element->parent);
    EXPECT_EQ(ns, element->ns);
    xmlFreeNode(element);
}

TEST_F(XmlDocTest, CloneAsRootElementCopiesNameNamespacesAttributesAndChildren) {
    XmlDocSPtr source = parse(
        "<w:document xmlns:w=\"urn:w\" xmlns:mc=\"urn:mc\" xmlns:w14=\"urn:w14\" mc:Ignorable=\"w14\" plain=\"1\">"
        "<w:body><w:p w14:paraId=\"7\">text</w:p></w:body></w:document>");
    XmlDocSPtr target = parse("<old><child/></old>");
    ASSERT_EQ(qv::ok, XmlDoc::cloneAsRootElement(root(source), target));
    // Both attributes, the declaration named only in mc:Ignorable, and the children.
    EXPECT_EQ("<w:document xmlns:w=\"urn:w\" xmlns:mc=\"urn:mc\" xmlns:w14=\"urn:w14\" mc:Ignorable=\"w14\" "
              "plain=\"1\"><w:body><w:p w14:paraId=\"7\">text</w:p></w:body></w:document>",
              markup(root(target)));
    EXPECT_EQ(root(target), target->children) << "the old root is gone";
    EXPECT_EQ(nullptr, root(target)->next);

    // An element of the target's own tree, which the old root holds.
    XmlDocSPtr same = parse("<a xmlns:x=\"urn:x\"><x:b k=\"v\"><c/></x:b></a>");
    ASSERT_EQ(qv::ok, XmlDoc::cloneAsRootElement(root(same)->children, same));
    EXPECT_EQ("<x:b xmlns:x=\"urn:x\" k=\"v\"><c/></x:b>", markup(root(same)));

    // Text children and attributes of the xml namespace.
    XmlDocSPtr text = parse("<w:t xmlns:w=\"urn:w\" xml:space=\"preserve\"> a <!--c--></w:t>");
    ASSERT_EQ(qv::ok, XmlDoc::cloneAsRootElement(root(text), target));
    EXPECT_EQ("<w:t xmlns:w=\"urn:w\" xml:space=\"preserve\"> a <!--c--></w:t>", markup(root(target)));

    XmlDocSPtr empty;
    EXPECT_EQ(qv::null, XmlDoc::cloneAsRootElement(root(source), empty));
    qv::resetError();
    EXPECT_EQ(qv::null, XmlDoc::cloneAsRootElement(nullptr, target));
    qv::resetError();
}

class DeferredReleaseTest : public XmlDocTest {
protected:
    void SetUp() override {
        XmlDocTest::SetUp();
        mem::gMemoryConfig = boost::make_shared<mem::MemoryConfiguration>();
        pool = boost::make_shared<tpool::ThreadPool>(2, 2);
        manager = boost::make_shared<mem::MemoryManager>(pool);
    }
    // The way the program shuts down: what is queued runs, the batches end,
    // then the manager is finished (which also lets go of its last batch).
    void TearDown() override {
        if (!manager->isCanceled()) {
            EXPECT_EQ(qv::ok, manager->free(0));
        }
        pool->finish();
        manager->finish();
        manager.reset();
        mem::gMemoryConfig.reset();
    }
    tpool::ThreadPoolSPtr pool;
    mem::MemoryManagerSPtr manager;
};

TEST_F(DeferredReleaseTest, DocumentsMadeWithAManagerAreQueuedOnce) {
    XmlDocSPtr parsed;
    ASSERT_EQ(qv::ok, XmlDoc::parse("a.xml", "<a><b><c>t</c></b><d/></a>", manager, parsed));
    XmlDocSPtr made = xml::XmlDocFactory::create(XmlDoc::standaloneYes, manager);
    parsed.reset();
    made.reset();
    EXPECT_EQ(2u, manager->pendingCount());
    ASSERT_EQ(qv::ok, manager->free(0));
    EXPECT_EQ(0u, manager->pendingCount());
}

TEST_F(DeferredReleaseTest, ACancelledManagerStopsTheReleaseBeforeAnyNode) {
    XmlDocSPtr keeper = parse("<a><b><c>t</c></b><d/></a>");
    xmlDoc* doc = xmlCopyDoc(keeper.get(), 1);
    xmlNode* a = xmlDocGetRootElement(doc);
    manager->cancel();
    XmlDoc::free(doc, manager);
    // Nothing was freed: the tree is whole, only unlinked from its document.
    EXPECT_EQ(nullptr, xmlDocGetRootElement(doc));
    EXPECT_EQ("<a><b><c>t</c></b><d/></a>", markup(a));
    xmlFreeNode(a);
    xmlFreeDoc(doc);
}

TEST_F(DeferredReleaseTest, ReleaseAfterTheManagerWasCancelled) {
    // Without profiling the release is dropped: the tree is left to the end
    // of the process (here freed by the test, which shows it was not freed).
    XmlDocSPtr doc;
    ASSERT_EQ(qv::ok, XmlDoc::parse("a.xml", "<a><b/></a>", manager, doc));
    xmlDoc* raw = doc.get();
    manager->cancel();
    doc.reset();
    EXPECT_EQ(0u, manager->pendingCount());
    xmlFreeDoc(raw);

    // With profiling it runs at once, with no manager, and frees everything.
    mem::gMemoryConfig->profiling = true;
    ASSERT_EQ(qv::ok, XmlDoc::parse("a.xml", "<a><b/></a>", manager, doc));
    doc.reset();
    EXPECT_EQ(0u, manager->pendingCount());
}

TEST_F(DeferredReleaseTest, BucketFreesEachNodeOnceAndKeepsTheDocumentUntilThen) {
    XmlDocSPtr doc = parse("<a><b><c/><d>t</d></b><e/></a>");
    xmlNode* a = root(doc);
    xmlNode* b = a->children;
    xmlNode* d = b->children->next;
    boost::weak_ptr<xmlDoc> watch = doc;

    xml::XmlNodeFreeBucketSPtr bucket = xml::XmlNodeFreeBucket::create(doc, manager);
    bucket->insert(d); // a former descendant of b, inserted before b
    bucket->insert(b);
    bucket->insert(b);
    bucket->insert(nullptr);
    EXPECT_EQ("<a><e/></a>", markup(a));

    doc.reset();
    EXPECT_FALSE(watch.expired()) << "the bucket keeps the document";
    bucket.reset();
    EXPECT_EQ(1u, manager->pendingCount());
    ASSERT_EQ(qv::ok, manager->free(0));
    EXPECT_TRUE(watch.expired());
}

TEST_F(DeferredReleaseTest, BucketFreeStopsOnACancelledManager) {
    XmlDocSPtr doc = parse("<a><b><c/></b></a>");
    xml::XmlNodeFreeBucketSPtr bucket = xml::XmlNodeFreeBucket::create();
    xmlNode* b = root(doc)->children;
    bucket->insert(b);
    manager->cancel();
    xml::XmlNodeFreeBucket::free(bucket.get(), manager);
    EXPECT_EQ("<b><c/></b>", markup(b)) << "nothing freed";
    bucket.reset(); // now freed at once
}

// Every document with a dictionary has one of its own, and a small parsed
// text has none, so trees freed in the background never share memory with
// trees still being worked on.
TEST_F(DeferredReleaseTest, TreesFreedInTheBackgroundShareNothingWithOtherTrees) {
    std::string many;
    for (int i = 0; i < 100; ++i)
        many += "<b/>";
    XmlDocSPtr one = parse("<a>" + many + "</a>");
    XmlDocSPtr two = parse("<a>" + many + "</a>");
    XmlDocSPtr made = xml::XmlDocFactory::create(XmlDoc::standaloneYes);
    ASSERT_NE(nullptr, one->dict);
    EXPECT_NE(one->dict, two->dict);
    EXPECT_NE(one->dict, made->dict);
    EXPECT_EQ(nullptr, parse("<a><b/></a>")->dict);

    std::string body;
    for (int i = 0; i < 300; ++i)
        body += "<w:p w:rsid=\"" + std::to_string(i) + "\"><w:r><w:t>x</w:t></w:r></w:p>";
    const std::string text = "<w:body xmlns:w=\"urn:w\">" + body + "</w:body>";
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 40; ++i) {
                XmlDocSPtr doc;
                if (qv::isError(XmlDoc::parse("p.xml", text, manager, doc))) {
                    failed = true;
                    return;
                }
                XmlDocSPtr copy = xml::XmlDocFactory::create(XmlDoc::standaloneYes, manager);
                unsigned long long checksum = 0;
                if (qv::isError(XmlDoc::cloneAsRootElement(xmlDocGetRootElement(doc.get()), copy)) ||
                    qv::isError(xml::XmlNode::getChecksum(xmlDocGetRootElement(copy.get()), checksum)))
                    failed = true;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(failed);
    ASSERT_EQ(qv::ok, manager->free(0));
}

} // namespace xml_doc_test
