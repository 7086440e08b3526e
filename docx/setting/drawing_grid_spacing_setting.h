/*
 * Declares one rule for two elements: the class adds both names and a shared default to
 * ValueDefaultSetting and overrides none of its methods.
 */
#ifndef DOVETEL_DOCX_SETTING_DRAWING_GRID_SPACING_SETTING_H
#define DOVETEL_DOCX_SETTING_DRAWING_GRID_SPACING_SETTING_H

// w:drawingGridHorizontalSpacing or w:drawingGridVerticalSpacing changed
// apart by both legs becomes w:val "180".

#include "docx/setting/value_default_setting.h"

namespace docx {

class DrawingGridSpacingSetting : public ValueDefaultSetting {
public:
    struct xns {
        static const xml::NamespaceName w;
    };
    struct xelem {
        static const xml::ElementName drawingGridHorizontalSpacing;
        static const xml::ElementName drawingGridVerticalSpacing;
    };
    // There is a single value for the horizontal and the vertical spacing, so changing it affects
    // both.
    struct xval {
        static constexpr const char* defaultValue = "180";
    };

    explicit DrawingGridSpacingSetting(const ooxml::PartBaseSPtr& part);
};

} // namespace docx

#endif
