/*
 * Turns presentation metadata into a group and back, and merges two legs through that group form.
 * mergeTwins lets the base class merge the groups and then rebuilds a typed object with
 * convertFromGroup, so a change to the form must suit both. obtain narrows a provider's answer to
 * this type.
 */
#include "pptx/object/pptx_metadata.h"

#include "core/error/qverror.h"
#include "orvek/object/group.h"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace pptx {

qv::ECode PptxMetadata::convertToGroup(orvek::GroupSPtr& out) {
    out = metadataGroup();
    return qv::ok;
}

qv::ECode PptxMetadata::convertFromGroup(const orvek::GroupSPtr& group, PptxMetadataSPtr& out) {
    PptxMetadataPartial::Builder builder;
    if (!readMetadataGroup(group, builder))
        return QV_FAIL(qv::unexpected, nullptr);
    out = builder.finalize();
    return qv::ok;
}

qv::ECode PptxMetadata::mergeTwins(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& other,
                                   orvek::ObjectSPtr& out) {
    orvek::GroupSPtr merged;
    QV_TRY(mergeTwinGroups(subject, other, merged));
    PptxMetadataSPtr result;
    // Read into a typed local because out is the general object pointer; out keeps its old value
    // if either step fails.
    QV_TRY(convertFromGroup(merged, result));
    out = result;
    return qv::ok;
}

qv::ECode PptxMetadata::authorString(std::string& out) const {
    out = documentRevision() + " (modified by " + author() + " on " +
          boost::posix_time::to_simple_string(modifiedDate()) + ")";
    return qv::ok;
}

qv::ECode PptxMetadata::obtain(const boost::shared_ptr<ProviderNotifier>& provider, const orvek::EMergeSource& source,
                               PptxMetadataSPtr& out) {
    // Cleared first, so that a failed lookup or no answer cannot leave the caller's old metadata
    // in place.
    out.reset();
    ooxml::OoxmlMetadataSPtr answer;
    QV_TRY(obtainMetadata(provider, source, answer));
    if (!answer)
        return qv::ok;
    out = boost::dynamic_pointer_cast<PptxMetadata>(answer);
    if (!out)
        return QV_FAIL(qv::null, "the provided metadata is no presentation metadata");
    return qv::ok;
}

} // namespace pptx
