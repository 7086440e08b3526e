#ifndef DOVETEL_DOCX_SETTING_ORDERED_CHILDREN_H
#define DOVETEL_DOCX_SETTING_ORDERED_CHILDREN_H

// Private to the settings: children put into the order of a table of
// names. Names the table does not list keep their order after the listed
// ones, never refused: later schemas add settings.

#include "core/error/object/error.h"
#include "core/xml/xml_fwd.h"

#include <cstddef>

namespace docx {

[[nodiscard]] qv::ECode sortChildrenByTable(xmlNode* element, const char* const* names, std::size_t count);

} // namespace docx

#endif
