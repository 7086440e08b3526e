#ifndef DOVETEL_DOCX_SETTING_CLRSCHEMEMAPPING_SETTING_H
#define DOVETEL_DOCX_SETTING_CLRSCHEMEMAPPING_SETTING_H

// w:clrSchemeMapping merged attribute by attribute; an attribute changed
// apart by both legs takes its default ("bg1" -> "light1" ...).

#include "docx/setting/attribute_defaults_setting.h"

namespace docx {

class ClrSchemeMappingSetting : public AttributeDefaultsSetting {
public:
    struct xns {
        static const xml::NamespaceName w;
    };
    struct xelem {
        static const xml::ElementName clrSchemeMapping;
    };

    explicit ClrSchemeMappingSetting(const ooxml::PartBaseSPtr& part);
};

} // namespace docx

#endif
