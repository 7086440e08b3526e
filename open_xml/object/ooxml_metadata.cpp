/*
 * Converts package metadata to a merge group and back, merges two such groups, and fetches the
 * metadata of a merge source from a provider. The writing and reading functions share a fixed
 * order of values: date, author, revision label. Merging goes through the virtual
 * convertToGroup(), so the derived format decides which group takes part.
 */
#include "open_xml/object/ooxml_metadata.h"

#include "core/error/qverror.h"
#include "core/notifier/light_weak_notifier.h"
#include "orvek/document/i_metadata_provider.h"
#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/smarts/smart_date.h"
#include "orvek/object/smarts/smart_plain_text.h"

namespace ooxml {

namespace {

// Author and revision label both pass through here and so get the same rule, description.
orvek::ObjectSPtr smartText(const std::string& text) {
    return orvek::SmartPlainTextPartial::Builder()
        .set_type(orvek::SmartPlainTextPartial::EType::description())
        .set_text(text)
        .finalize();
}

} // namespace

orvek::GroupSPtr OoxmlMetadata::metadataGroup() const {
    orvek::Group::Builder builder;
    std::vector<orvek::ObjectSPtr>& values = *builder.mutable_values();
    // The position is the only thing that tells the values apart, as the two texts have the same
    // type. A change of order must be made in readMetadataGroup() too.
    values.push_back(orvek::SmartDatePartial::Builder()
                         .set_type(orvek::SmartDatePartial::EType::last())
                         .set_value(modifiedDate())
                         .finalize());
    values.push_back(smartText(author()));
    values.push_back(smartText(documentRevision()));
    return builder.finalize();
}

bool OoxmlMetadata::readMetadataGroup(const orvek::GroupSPtr& group, OoxmlMetadataPartial::Builder& builder) {
    if (!group)
        return false;
    const std::vector<orvek::ObjectSPtr>& values = group->values();
    // The size is tested first, so short-circuiting keeps the index accesses in range. All checks
    // come before the first setter, which leaves the builder untouched when the result is false.
    if (values.size() != 3 || !orvek::ObjectFactory::isA(values[0], orvek::SmartDatePartial::staticInprocId()) ||
        !orvek::ObjectFactory::isA(values[1], orvek::SmartPlainTextPartial::staticInprocId()) ||
        !orvek::ObjectFactory::isA(values[2], orvek::SmartPlainTextPartial::staticInprocId()))
        return false;
    builder.set_modifiedDate(orvek::SmartDatePartial::downcast(values[0])->value());
    builder.set_author(orvek::SmartPlainTextPartial::downcast(values[1])->text());
    builder.set_documentRevision(orvek::SmartPlainTextPartial::downcast(values[2])->text());
    return true;
}

qv::ECode OoxmlMetadata::mergeTwinGroups(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& other,
                                         orvek::GroupSPtr& merged) {
    // The type is checked before the downcast below relies on it.
    if (!orvek::ObjectFactory::isA(other, OoxmlMetadataPartial::staticInprocId()))
        return QV_FAIL(qv::null, "the other metadata is no package metadata");
    orvek::GroupSPtr mine, theirs;
    QV_TRY(convertToGroup(mine));
    QV_TRY(OoxmlMetadataPartial::downcast(other)->convertToGroup(theirs));
    orvek::ObjectSPtr result;
    QV_TRY(mine->mergeTwins(subject, theirs, result));
    // Assigned only after both conversions and the merge succeed; on failure the caller's group
    // stays as it was.
    merged = orvek::GroupPartial::downcast(result);
    return qv::ok;
}

qv::ECode OoxmlMetadata::obtainMetadata(const boost::shared_ptr<ProviderNotifier>& provider,
                                        const orvek::EMergeSource& source, OoxmlMetadataSPtr& out) {
    // Cleared first, so neither an error nor a missing answer leaves an earlier value with the
    // caller.
    out.reset();
    if (!provider)
        return qv::ok;
    // The listener answers into a local, so that out receives only an object whose type has been
    // checked.
    orvek::ObjectSPtr answer;
    QV_TRY(provider->findFirstInterested(
        0, [&source, &answer](orvek::IMetadataProvider* listener) { return listener->obtainMetadata(source, answer); },
        qv::ok));
    if (!answer)
        return qv::ok;
    if (!orvek::ObjectFactory::isA(answer, OoxmlMetadataPartial::staticInprocId()))
        return QV_FAIL(qv::null, "the provided metadata is no package metadata");
    out = OoxmlMetadataPartial::downcast(answer);
    return qv::ok;
}

} // namespace ooxml
