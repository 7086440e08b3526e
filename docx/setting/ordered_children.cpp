/*
 * Turns a table of names into ranks and lets xml::Sort reorder an element's children by them.
 */
#include "docx/setting/ordered_children.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/sort.h"

namespace docx {

qv::ECode sortChildrenByTable(xmlNode* element, const char* const* names, std::size_t count) {
    xml::Sort::IndexMap order;
    order.reserve(count + 1);
    for (std::size_t i = 0; i < count; ++i)
        order.emplace(names[i], i);
    // The wildcard's rank is one past the last listed one: 16 names hold ranks 0 to 15, and all
    // other names share 16, where keepOrder leaves them in their present order.
    order.emplace(xml::Sort::anyElementName, count);
    QV_TRY(xml::Sort::elementChildren(element, order, xml::Compare::keepOrder));
    return qv::ok;
}

} // namespace docx
