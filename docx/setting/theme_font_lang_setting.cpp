/*
 * Binds the attribute-by-attribute base to w:themeFontLang and its table of three defaults; the
 * table and the element name have static storage, so the references handed over stay valid for the
 * program's life.
 */
#include "docx/setting/theme_font_lang_setting.h"

#include <iterator>

namespace docx {

namespace {

const AttributeDefaultsSetting::Default theLangDefaults[] = {
    {"val", ThemeFontLangSetting::xval::en_US},
    {"eastAsia", ThemeFontLangSetting::xval::ko_KR},
    {"bidi", ThemeFontLangSetting::xval::he_IL},
};

} // namespace

const xml::NamespaceName ThemeFontLangSetting::xns::w{"w"};
const xml::ElementName ThemeFontLangSetting::xelem::themeFontLang{"themeFontLang"};

ThemeFontLangSetting::ThemeFontLangSetting(const ooxml::PartBaseSPtr& part)
    : AttributeDefaultsSetting(part, xelem::themeFontLang, theLangDefaults, std::size(theLangDefaults)) {}

} // namespace docx
