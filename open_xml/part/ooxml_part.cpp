/*
 * Fills the records of parts to be written from one of three sources: a merged directory entry, a
 * part, or another record. Each init sets fields one after another and reports failure by its
 * code, so a failed call can leave the record partly filled. clonePart builds on the copying init
 * once it has found a name the map does not hold yet.
 */
#include "open_xml/part/ooxml_part.h"

#include "core/error/qverror.h"
#include "open_xml/object/relationships_blob.h"
#include "open_xml/part/xml_part.h"
#include "orvek/object/complex_blob.h"
#include "orvek/object/object_factory.h"

#include <boost/make_shared.hpp>

namespace ooxml {

namespace {

// True for the type itself and for kinds registered as its descendants; a null blob is of no kind.
bool isKind(const orvek::BlobSPtr& blob, orvek::InprocId typeId) {
    return blob && (blob->runtimeInprocId() == typeId || orvek::ObjectFactory::isParent(typeId, blob->runtimeInprocId()));
}

} // namespace

qv::ECode OoxmlPart::init(const orvek::BlobSPtr& entry) {
    if (!isKind(entry, orvek::ComplexBlobPartial::staticInprocId()))
        return QV_FAIL(qv::unexpected, nullptr);
    const std::vector<orvek::BlobSPtr>& members = orvek::ComplexBlobPartial::downcast(entry)->blobs();
    if (members.size() != 2)
        return QV_FAIL(qv::unexpected, nullptr);

    const orvek::BlobSPtr& part = members[0];
    // Tested first, so that an XML part which also counts as a plain part is kept as an element
    // and not as bytes.
    if (isKind(part, XmlPartPartial::staticInprocId())) {
        const XmlPartSPtr xmlPart = XmlPartPartial::downcast(part);
        set_path(xmlPart->path());
        set_contentType(xmlPart->contentType());
        set_xmlElement(xmlPart->xmlElement());
    } else if (isKind(part, PartPartial::staticInprocId())) {
        const PartSPtr plainPart = PartPartial::downcast(part);
        set_path(plainPart->path());
        set_contentType(plainPart->contentType());
        primitive::DataSPtr bytes;
        QV_TRY(plainPart->obtainData(bytes));
        set_data(bytes);
    } else {
        return QV_FAIL(qv::unexpected, nullptr);
    }

    // A null second member leaves the relationships unset.
    if (const orvek::BlobSPtr& relationships = members[1]) {
        if (!isKind(relationships, RelationshipsBlobPartial::staticInprocId()))
            return QV_FAIL(qv::unexpected, nullptr);
        set_relationships(RelationshipsBlobPartial::downcast(relationships)->relationships());
    }
    return qv::ok;
}

qv::ECode OoxmlPart::init(const PartPathSPtr& path, const PartSPtr& part) {
    if (!part)
        return QV_FAIL(qv::null, "no part to take the bytes from");
    // The name stored is the argument; the part's own path is not consulted.
    set_path(path);
    set_contentType(part->contentType());
    primitive::DataSPtr bytes;
    QV_TRY(part->obtainData(bytes));
    set_data(bytes);
    return qv::ok;
}

qv::ECode OoxmlPart::init(const PartPathSPtr& path, const OoxmlPartSPtr& other) {
    set_path(path);
    set_contentType(other->contentType());
    // Fields the other record lacks stay unset here too.
    if (other->exist_data())
        set_data(other->data());
    if (other->exist_xmlElement())
        set_xmlElement(other->xmlElement());
    if (other->exist_relationships())
        set_relationships(other->relationships());
    return qv::ok;
}

qv::ECode OoxmlPart::clonePart(const OoxmlPartSPtr& source, const PartMap& parts, OoxmlPartSPtr& clone) {
    if (!source || !source->path())
        return QV_FAIL(qv::null, "no part with a path to clone");
    PartPathSPtr name;
    // The index is put on the source's own name at each try, so suffixes do not pile up: with the
    // names for 1 and 2 taken, n = 3 wins.
    for (std::uint64_t n = 1;; ++n) {
        name = source->path()->appendFilenameIndex(PartPath::fromLeadingDot, n);
        if (!parts.count(name))
            break;
    }
    const OoxmlPartSPtr record = boost::make_shared<OoxmlPart>();
    // The map is not changed here, so a second call before the caller enters the clone would
    // choose the same name.
    QV_TRY(record->init(name, source));
    clone = record;
    return qv::ok;
}

} // namespace ooxml
