/*
 * Compares parsed parts by their XML trees, once the cheaper blob test has failed to tell them
 * apart, and hands out the document behind the root element.
 */
#include "open_xml/part/xml_part.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/compare.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"
#include "open_xml/part/part_base.h"

namespace ooxml {

qv::ECode XmlPart::isEqual(const orvek::BlobSPtr& other, bool& equal) const {
    bool sameValue = false;
    QV_TRY(Blob::isEqual(other, sameValue));
    equal = false;
    if (!sameValue)
        return qv::ok;
    // The cast relies on the blob test above having already rejected a different type.
    const XmlPart& that = static_cast<const XmlPart&>(*other);
    xmlNode* mine = xmlElement() ? xmlElement()->node() : nullptr;
    xmlNode* theirs = that.xmlElement() ? that.xmlElement()->node() : nullptr;
    equal = xml::Compare::compare(mine, theirs, xml::Compare::byContent) == 0;
    // Reached only when the blob test passed, so two present checksums agreed: differing trees
    // here mean a checksum collision.
    if (exist_crc() && that.exist_crc()) {
        if (equal)
            ++xml::XmlNode::gChecksumEqual;
        else
            ++xml::XmlNode::gChecksumCollision;
    }
    return qv::ok;
}

qv::ECode XmlPart::getXmlDoc(xml::XmlDocSPtr& doc) const {
    if (!xmlElement() || !xmlElement()->doc())
        return QV_FAIL(qv::null, nullptr);
    doc = xmlElement()->doc();
    return qv::ok;
}

} // namespace ooxml
