/*
 * Defines three setting observers that differ only in data: each constructor hands its part, a
 * descriptor label and a table of attribute values to ValueDefaultSetting. The settings part
 * creates them for elements whose versions were changed apart.
 */
#include "docx/setting/default_tab_stop_setting.h"
#include "docx/setting/drawing_grid_spacing_setting.h"
#include "docx/setting/zoom_setting.h"

#include <iterator>

namespace docx {

namespace {

// The tables have static storage, so a pointer to one stays valid however long an observer lives.
const ValueDefaultSetting::Value theTabStop[] = {{"val", DefaultTabStopSetting::xval::defaultValue}};
const ValueDefaultSetting::Value theGridSpacing[] = {{"val", DrawingGridSpacingSetting::xval::defaultValue}};
// Zoom needs two attributes, so std::size passes 2 where the other tables pass 1.
const ValueDefaultSetting::Value theZoom[] = {{"val", ZoomSetting::xval::bestFit},
                                              {"percent", ZoomSetting::xval::fullPercent}};

} // namespace

const xml::NamespaceName DefaultTabStopSetting::xns::w{"w"};
const xml::ElementName DefaultTabStopSetting::xelem::defaultTabStop{"defaultTabStop"};

DefaultTabStopSetting::DefaultTabStopSetting(const ooxml::PartBaseSPtr& part)
    : ValueDefaultSetting(part, "defaultTabStop xmlBlob", theTabStop, std::size(theTabStop)) {}

const xml::NamespaceName DrawingGridSpacingSetting::xns::w{"w"};
const xml::ElementName DrawingGridSpacingSetting::xelem::drawingGridHorizontalSpacing{"drawingGridHorizontalSpacing"};
const xml::ElementName DrawingGridSpacingSetting::xelem::drawingGridVerticalSpacing{"drawingGridVerticalSpacing"};

// One observer class serves both the horizontal and the vertical spacing element, with the same
// value for each.
DrawingGridSpacingSetting::DrawingGridSpacingSetting(const ooxml::PartBaseSPtr& part)
    : ValueDefaultSetting(part, "drawingGridSpacing xmlBlob", theGridSpacing, std::size(theGridSpacing)) {}

const xml::NamespaceName ZoomSetting::xns::w{"w"};
const xml::ElementName ZoomSetting::xelem::zoom{"zoom"};

ZoomSetting::ZoomSetting(const ooxml::PartBaseSPtr& part)
    : ValueDefaultSetting(part, "zoom xmlBlob", theZoom, std::size(theZoom)) {}

} // namespace docx
