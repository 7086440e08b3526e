#include "docx-plain/convertor.h"
#include "docx-plain/tests/package_fixture.h"

#include "core/error/qverror.h"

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
namespace {

using namespace test;

[[maybe_unused]] ::testing::Environment* const gSax = ::testing::AddGlobalTestEnvironment(new SaxEnvironment);

// A listening socket on the loopback interface that counts connections and
// closes each at once, so a parser that tries one fails fast instead of waiting.
class Listener {
public:
    Listener() {
        mFd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t size = sizeof(address);
        if (mFd < 0 || ::bind(mFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(mFd, 8) != 0 || ::getsockname(mFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            ADD_FAILURE() << "no loopback listener";
            return;
        }
        mPort = ntohs(address.sin_port);
        mThread = std::thread([this] {
            while (!mStop) {
                pollfd one{mFd, POLLIN, 0};
                if (::poll(&one, 1, 20) > 0) {
                    const int connection = ::accept(mFd, nullptr, nullptr);
                    if (connection >= 0) {
                        ++mConnections;
                        ::close(connection);
                    }
                }
            }
        });
    }
    ~Listener() {
        mStop = true;
        if (mThread.joinable())
            mThread.join();
        if (mFd >= 0)
            ::close(mFd);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(mPort) + path; }
    int connections() const { return mConnections; }

private:
    int mFd = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnections{0};
    std::thread mThread;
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
        mDir = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("dovetel-xxe-%%%%-%%%%");
        boost::filesystem::create_directories(mDir);
        mSecret = mDir / "secret.txt";
        std::ofstream(mSecret.string()) << "TOPSECRET";
    }
    void TearDown() override { boost::filesystem::remove_all(mDir); }

    boost::filesystem::path mDir;
    boost::filesystem::path mSecret;
};

// External entities and subsets are never read, wherever they point; the
// document renders without them.
TEST_F(XmlSafetyTest, ExternalEntitiesAndSubsetsAreNeverRead) {
    Listener listener;
    const std::string file = "file://" + mSecret.string();
    struct Row {
        const char* name;
        std::string doctype;
        std::string body;
    };
    const Row rows[] = {
        {"general entity at a file", "<!DOCTYPE w:document [<!ENTITY xxe SYSTEM \"" + file + "\">]>",
         "<w:p><w:r><w:t>a&xxe;b</w:t></w:r></w:p>"},
        {"general entity at a URL", "<!DOCTYPE w:document [<!ENTITY xxe SYSTEM \"" + listener.url("/e") + "\">]>",
         "<w:p><w:r><w:t>a&xxe;b</w:t></w:r></w:p>"},
        {"public entity at a URL",
         "<!DOCTYPE w:document [<!ENTITY xxe PUBLIC \"-//X//Y\" \"" + listener.url("/p") + "\">]>",
         "<w:p><w:r><w:t>a&xxe;b</w:t></w:r></w:p>"},
        {"external subset at a URL", "<!DOCTYPE w:document SYSTEM \"" + listener.url("/d.dtd") + "\">",
         "<w:p><w:r><w:t>ab</w:t></w:r></w:p>"},
        {"external subset at a file", "<!DOCTYPE w:document SYSTEM \"" + file + "\">",
         "<w:p><w:r><w:t>ab</w:t></w:r></w:p>"},
        {"parameter entity at a URL",
         "<!DOCTYPE w:document [<!ENTITY % pe SYSTEM \"" + listener.url("/pe") + "\"> %pe;]>",
         "<w:p><w:r><w:t>ab</w:t></w:r></w:p>"},
        {"parameter entity at a file", "<!DOCTYPE w:document [<!ENTITY % pe SYSTEM \"" + file + "\"> %pe;]>",
         "<w:p><w:r><w:t>ab</w:t></w:r></w:p>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Convertor convertor;
        std::string text;
        EXPECT_EQ(qv::ok, convertor.convertDocumentXml(withDoctype(row.doctype, row.body), RelationMap(), text));
        qv::ignoreError();
        EXPECT_EQ("ab" + P + "\n", text);
        EXPECT_EQ(std::string::npos, text.find("TOPSECRET"));
        EXPECT_EQ(0, listener.connections());
    }
}

// Internal entities expand, up to a bound that stops exponential expansion.
TEST_F(XmlSafetyTest, EntityExpansionIsBounded) {
    Convertor convertor;
    std::string text;
    ASSERT_EQ(qv::ok, convertor.convertDocumentXml(
                          withDoctype("<!DOCTYPE w:document [<!ENTITY co \"Company\">]>", paragraph("&co; &amp; &co;")),
                          RelationMap(), text));
    EXPECT_EQ("Company & Company" + P + "\n", text);

    std::string laughs = "<!DOCTYPE w:document [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>";
    text.clear();
    EXPECT_EQ(qv::unexpected, convertor.convertDocumentXml(withDoctype(laughs, paragraph("&l9;")), RelationMap(), text));
    qv::ignoreError();
    EXPECT_LT(text.size(), 100000u);

    // The predefined entities are not bounded: a long part full of them renders whole.
    std::string many;
    for (int i = 0; i < 50000; ++i)
        many += "&amp;&lt;";
    text.clear();
    ASSERT_EQ(qv::ok, convertor.convertDocumentXml(document(paragraph(many)), RelationMap(), text));
    EXPECT_EQ(100000u + P.size() + 1, text.size());
}

} // namespace
} // namespace docx
