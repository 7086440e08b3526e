#include "docx/object/docx_metadata.h"

#include "core/error/qverror.h"
#include "core/notifier/light_weak_notifier.h"
#include "orvek/document/i_metadata_provider.h"
#include "orvek/object/group.h"
#include "orvek/object/object_factory.h"
#include "orvek/object/smarts/smart_date.h"
#include "orvek/object/smarts/smart_plain_text.h"

#include <boost/date_time/posix_time/posix_time.hpp>

namespace docx {

namespace {

orvek::ObjectSPtr smartText(const std::string& text) {
    return orvek::SmartPlainTextPartial::Builder()
        .set_type(orvek::SmartPlainTextPartial::EType::description())
        .set_text(text)
        .finalize();
}

} // namespace

qv::ECode DocxMetadata::convertToGroup(orvek::GroupSPtr& out) {
    orvek::Group::Builder builder;
    std::vector<orvek::ObjectSPtr>& values = *builder.mutable_values();
    values.push_back(orvek::SmartDatePartial::Builder()
                         .set_type(orvek::SmartDatePartial::EType::last())
                         .set_value(modifiedDate())
                         .finalize());
    values.push_back(smartText(author()));
    values.push_back(smartText(documentRevision()));
    out = builder.finalize();
    return qv::ok;
}

qv::ECode DocxMetadata::convertFromGroup(const orvek::GroupSPtr& group, DocxMetadataSPtr& out) {
    if (!group)
        return QV_FAIL(qv::null, nullptr);
    const std::vector<orvek::ObjectSPtr>& values = group->values();
    if (values.size() != 3 || !orvek::ObjectFactory::isA(values[0], orvek::SmartDatePartial::staticInprocId()) ||
        !orvek::ObjectFactory::isA(values[1], orvek::SmartPlainTextPartial::staticInprocId()) ||
        !orvek::ObjectFactory::isA(values[2], orvek::SmartPlainTextPartial::staticInprocId()))
        return QV_FAIL(qv::unrecognized, nullptr);
    out = DocxMetadataPartial::Builder()
              .set_modifiedDate(orvek::SmartDatePartial::downcast(values[0])->value())
              .set_author(orvek::SmartPlainTextPartial::downcast(values[1])->text())
              .set_documentRevision(orvek::SmartPlainTextPartial::downcast(values[2])->text())
              .finalize();
    return qv::ok;
}

qv::ECode DocxMetadata::mergeTwins(const orvek::MergeObjectsSubjectSPtr& subject, const orvek::ObjectSPtr& other,
                                   orvek::ObjectSPtr& out) {
    if (!orvek::ObjectFactory::isA(other, ooxml::OoxmlMetadataPartial::staticInprocId()))
        return QV_FAIL(qv::null, nullptr);
    orvek::GroupSPtr mine, theirs;
    QV_TRY(convertToGroup(mine));
    QV_TRY(ooxml::OoxmlMetadataPartial::downcast(other)->convertToGroup(theirs));
    orvek::ObjectSPtr merged;
    QV_TRY(mine->mergeTwins(subject, theirs, merged));
    DocxMetadataSPtr result;
    QV_TRY(convertFromGroup(orvek::GroupPartial::downcast(merged), result));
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
    if (time.is_special())
        return std::string();
    return boost::posix_time::to_iso_extended_string(time);
}

qv::ECode DocxMetadata::obtain(const boost::shared_ptr<ProviderNotifier>& provider, const orvek::EMergeSource& source,
                               DocxMetadataSPtr& out) {
    out.reset();
    if (!provider)
        return qv::ok;
    orvek::ObjectSPtr answer;
    QV_TRY(provider->findFirstInterested(
        0, [&source, &answer](orvek::IMetadataProvider* listener) { return listener->obtainMetadata(source, answer); },
        qv::ok));
    if (!answer)
        return qv::ok;
    out = boost::dynamic_pointer_cast<DocxMetadata>(answer);
    if (!out)
        return QV_FAIL(qv::null, nullptr);
    return qv::ok;
}

} // namespace docx
