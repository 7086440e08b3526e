#ifndef DOVETEL_DOCX_SETTING_VALUE_DEFAULT_SETTING_H
#define DOVETEL_DOCX_SETTING_VALUE_DEFAULT_SETTING_H

// A single-value setting that both legs changed apart is explained, in
// every version, into one new element carrying a fixed default, so the
// versions agree and the merge gives the default.

#include "docx/setting/setting_observer.h"

#include <cstddef>

namespace docx {

class ValueDefaultSetting : public SettingObserver {
public:
    struct Value {
        const char* attribute; // local name, in the element's namespace
        const char* value;
    };

    // The default element of the conflicting element's name and prefix.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result);
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) override;

protected:
    // `type` names the role of the default element ("zoom xmlBlob").
    ValueDefaultSetting(const ooxml::PartBaseSPtr& part, const std::string& type, const Value* values,
                        std::size_t count);

private:
    const Value* values_;
    std::size_t count_;
    orvek::DescriptorSPtr xmlBlob_;
};

} // namespace docx

#endif
