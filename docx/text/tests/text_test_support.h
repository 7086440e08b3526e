#ifndef DOVETEL_DOCX_TEXT_TESTS_TEXT_TEST_SUPPORT_H
#define DOVETEL_DOCX_TEXT_TESTS_TEXT_TEST_SUPPORT_H

// Shared by the text style tests: descriptors, element wrappers, markup
// without namespace declarations, metadata and the tracked-changes option.

#include "core/xml/xml_element.h"
#include "docx/configuration/docx_document_context.h"
#include "docx/object/docx_metadata.h"
#include "docx/part/tests/docx_part_test_support.h"
#include "open_xml/part/part_base.h"
#include "orvek/descriptor/descriptor.h"
#include "orvek/document/i_metadata_provider.h"

#include <boost/date_time/posix_time/ptime.hpp>
#include <gtest/gtest.h>

#include <string>

namespace texttest {

extern const orvek::DescriptorSPtr theRunDescriptor;
extern const orvek::DescriptorSPtr theLinkDescriptor;

// The node wrapped as borrowed from the body's document.
xml::XmlElementSPtr element(const docxtest::Body& body, xmlNode* node);
// Compact markup without namespace declarations; "" for none.
std::string markupOf(const xml::XmlElementSPtr& element);
std::string markupOf(xmlNode* node);

docx::DocxMetadataSPtr metadata(const std::string& author, const boost::posix_time::ptime& when,
                                const std::string& revision);

// A main document part handler of the document, at the path.
class StylePart : public ooxml::PartBase {
public:
    StylePart(const orvek::DocumentSPtr& document, const std::string& path);
    ooxml::PartPathSPtr path() const override { return path_; }
    ooxml::ContentTypeSPtr contentType() const override { return contentType_; }

private:
    ooxml::PartPathSPtr path_;
    ooxml::ContentTypeSPtr contentType_;
};

// The merge project's answer: Ann's metadata (2012-03-04T05:06:07) for
// changes of the legs, none for source all.
class Provider : public orvek::IMetadataProvider {
public:
    qv::ECode obtainMetadata(const orvek::EMergeSource& source, orvek::ObjectSPtr& out) override;
};

// A test with a document context whose docx.merge.trackChanges is set or
// not; off until the test says otherwise.
class TrackChangesTest : public ::testing::Test {
protected:
    // A fresh context with the option set or not.
    void setTrackChanges(bool on);
    const docx::DocxDocumentContextSPtr& context() const { return context_; }
    const docx::MergeOptions& options() const { return context_->options(); }

private:
    docx::DocxDocumentContextSPtr context_ = docxtest::docxContext({});
};

} // namespace texttest

#endif
