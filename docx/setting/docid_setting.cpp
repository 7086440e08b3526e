/*
 * Settles a document id conflict by giving every version the same empty explanation. explain()
 * does that without looking at its input, while the two overrides deal with objects that carry one
 * of the docId descriptors: they refuse what can't be settled and pass through what is already
 * finished.
 */
#include "docx/setting/docid_setting.h"

#include "core/error/qverror.h"
#include "orvek/object/object.h"

namespace docx {

const xml::NamespaceName DocIdSetting::xns::w14{"w14"};
const xml::ElementName DocIdSetting::xelem::docId{"docId"};
const xml::AttributeName DocIdSetting::xattr::val{"val"};

DocIdSetting::DocIdSetting(const ooxml::PartBaseSPtr& part)
    : SettingObserver(part), dictionary_(descriptor("docId dictionary")), attribute_(descriptor("docId attribute")),
      xmlBlob_(descriptor("docId xmlBlob")) {}

// The empty result with qv::ok is the answer, not a failure: two different ids both become
// nothing, so no difference is left to merge. The reset matters because the caller's pointer may
// still hold an object.
qv::ECode DocIdSetting::explain(const orvek::ObjectSPtr&, orvek::ObjectSPtr& result) {
    result.reset();
    return qv::ok;
}

qv::ECode DocIdSetting::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr&) {
    if (object && object->descriptor() && object->descriptor() == attribute_)
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

// A dictionary is refused, as nothing here rebuilds an element from it; a single attribute or a
// blob is handed on as it is.
qv::ECode DocIdSetting::onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) {
    const orvek::DescriptorSPtr descriptor = merged ? merged->descriptor() : orvek::DescriptorSPtr();
    if (descriptor && descriptor == dictionary_)
        return QV_FAIL(qv::unable, nullptr);
    if (descriptor && (descriptor == attribute_ || descriptor == xmlBlob_)) {
        result = merged;
        return qv::ok;
    }
    return qv::notInterested;
}

} // namespace docx
