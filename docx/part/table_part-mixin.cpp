/*
 * Sorts a table row's children by a two-name order table that is built on first use and kept for
 * later calls.
 */
#include "docx/part/table_part-mixin.h"

#include "core/error/qverror.h"
#include "docx/part/w_names.h"

namespace docx {

const std::unordered_map<std::string, unsigned long>& trChildren() {
    static const xml::Sort::IndexMap order = wnames::schemaOrder({"tblPrEx", "trPr"});
    return order;
}

qv::ECode TablePartMixin::sortTrChildren(xmlNode* tr) {
    QV_TRY(wnames::sortChildren(tr, xelem::tr, trChildren()));
    return qv::ok;
}

} // namespace docx
