#ifndef DOVETEL_DOCX_SETTING_COMPAT_SETTING_H
#define DOVETEL_DOCX_SETTING_COMPAT_SETTING_H

// w:compat merged child by child: its options as a dictionary keyed by
// qualified name and its w:compatSetting children as a set, written back in
// the schema's order. An option both legs changed apart stays a conflict.

#include "docx/setting/setting_observer.h"

#include <cstddef>

namespace docx {

// The children of w:compat in schema order (66 names).
extern const char* const compat_sequence[];
extern const std::size_t compat_sequence_size;

class CompatSetting : public SettingObserver {
public:
    struct xns {
        static const xml::NamespaceName w;
    };
    struct xelem {
        static const xml::ElementName compat;
        static const xml::ElementName compatSetting;
    };

    explicit CompatSetting(const ooxml::PartBaseSPtr& part);

    // The group of the option dictionary and the compatSetting set.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result);
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) override;

private:
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result);

    orvek::DescriptorSPtr dictionary_;
    orvek::DescriptorSPtr xmlBlob_;
    orvek::DescriptorSPtr group_;
    orvek::DescriptorSPtr compatSettingElement_;
    orvek::DescriptorSPtr compatSettingSet_;
};

} // namespace docx

#endif
