/*
 * Turns a part's bytes into an XML tree through PartBase::uncompress; the two methods differ only
 * in the memory manager, the global one for getXmlDoc and the null one for readXmlDoc.
 */
#include "open_xml/part/part.h"

#include "core/error/qverror.h"
#include "core/memory/memory_manager.h"
#include "open_xml/part/part_base.h"

namespace ooxml {

qv::ECode Part::getXmlDoc(xml::XmlDocSPtr& doc) const {
    primitive::DataSPtr bytes;
    QV_TRY(obtainData(bytes));
    QV_TRY(PartBase::uncompress(path(), bytes, contentType(), doc));
    return qv::ok;
}

qv::ECode Part::readXmlDoc(xml::XmlDocSPtr& doc) const {
    primitive::DataSPtr bytes;
    QV_TRY(obtainData(bytes));
    QV_TRY(PartBase::uncompress(path(), bytes, contentType(), mem::nullMemoryManager, doc));
    return qv::ok;
}

} // namespace ooxml
