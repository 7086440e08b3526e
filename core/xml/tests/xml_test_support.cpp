/*
 * Gives the XML tests a one-time start of the parser and the log, plus short helpers to parse,
 * serialize and read errors. The global environment calls startUp before the tests and removes the
 * log files after them; fixtures may call startUp again without effect.
 */
#include "core/xml/tests/xml_test_support.h"

#include "core/logger/file_logger.h"
#include "core/xml/libxml2_parser_init.h"

#include <boost/filesystem.hpp>
#include <boost/log/core/core.hpp>
#include <libxml/tree.h>

#include <mutex>

namespace xmltest {

namespace {

class Environment : public ::testing::Environment {
public:
    void SetUp() override { startUp(); }
    // The sinks must go before the directory, since they may still hold a log file open in it.
    void TearDown() override {
        boost::log::core::get()->flush();
        boost::log::core::get()->remove_all_sinks();
        boost::system::error_code ignored;
        boost::filesystem::remove_all(logDirectory(), ignored);
    }
    static boost::filesystem::path logDirectory() {
        // Static, because each unique_path call gives a new random name, and teardown has to
        // delete the directory that startUp used.
        static const boost::filesystem::path dir =
            boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("dovetel-xml-test-%%%%-%%%%");
        return dir;
    }
};

// GoogleTest takes ownership of the environment, so it is not deleted here.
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

} // namespace xmltest
