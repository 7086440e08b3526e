/*
 * Computes an element's checksum while a blob is being built, and later compares, hashes and
 * prints the XML behind it. The three ways out of the builder all compute the checksum first and
 * pass on a failure before touching their target. Elements take precedence over attributes
 * throughout: the attribute is looked at only where no element is present.
 */
#include "orvek/object/xml_blob.h"

#include "core/error/qverror.h"
#include "core/xml/algorithm/compare.h"
#include "core/xml/xml_attribute.h"
#include "core/xml/xml_element.h"
#include "core/xml/xml_node.h"

#include <libxml/tree.h>

#include <ostream>

namespace orvek {

namespace {

// Null when the blob has no element, which callers use to tell the kinds of blob apart.
xmlNode* elementOf(const XmlBlobPartial& blob) {
    return blob.xmlElement() ? blob.xmlElement()->node() : nullptr;
}

xmlAttr* attributeOf(const XmlBlobPartial& blob) {
    return blob.xmlAttribute() ? blob.xmlAttribute()->attribute() : nullptr;
}

} // namespace

qv::ECode XmlBlob::Builder::computeChecksum() {
    // This reads the blob still under construction, so it has to happen before finalize hands it
    // out.
    xmlNode* element = elementOf(XmlBlobPartial::Builder::build());
    // Attribute blobs and empty blobs succeed without a checksum being set here.
    if (!element)
        return qv::ok;
    unsigned long long checksum = 0;
    QV_TRY(xml::XmlNode::getChecksum(element, checksum));
    set_crc(checksum);
    return qv::ok;
}

qv::ECode XmlBlob::Builder::finalize(XmlBlobSPtr& out) {
    QV_TRY(computeChecksum());
    out = XmlBlobPartial::Builder::finalize();
    return qv::ok;
}

qv::ECode XmlBlob::Builder::finalize(ObjectSPtr& out) {
    QV_TRY(computeChecksum());
    out = XmlBlobPartial::Builder::finalize();
    return qv::ok;
}

qv::ECode XmlBlob::Builder::build(XmlBlob& target) {
    QV_TRY(computeChecksum());
    target = XmlBlobPartial::Builder::build();
    return qv::ok;
}

qv::ECode XmlBlob::isEqual(const BlobSPtr& other, bool& equal) const {
    bool sameValue = false;
    QV_TRY(Blob::isEqual(other, sameValue));
    if (!sameValue) {
        equal = false;
        return qv::ok;
    }
    // The cast checks nothing: `other` must be an XML blob by now, and only the blob test above
    // stands before it.
    const XmlBlob& that = static_cast<const XmlBlob&>(*other);
    xmlNode* const mine = elementOf(*this);
    xmlNode* const theirs = elementOf(that);
    // If just one side has an element, the result is unequal without any comparison, as for an
    // element against an attribute.
    if (mine || theirs) {
        equal = mine && theirs && xml::Compare::compare(mine, theirs, xml::Compare::byContent) == 0;
    } else {
        xmlAttr* const myAttribute = attributeOf(*this);
        xmlAttr* const theirAttribute = attributeOf(that);
        // Two blobs without any content are equal; one attribute against none is not.
        equal = (!myAttribute && !theirAttribute) ||
                (myAttribute && theirAttribute &&
                 xml::Compare::compare(myAttribute, theirAttribute, xml::Compare::byContent) == 0);
    }
    // Counts how often the comparison confirmed or refuted a pair that passed the blob test with
    // checksums on both sides. <a x='1'>t</a> against <z x='1'>t</z> counts as a collision.
    if (exist_crc() && that.exist_crc())
        ++(equal ? xml::XmlNode::gChecksumEqual : xml::XmlNode::gChecksumCollision);
    return qv::ok;
}

// Attribute blobs all hash to 0, so unequal ones share a hash and need isEqual to separate them.
std::uint64_t XmlBlob::contentHash() const {
    xmlNode* const element = elementOf(*this);
    return element ? xml::Compare::hash(element) : 0;
}

qv::ECode XmlBlob::dump(std::ostream& out) const {
    if (xmlNode* const element = elementOf(*this)) {
        std::string markup;
        // The markup is collected first, so a failure writes nothing to the stream.
        QV_TRY(xml::XmlNode::dump(element, xml::XmlNode::indented, 4, markup));
        out << "Xml blob:\n" << markup;
        return qv::ok;
    }
    out << "Xml blob:\n";
    if (xmlAttr* const attribute = attributeOf(*this)) {
        // An attribute alone: prefix, name and value as markup would show them.
        if (attribute->ns && attribute->ns->prefix)
            out << reinterpret_cast<const char*>(attribute->ns->prefix) << ':';
        out << reinterpret_cast<const char*>(attribute->name) << "=\"";
        // libxml2 allocates this string and the caller must free it. A null value prints as empty
        // quotes.
        if (xmlChar* value = xmlNodeListGetString(attribute->doc, attribute->children, 1)) {
            out << reinterpret_cast<const char*>(value);
            xmlFree(value);
        }
        out << "\"\n";
    }
    return qv::ok;
}

} // namespace orvek
