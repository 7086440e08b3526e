#include "docx/part/table_part-mixin.h"

#include "core/error/qverror.h"
#include "docx/part/w_names.h"

namespace docx {

const std::unordered_map<std::string, unsigned long>& trChildren() {
    static const xml::Sort::IndexMap order = wnames::schemaOrder({"tblPrEx", "trPr"});
    return order;
}

qv::ECode TablePartMixin::sortTrChildren(xmlNode* tr) {
    if (!wnames::isNamed(tr, xelem::tr))
        return QV_FAIL(qv::unrecognized, nullptr);
    QV_TRY(xml::Sort::elementChildren(tr, trChildren(), xml::Compare::keepOrder));
    return qv::ok;
}

} // namespace docx
