#ifndef DOVETEL_PPTX_DIRECTORY_TESTS_PRESENTATION_DOCUMENT_H
#define DOVETEL_PPTX_DIRECTORY_TESTS_PRESENTATION_DOCUMENT_H

// A presentation package read into the common and presentation folders, as
// the presentation document does it, for the directories' tests: the slide
// list and main theme from the presentation part, the master-to-layout
// links not followed, and before writing the layouts grouped by master.

#include "open_xml/document/ooxml_document.h"
#include "pptx/configuration/pptx_document_context.h"
#include "pptx/directory/slide_directory.h"
#include "pptx/directory/slide_layout_directory.h"
#include "pptx/directory/slide_master_directory.h"

namespace pptxtest {

class PresentationDocument : public ooxml::OoxmlDocument {
public:
    struct desc {
        static const orvek::DescriptorSPtr group; // "test presentation"
    };

    explicit PresentationDocument(const std::string& path);

    qv::ECode explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    // The package group: layouts grouped by master (ids above the master
    // list's), then written.
    qv::ECode packObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;

    const pptx::PptxDocumentContextSPtr& context() const { return context_; }
    const pptx::SlideDirectorySPtr& slides() const { return slides_; }
    const pptx::SlideLayoutDirectorySPtr& layouts() const { return layouts_; }
    // The collection of the directory in the last explained group.
    orvek::ObjectSPtr collectionOf(const orvek::DescriptorSPtr& descriptor) const;

protected:
    ooxml::OoxmlDocumentContextSPtr packageContext() const override { return context_; }
    qv::ECode checkMyFileType(std::vector<zip::ZipArchiveReader::Files>& files) override;
    bool partIsCanonical(const ooxml::PartPathSPtr&, const ooxml::ContentTypeSPtr&) override { return true; }
    qv::ECode registerAgencies(const ooxml::ContentTypeSPtr&, ooxml::PartPartial::Builder&) override { return qv::ok; }
    qv::ECode processPartsDuringDocExplain(const PartsByName& parts,
                                           const orvek::DependencyManagerSPtr& dependencies) override;
    bool shouldIgnoreRelationship(const ooxml::PartSPtr& part, const ooxml::RelationshipSPtr& relationship) override;

private:
    pptx::PptxDocumentContextSPtr context_;
    pptx::SlideDirectorySPtr slides_;
    pptx::SlideMasterDirectorySPtr masters_;
    pptx::SlideLayoutDirectorySPtr layouts_;
    orvek::ObjectSPtr explained_;
};

typedef boost::shared_ptr<PresentationDocument> PresentationDocumentSPtr;

} // namespace pptxtest

#endif
