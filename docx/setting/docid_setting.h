#ifndef DOVETEL_DOCX_SETTING_DOCID_SETTING_H
#define DOVETEL_DOCX_SETTING_DOCID_SETTING_H

// A document id (w14:docId, w15:docId) that both legs changed apart is
// explained into nothing, so the merged settings carry none.

#include "docx/setting/setting_observer.h"

namespace docx {

class DocIdSetting : public SettingObserver {
public:
    struct xns {
        static const xml::NamespaceName w14;
    };
    struct xelem {
        static const xml::ElementName docId;
    };
    struct xattr {
        static const xml::AttributeName val;
    };

    explicit DocIdSetting(const ooxml::PartBaseSPtr& part);

    // No object, for every version.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result);
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) override;

private:
    orvek::DescriptorSPtr dictionary_;
    orvek::DescriptorSPtr attribute_;
    orvek::DescriptorSPtr xmlBlob_;
};

} // namespace docx

#endif
