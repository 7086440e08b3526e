#ifndef DOVETEL_DOCX_SETTING_ATTRIBUTE_DEFAULTS_SETTING_H
#define DOVETEL_DOCX_SETTING_ATTRIBUTE_DEFAULTS_SETTING_H

// A settings element made of attributes only, merged attribute by
// attribute: the element becomes a dictionary of its attributes, and an
// attribute the legs changed apart is explained into the fixed default of
// its name, so every version agrees on it.

#include "docx/setting/setting_observer.h"
#include "core/xml/primitive/element_name.h"

#include <cstddef>

namespace docx {

class AttributeDefaultsSetting : public SettingObserver {
public:
    struct Default {
        const char* attribute; // local name
        const char* value;
    };

    // The element's dictionary of attributes (qv::null without node).
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result);
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) override;

protected:
    // `types` names the dictionary, attribute and attribute-default roles
    // (with the element's name in front, as "clrSchemeMapping dictionary").
    AttributeDefaultsSetting(const ooxml::PartBaseSPtr& part, const xml::ElementName& element,
                             const Default* defaults, std::size_t count);

private:
    xml::ElementName element_;
    const Default* defaults_;
    std::size_t count_;
    orvek::DescriptorSPtr dictionary_;
    orvek::DescriptorSPtr attribute_;
    orvek::DescriptorSPtr attributeDefault_;
};

} // namespace docx

#endif
