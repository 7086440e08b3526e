/*
 * Merges two legs' metadata by way of groups and supplies the text of tracked-change marks.
 * mergeTwins rebuilds the object from the merged group through convertFromGroup, so a group that
 * cannot be read fails the merge. obtain gets a source's metadata from a provider.
 */
#include "docx/object/docx_metadata.h"

#include "core/error/qverror.h"
#include "orvek/object/group.h"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace docx {

qv::ECode DocxMetadata::convertToGroup(orvek::GroupSPtr& out) {
    out = metadataGroup();
    return qv::ok;
}

qv::ECode DocxMetadata::convertFromGroup(const orvek::GroupSPtr& group, DocxMetadataSPtr& out) {
    if (!group)
        return QV_FAIL(qv::null, nullptr);
    DocxMetadataPartial::Builder builder;
    if (!readMetadataGroup(group, builder))
        return QV_FAIL(qv::unrecognized, nullptr);
    // Assigned only after a successful read, so a failure leaves the caller's pointer unchanged.
    out = builder.finalize();
    return qv::ok;
}

qv::ECode DocxMetadata::mergeTwins(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& other,
                                   orvek::ObjectSPtr& out) {
    orvek::GroupSPtr merged;
    QV_TRY(mergeTwinGroups(subject, other, merged));
    DocxMetadataSPtr result;
    QV_TRY(convertFromGroup(merged, result));
    out = result;
    return qv::ok;
}

qv::ECode DocxMetadata::authorString(std::string& out) const {
    out = author();
    if (!documentRevision().empty())
        out += " " + documentRevision();
    return qv::ok;
}

std::string DocxMetadata::markDate(const boost::posix_time::ptime& time) {
    // Infinities and not-a-date-time would otherwise come out as words instead of a date.
    if (time.is_special())
        return std::string();
    return boost::posix_time::to_iso_extended_string(time);
}

qv::ECode DocxMetadata::obtain(const boost::shared_ptr<ProviderNotifier>& provider, const orvek::EMergeSource& source,
                               DocxMetadataSPtr& out) {
    out.reset();
    ooxml::OoxmlMetadataSPtr answer;
    QV_TRY(obtainMetadata(provider, source, answer));
    if (!answer)
        return qv::ok;
    // An answer of another metadata type casts to null and is an error, unlike no answer at all.
    out = boost::dynamic_pointer_cast<DocxMetadata>(answer);
    if (!out)
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

} // namespace docx
