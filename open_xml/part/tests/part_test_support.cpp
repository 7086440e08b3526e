/*
 * Supplies the part tests with a bare document, a minimal handler and helpers that turn text into
 * XML documents and back. Linking it in also registers a listener that drains the engine's memory
 * manager after each test. parse and text report trouble through non-fatal expectations, so the
 * calling test carries on after a failure.
 */
#include "open_xml/part/tests/part_test_support.h"

#include "core/error/qverror.h"
#include "core/xml/string_output_buffer.h"
#include "orvek/system/global_memory_manager.h"

#include <boost/make_shared.hpp>


namespace ooxmltest {

namespace {

// Documents are released on the engine's memory manager, which leaves a
// short queue to the end of the process: run it, and the batches still
// running, after every test.
class ReleaseQueued : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (orvek::gMemoryManager)
            orvek::gMemoryManager->drain();
    }
};

// The comma expression appends the listener during static initialisation and yields true for the
// constant. GoogleTest's listener list takes ownership of the object, so it is not deleted here.
[[maybe_unused]] const bool gReleaseQueued =
    (::testing::UnitTest::GetInstance()->listeners().Append(new ReleaseQueued), true);

} // namespace

qv::ECode TestDocument::getObject(orvek::ObjectSPtr&) { return QV_FAIL(qv::notImplemented, nullptr); }

qv::ECode TestDocument::getMetadata(orvek::ObjectSPtr&) { return QV_FAIL(qv::unexpected, nullptr); }

qv::ECode TestDocument::createOutputDocument(const orvek::ObjectSPtr&, orvek::OutputDocumentSPtr&) {
    return QV_FAIL(qv::notImplemented, nullptr);
}

orvek::DocumentSPtr makeDocument() { return boost::make_shared<TestDocument>(); }

TestPart::TestPart(const std::string& path, const std::string& contentType, const xml::NamespaceName& prefix,
                   const xml::NamespaceHref& href, const xml::ElementName& root)
    : ooxml::PartBase(makeDocument()), path_(ooxml::PartPathFactory::create(path)),
      contentType_(ooxml::ContentTypeFactory::create(contentType)) {
    setRootElement(prefix, href, root);
}

xml::XmlDocSPtr parse(const std::string& text) {
    xml::XmlDocSPtr doc;
    const qv::ECode code = xml::XmlDoc::parse("test.xml", text, doc);
    EXPECT_EQ(qv::ok, code) << text;
    // The failure has already been recorded by the expectation, so the error is cleared to keep it
    // out of later reports.
    if (qv::isError(code))
        qv::resetError();
    return doc;
}

std::string text(const xml::XmlDocSPtr& doc) {
    std::string out;
    EXPECT_EQ(qv::ok, xml::StringOutputBuffer::convert(doc, out));
    return out;
}

// With no report pending the result is an empty string.
std::string takeMessages() {
    const qv::ErrorSPtr report = qv::handleError();
    return report ? report->messageStack() : std::string();
}

} // namespace ooxmltest
