/*
 * Declares the names and the fixed value for one setting on top of ValueDefaultSetting; no method
 * of the base is overridden here.
 */
#ifndef DOVETEL_DOCX_SETTING_DEFAULT_TAB_STOP_SETTING_H
#define DOVETEL_DOCX_SETTING_DEFAULT_TAB_STOP_SETTING_H

// w:defaultTabStop changed apart by both legs becomes w:val "720".

#include "docx/setting/value_default_setting.h"

namespace docx {

class DefaultTabStopSetting : public ValueDefaultSetting {
public:
    struct xns {
        static const xml::NamespaceName w;
    };
    struct xelem {
        static const xml::ElementName defaultTabStop;
    };
    struct xval {
        // Held as text, the form an XML attribute value takes, so it needs no number formatting.
        static constexpr const char* defaultValue = "720";
    };

    explicit DefaultTabStopSetting(const ooxml::PartBaseSPtr& part);
};

} // namespace docx

#endif
