#include "core/xml/tests/xml_test_support.h"

#include "core/logger/file_logger.h"
#include "core/xml/libxml2_parser_init.h"

#include <boost/filesystem.hpp>
#include <boost/log/core/core.hpp>
#include <libxml/tree.h>

#include <iostream>
#include <mutex>

namespace xmltest {

namespace {

class Environment : public ::testing::Environment {
public:
    void SetUp() override { startUp(); }
    void TearDown() override {
        boost::log::core::get()->flush();
        boost::log::core::get()->remove_all_sinks();
        boost::system::error_code ignored;
        boost::filesystem::remove_all(logDirectory(), ignored);
    }
    static boost::filesystem::path logDirectory() {
        static const boost::filesystem::path dir =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("dovetel-xml-test-%%%%-%%%%");
        return dir;
    }
};

[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

} // namespace

void startUp() {
    static std::once_flag once;
    std::call_once(once, [] {
        ASSERT_EQ(qv::ok, LibXML2ParserInit::initialize());
        lgr::FileLogger::init(true, (Environment::logDirectory() / "dovetel_%02N.log").string(), 0);
        // Warnings and up: what the XML layer writes.
        lgr::FileLogger::setSeverityFilter(lgr::Warning);
    });
}

xml::XmlDocSPtr parse(const std::string& text) {
    xml::XmlDocSPtr doc;
    const qv::ECode code = xml::XmlDoc::parse("test.xml", text, doc);
    EXPECT_EQ(qv::ok, code) << text;
    if (qv::isError(code))
        qv::resetError();
    return doc;
}

xmlNode* root(const xml::XmlDocSPtr& doc) { return doc ? xmlDocGetRootElement(doc.get()) : nullptr; }

std::string markup(xmlNode* node) {
    std::string out;
    EXPECT_EQ(qv::ok, xml::XmlNode::dump(node, xml::XmlNode::compact, 0, out));
    return out;
}

std::string errorMessages() {
    const qv::ErrorSPtr report = qv::getError();
    return report ? report->messageStack() : std::string();
}

LogCapture::LogCapture() : saved(std::clog.rdbuf(stream.rdbuf())) {}

LogCapture::~LogCapture() { std::clog.rdbuf(saved); }

std::vector<std::string> LogCapture::warnings() {
    boost::log::core::get()->flush();
    // The console form of a record is "|Severity|: text" and a line feed.
    const std::string marker = "|Warning|: ";
    const std::string text = stream.str();
    std::vector<std::string> found;
    std::size_t at = text.find(marker);
    while (at != std::string::npos) {
        const std::size_t start = at + marker.size();
        std::size_t next = text.find("\n|", start);
        const std::size_t end = next == std::string::npos ? text.size() : next;
        std::string record = text.substr(start, end - start);
        // The sink adds one line feed after each record.
        if (!record.empty() && record.back() == '\n')
            record.pop_back();
        found.push_back(record);
        at = next == std::string::npos ? next : text.find(marker, next + 1);
    }
    return found;
}

} // namespace xmltest
