/*
 * Merges the extended properties by turning the part into a dictionary with one XML blob per child
 * element, and back. explain and pack hand the work to the shared property dictionary functions;
 * the onExplainObject and onPackObject callbacks pick their objects by descriptor and answer
 * qv::notInterested for others.
 */
#include "open_xml/part/common/app_properties_part.h"

#include "core/error/qverror.h"
#include "open_xml/part/common/property_dictionary.h"
#include "orvek/descriptor/descriptor.h"

namespace ooxml {

const ContentTypeSPtr AppPropertiesPart::theContentType =
    ContentTypeFactory::create("application/vnd.openxmlformats-officedocument.extended-properties+xml");
const PartPathSPtr AppPropertiesPart::thePath = PartPathFactory::create("/docProps/app.xml");
const xml::NamespaceHref AppPropertiesPart::xuri::__default__{
    "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"};
const xml::ElementName AppPropertiesPart::xelem::Properties{"Properties"};
const orvek::DescriptorSPtr AppPropertiesPart::desc::dictionary =
    orvek::DescriptorFactory::create("ooxml app properties - dictionary");
const orvek::DescriptorSPtr AppPropertiesPart::desc::property =
    orvek::DescriptorFactory::create("ooxml app properties - property");

AppPropertiesPart::AppPropertiesPart(const orvek::DocumentSPtr& document) : PartBase(document) {
    setRootElement(xml::NamespaceName::nil, xuri::__default__, xelem::Properties);
}

AppPropertiesPart::~AppPropertiesPart() = default;

qv::ECode AppPropertiesPart::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    // The empty braces exempt no element from being settled by equality; the core properties name
    // three there.
    QV_TRY(explainPropertyDictionary(*this, object, desc::dictionary, desc::property, {}, out));
    return qv::ok;
}

qv::ECode AppPropertiesPart::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    // A child the legs changed in conflicting ways: no object, so the merged
    // part leaves it out.
    if (object && object->descriptor() == desc::property) {
        // An empty result with qv::ok means settled as nothing, while qv::notInterested means not
        // handled here.
        out.reset();
        return qv::ok;
    }
    return qv::notInterested;
}

qv::ECode AppPropertiesPart::onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    // Only the dictionary is packed here; a property blob that reaches this point gets
    // qv::notInterested.
    if (object && object->descriptor() == desc::dictionary) {
        QV_TRY(pack(object, out));
        return qv::ok;
    }
    return qv::notInterested;
}

qv::ECode AppPropertiesPart::pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) {
    QV_TRY(packPropertyDictionary(*this, object, keepAlive_, out));
    return qv::ok;
}

} // namespace ooxml
