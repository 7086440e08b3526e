#ifndef DOVETEL_OPEN_XML_PART_TESTS_PART_MERGE_SUPPORT_H
#define DOVETEL_OPEN_XML_PART_TESTS_PART_MERGE_SUPPORT_H

// Three versions of one package part merged through a merge project, the
// way a package document hands a conflicting part to its handler: each
// input gives the part whole (never settled by equality), the part's handler
// is made when the part is first explained, and the base's handler packs.

#include "open_xml/part/part_base.h"
#include "orvek/agency/time_merge_agency.h"
#include "orvek/document/document.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace ooxmltest {

typedef std::function<ooxml::PartBaseSPtr(const orvek::DocumentSPtr&)> MakeHandler;
typedef std::function<qv::ECode(ooxml::PartBase&, const orvek::ObjectSPtr&, orvek::ObjectSPtr&)> ExplainPart;

class PartDocument : public orvek::Document {
public:
    PartDocument(std::string path, std::string contentType, std::string text, MakeHandler make,
                 ExplainPart explain);

    qv::ECode getObject(orvek::ObjectSPtr& result) override;
    qv::ECode getMetadata(orvek::ObjectSPtr& result) override;
    qv::ECode explainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    qv::ECode createOutputDocument(const orvek::ObjectSPtr& merged, orvek::OutputDocumentSPtr& result) override;

    // The merged whole part, once the merge made its output.
    orvek::ObjectSPtr merged;

private:
    std::string path_, contentType_, text_;
    MakeHandler make_;
    ExplainPart explain_;
    std::mutex mutex_;
    ooxml::PartBaseSPtr handler_;
};

struct PartMerge {
    qv::ECode code = qv::ok;
    std::string text;   // the merged part's bytes
    std::string report; // messages of a failure
    std::uint64_t conflicts = 0;
};

// Merges base, leg 1 and leg 2 of the part; the agency, when given, is the
// merge policy.
PartMerge mergePart(const std::string& path, const std::string& contentType, const std::string (&texts)[3],
                    const MakeHandler& make, const ExplainPart& explain,
                    const orvek::TimeMergeAgencySPtr& agency = orvek::TimeMergeAgencySPtr());

} // namespace ooxmltest

#endif
