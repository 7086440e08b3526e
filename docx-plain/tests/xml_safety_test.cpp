#include "docx-plain/convertor.h"
#include "docx-plain/tests/package_fixture.h"

#include "core/error/qverror.h"
#include "core/xml/xml_doc.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <thread>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace docx {
namespace xml_safety_test {

using namespace test;

[[maybe_unused]] ::testing::Environment* const gSafetySax = ::testing::AddGlobalTestEnvironment(new SaxEnvironment);

// A listening socket on the loopback interface that counts connections and
// closes each at once, so a parser that tries one fails fast instead of waiting.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof(address);
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(fd_, 8) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ADD_FAILURE() << "no loopback listener";
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd one{fd_, POLLIN, 0};
                if (::poll(&one, 1, 20) > 0) {
                    const int connection = ::accept(fd_, nullptr, nullptr);
                    if (connection >= 0) {
                        ++connections_;
                        ::close(connection);
                    }
                }
            }
        });
    }
    ~Listener() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int connections() const { return connections_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};

// The main document with a document type declaration in front.
std::string withDoctype(const std::string& doctype, const std::string& body) {
    std::string xml = document(body);
    const std::string::size_type root = xml.find("<w:document");
    return xml.substr(0, root) + doctype + xml.substr(root);
}

class XmlSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("dovetel-xxe-%%%%-%%%%");
        boost::filesystem::create_directories(dir_);
        secret_ = dir_ / "secret.txt";
        std::ofstream(secret_.string()) << "TOPSECRET";
    }
    void TearDown() override { boost::filesystem::remove_all(dir_); }

    boost::filesystem::path dir_;
    boost::filesystem::path secret_;
};

// A part with a document type declaration is refused before anything in
// it is read or expanded, wherever its entities and subsets point.
TEST_F(XmlSafetyTest, DocumentTypeDeclarationsAreRefused) {
    Listener listener;
    const std::string file = "file://" + secret_.string();
    std::string laughs = "<!DOCTYPE w:document [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>";
    // Parameter entities grow inside the subset itself, before any element.
    std::string parameters = "<!DOCTYPE w:document [<!ENTITY % p0 \"<!-- x -->\">";
    for (int i = 1; i <= 9; ++i) {
        parameters += "<!ENTITY % p" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            parameters += "&#37;p" + std::to_string(i - 1) + ";";
        parameters += "\">";
    }
    parameters += "%p9;]>";
    struct Row {
        const char* name;
        std::string doctype;
        std::string body;
    };
    const Row rows[] = {
        {"internal entity", "<!DOCTYPE w:document [<!ENTITY co \"Company\">]>", paragraph("&co;")},
        {"entity expanding exponentially", laughs, paragraph("&l9;")},
        {"parameter entities expanding exponentially", parameters, paragraph("ab")},
        {"large entity used often", "<!DOCTYPE w:document [<!ENTITY big \"" + std::string(100000, 'x') + "\">]>",
         paragraph("&big;&big;&big;&big;&big;&big;&big;&big;&big;&big;")},
        {"general entity at a file", "<!DOCTYPE w:document [<!ENTITY xxe SYSTEM \"" + file + "\">]>",
         paragraph("a&xxe;b")},
        {"general entity at a URL", "<!DOCTYPE w:document [<!ENTITY xxe SYSTEM \"" + listener.url("/e") + "\">]>",
         paragraph("a&xxe;b")},
        {"public entity at a URL",
         "<!DOCTYPE w:document [<!ENTITY xxe PUBLIC \"-//X//Y\" \"" + listener.url("/p") + "\">]>",
         paragraph("a&xxe;b")},
        {"external subset at a URL", "<!DOCTYPE w:document SYSTEM \"" + listener.url("/d.dtd") + "\">",
         paragraph("ab")},
        {"external subset at a file", "<!DOCTYPE w:document SYSTEM \"" + file + "\">", paragraph("ab")},
        {"parameter entity at a URL",
         "<!DOCTYPE w:document [<!ENTITY % pe SYSTEM \"" + listener.url("/pe") + "\"> %pe;]>", paragraph("ab")},
        {"parameter entity at a file", "<!DOCTYPE w:document [<!ENTITY % pe SYSTEM \"" + file + "\"> %pe;]>",
         paragraph("ab")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Convertor convertor;
        std::string text;
        EXPECT_EQ(qv::invalidDataFormat,
                  convertor.convertDocumentXml(withDoctype(row.doctype, row.body), RelationMap(), text));
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ("A document type declaration is not allowed in a package part", report->messageStack());
        EXPECT_EQ("", text);
        EXPECT_EQ(0, listener.connections());
    }

    // A bare declaration, without any subset, declares nothing and passes.
    Convertor convertor;
    std::string text;
    EXPECT_EQ(qv::ok, convertor.convertDocumentXml(withDoctype("<!DOCTYPE w:document>", paragraph("ab")), RelationMap(),
                                                   text));
    EXPECT_EQ("ab" + P + "\n", text);

    // Relationships parts are held to the same rule.
    RelationMap relations;
    EXPECT_EQ(qv::invalidDataFormat,
              convertor.loadRelationships("<!DOCTYPE Relationships [<!ENTITY t \"header1.xml\">]>"
                                          "<Relationships><Relationship Id=\"rId1\" Type=\"x\" Target=\"&t;\"/>"
                                          "</Relationships>",
                                          relations));
    qv::ignoreError();
    EXPECT_TRUE(relations.empty());
}

// The predefined entities are no declaration and have no bound: a long part
// full of them renders whole.
TEST_F(XmlSafetyTest, PredefinedEntitiesAreNotBounded) {
    std::string many;
    for (int i = 0; i < 50000; ++i)
        many += "&amp;&lt;";
    Convertor convertor;
    std::string text;
    ASSERT_EQ(qv::ok, convertor.convertDocumentXml(document(paragraph(many)), RelationMap(), text));
    EXPECT_EQ(100000u + P.size() + 1, text.size());
}

// A body whose text element lies `depth` levels deep, the document and body
// elements counted.
std::string nestedBody(int depth) {
    std::string open, close;
    for (int level = 4; level < depth; ++level) {
        open += "<w:r>";
        close += "</w:r>";
    }
    return "<w:p>" + open + "<w:t>deep</w:t>" + close + "</w:p>";
}

// Elements nest up to 256 levels; a deeper part is refused with a message
// naming the limit, also when it is very deep.
TEST_F(XmlSafetyTest, NestingDeeperThanTheLimitIsRefused) {
    Convertor convertor;
    std::string text;
    ASSERT_EQ(qv::ok, convertor.convertDocumentXml(document(nestedBody(256)), RelationMap(), text));
    EXPECT_EQ("deep" + P + "\n", text);

    for (int depth : {257, 200000}) {
        SCOPED_TRACE(depth);
        text.clear();
        EXPECT_EQ(qv::invalidDataFormat, convertor.convertDocumentXml(document(nestedBody(depth)), RelationMap(), text));
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ("The elements of a package part nest too deeply: limit = 256", report->messageStack());
        EXPECT_EQ("", text);
    }
}

// The bytes of an ASCII text in UTF-16, little-endian, after a byte order mark.
std::string utf16(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char c : text)
        bytes += std::string{c, '\0'};
    return bytes;
}

