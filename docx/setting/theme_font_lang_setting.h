#ifndef DOVETEL_DOCX_SETTING_THEME_FONT_LANG_SETTING_H
#define DOVETEL_DOCX_SETTING_THEME_FONT_LANG_SETTING_H

// w:themeFontLang merged attribute by attribute; a language changed apart
// by both legs takes its default: val "en-US", eastAsia "ko-KR", bidi "he-IL".

#include "docx/setting/attribute_defaults_setting.h"

namespace docx {

class ThemeFontLangSetting : public AttributeDefaultsSetting {
public:
    struct xns {
        static const xml::NamespaceName w;
    };
    struct xelem {
        static const xml::ElementName themeFontLang;
    };
    struct xval {
        static constexpr const char* en_US = "en-US";
        static constexpr const char* ko_KR = "ko-KR";
        static constexpr const char* he_IL = "he-IL";
    };

    explicit ThemeFontLangSetting(const ooxml::PartBaseSPtr& part);
};

} // namespace docx

#endif
