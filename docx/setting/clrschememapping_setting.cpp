/*
 * Supplies the element name and the table of attribute defaults for this one setting, and leaves
 * all explaining and packing to AttributeDefaultsSetting.
 */
#include "docx/setting/clrschememapping_setting.h"

#include <iterator>

namespace docx {

namespace {

// In the order the names are looked up.
const AttributeDefaultsSetting::Default theDefaults[] = {
    {"bg1", "light1"},         {"t1", "dark1"},         {"bg2", "light2"},   {"t2", "dark2"},
    {"accent1", "accent1"},    {"accent2", "accent2"},  {"accent3", "accent3"}, {"accent4", "accent4"},
    {"accent5", "accent5"},    {"accent6", "accent6"},  {"hyperlink", "hyperlink"},
    {"followedHyperlink", "followedHyperlink"},
};

} // namespace

const xml::NamespaceName ClrSchemeMappingSetting::xns::w{"w"};
const xml::ElementName ClrSchemeMappingSetting::xelem::clrSchemeMapping{"clrSchemeMapping"};

// The base keeps the bare pointer to the table, so the table needs static storage; its length goes
// along as a count, because the array's bound is lost in the pointer.
ClrSchemeMappingSetting::ClrSchemeMappingSetting(const ooxml::PartBaseSPtr& part)
    : AttributeDefaultsSetting(part, xelem::clrSchemeMapping, theDefaults, std::size(theDefaults)) {}

} // namespace docx
