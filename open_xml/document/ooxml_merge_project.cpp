/*
 * Checks that all three inputs are package documents, ties them and the merge subject to one
 * shared time policy, and then leaves the merge itself to the base class.
 */
#include "open_xml/document/ooxml_merge_project.h"

#include "core/error/qverror.h"
#include "open_xml/document/ooxml_document.h"
#include "orvek/agency/time_merge_agency.h"
#include "orvek/algorithm/merge_objects_subject.h"

#include <boost/make_shared.hpp>

namespace ooxml {

qv::ECode OoxmlMergeProject::execute(orvek::OutputDocumentSPtr& output) {
    OoxmlDocumentSPtr documents[3];
    const orvek::DocumentSPtr given[3] = {baseDocument_, leg1Document_, leg2Document_};
    for (int i = 0; i < 3; ++i) {
        // An input that is not set fails here too, since casting a null pointer gives null. All
        // three are tested before the agency exists.
        documents[i] = boost::dynamic_pointer_cast<OoxmlDocument>(given[i]);
        if (!documents[i])
            return QV_FAIL(qv::null, nullptr);
    }

    // In place before the documents hold it, so before any policy question.
    const orvek::TimeMergeAgencySPtr agency = boost::make_shared<orvek::TimeMergeAgency>();
    agency->reportConflictsTo(subject());
    QV_TRY(subject()->subscribeMergePolicy(agency));
    for (const OoxmlDocumentSPtr& document : documents)
        QV_TRY(document->setTimeAgency(agency));
    QV_TRY(orvek::MergeProject::execute(output));
    return qv::ok;
}

} // namespace ooxml
