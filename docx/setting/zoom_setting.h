#ifndef DOVETEL_DOCX_SETTING_ZOOM_SETTING_H
#define DOVETEL_DOCX_SETTING_ZOOM_SETTING_H

// w:zoom changed apart by both legs becomes w:val "bestFit" with
// w:percent "100" (the schema requires the percentage).

#include "docx/setting/value_default_setting.h"

namespace docx {

class ZoomSetting : public ValueDefaultSetting {
public:
    struct xns {
        static const xml::NamespaceName w;
    };
    struct xelem {
        static const xml::ElementName zoom;
    };
    struct xval {
        static constexpr const char* bestFit = "bestFit";
        static constexpr const char* fullPercent = "100";
    };

    explicit ZoomSetting(const ooxml::PartBaseSPtr& part);
};

} // namespace docx

#endif
