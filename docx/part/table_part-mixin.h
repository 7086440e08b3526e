#ifndef DOVETEL_DOCX_PART_TABLE_PART_MIXIN_H
#define DOVETEL_DOCX_PART_TABLE_PART_MIXIN_H

// Table rows of word-processing content: the schema order of their children.

#include "core/error/object/error.h"
#include "core/xml/xml_fwd.h"

#include <string>
#include <unordered_map>

namespace docx {

// w:tblPrEx, w:trPr, then every other child of a w:tr.
const std::unordered_map<std::string, unsigned long>& trChildren();

class TablePartMixin {
public:
    struct xns {
        static constexpr const char* w = "w";
    };
    struct xelem {
        static constexpr const char* tr = "tr";
    };

    // w:tblPrEx first, w:trPr second, the cells and the rest after them in
    // their order; qv::unrecognized for another element.
    [[nodiscard]] static qv::ECode sortTrChildren(xmlNode* tr);
};

} // namespace docx

#endif
