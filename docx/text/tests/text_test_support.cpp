/*
 * Small builders for the text tests, kept apart from the cases that use them. Markup is compared
 * as strings, so markupOf() first cuts out the prefix declarations; the tracked-changes option is
 * passed as a command-line argument to a newly made context.
 */
#include "docx/text/tests/text_test_support.h"

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>
#include <boost/regex.hpp>

namespace texttest {

const orvek::DescriptorSPtr theRunDescriptor = orvek::DescriptorFactory::create("test run style");
const orvek::DescriptorSPtr theLinkDescriptor = orvek::DescriptorFactory::create("test hyperlink style");

xml::XmlElementSPtr element(const docxtest::Body& body, xmlNode* node) {
    return xml::XmlElementFactory::create(node, body.doc, xml::XmlObject::borrowed);
}

std::string markupOf(xmlNode* node) {
    if (!node)
        return std::string();
    // The space in front goes with the match, so w:r xmlns:w="u" w:x="1" leaves w:r w:x="1". A
    // default xmlns="u" has no colon and stays.
    static const boost::regex declaration(" xmlns:\\w+=\"[^\"]*\"");
    return boost::regex_replace(xmltest::markup(node), declaration, "");
}

std::string markupOf(const xml::XmlElementSPtr& element) { return markupOf(element ? element->node() : nullptr); }

docx::DocxMetadataSPtr metadata(const std::string& author, const boost::posix_time::ptime& when,
                                const std::string& revision) {
    docx::DocxMetadataPartial::Builder builder;
    builder.set_author(author).set_modifiedDate(when);
    // An empty revision leaves the field unset instead of set to "".
    if (!revision.empty())
        builder.set_documentRevision(revision);
    return builder.finalize();
}

StylePart::StylePart(const orvek::DocumentSPtr& document, const std::string& path)
    : ooxml::PartBase(document), path_(ooxml::PartPathFactory::create(path)),
      contentType_(ooxml::ContentTypeFactory::create(
          "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml")) {
    setRootElement(xml::NamespaceName("w"), xml::NamespaceHref(), xml::ElementName("document"));
}

qv::ECode Provider::obtainMetadata(const orvek::EMergeSource& source, orvek::ObjectSPtr& out) {
    // Cleared first, so source all gives null with ok even if the caller's pointer was filled.
    out.reset();
    if (source != orvek::EMergeSource::all())
        out = metadata("Ann", boost::posix_time::time_from_string("2012-03-04 05:06:07"), "");
    return qv::ok;
}

void TrackChangesTest::setTrackChanges(bool on) {
    // The context is replaced, not changed: ask for options() again after the call.
    context_ = docxtest::docxContext({"--docx.merge.trackChanges", on ? "1" : "0"});
}

} // namespace texttest