// A part is read as the parser would read it, whatever its encoding: one in
// UTF-16 renders as in UTF-8 and is held to the same limits, one in another
// encoding is refused, and so is an element with too many attributes or a
// value too long to hold.
TEST_F(XmlSafetyTest, PartsAreHeldToTheLimitsOfTheirTextWhateverTheEncoding) {
    std::string attributes;
    for (std::size_t i = 0; i <= xml::XmlDoc::theAttributeLimit; ++i)
        attributes += " w:a" + std::to_string(i) + "=\"1\"";
    // The main document declaring the encoding.
    const auto declaring = [](const std::string& encoding, const std::string& body) {
        std::string xml = document(body);
        return xml.replace(xml.find("UTF-8"), 5, encoding);
    };
    const std::string value = "A package part is refused: an attribute value is longer than the value limit: limit = " +
                              std::to_string(xml::XmlDoc::theValueLimit);
    struct Row {
        const char* name;
        std::string xml;
        std::string refusal; // empty when the part renders
    } rows[] = {
        {"UTF-16", utf16(declaring("UTF-16", paragraph("ab"))), ""},
        {"UTF-16 with too many attributes",
         utf16(declaring("UTF-16", "<w:p" + attributes + "><w:r><w:t>ab</w:t></w:r></w:p>")),
         "A package part is refused: an element has more attributes than the attribute limit: limit = " +
             std::to_string(xml::XmlDoc::theAttributeLimit)},
        {"EBCDIC declared", declaring("IBM037", paragraph("ab")),
         "A package part is refused: the text declares an encoding other than UTF-8 and UTF-16: encoding = IBM037"},
        {"long attribute value",
         document("<w:p w:rsidR=\"" + std::string(xml::XmlDoc::theValueLimit + 1, '0') + "\">" + paragraph("ab") +
                  "</w:p>"),
         value},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Convertor convertor;
        std::string text;
        if (row.refusal.empty()) {
            EXPECT_EQ(qv::ok, convertor.convertDocumentXml(row.xml, RelationMap(), text));
            EXPECT_EQ("ab" + P + "\n", text);
            continue;
        }
        EXPECT_EQ(qv::invalidDataFormat, convertor.convertDocumentXml(row.xml, RelationMap(), text));
        const qv::ErrorSPtr report = qv::handleError();
        ASSERT_TRUE(report);
        EXPECT_EQ(row.refusal, report->messageStack());
        EXPECT_EQ("", text);
    }
}

} // namespace
} // namespace docx
