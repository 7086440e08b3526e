#ifndef DOVETEL_OPEN_XML_DOCUMENT_OOXML_MERGE_PROJECT_H
#define DOVETEL_OPEN_XML_DOCUMENT_OOXML_MERGE_PROJECT_H

// The merge project of package inputs: before the engine runs, one time
// policy is put in place for the merge subject and the three package
// documents, so that the kinds the documents register with it keep the
// version of the newest input; the conflicts it decides for kinds
// registered as counted are counted like any other.

#include "orvek/merge_project.h"

namespace ooxml {

class OoxmlMergeProject : public orvek::MergeProject {
public:
    // qv::null, before anything is subscribed, when a document is not set or
    // is not a package document.
    [[nodiscard]] qv::ECode execute(orvek::OutputDocumentSPtr& output) override;
};

typedef boost::shared_ptr<OoxmlMergeProject> OoxmlMergeProjectSPtr;

} // namespace ooxml

#endif
