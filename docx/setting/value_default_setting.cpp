/*
 * Replaces a conflicting element by a fresh one that keeps its name and prefix and carries the
 * table's fixed attributes. The descriptor made from the type marks that result, and the two
 * observer methods recognise it by this mark alone.
 */
#include "docx/setting/value_default_setting.h"

#include "core/error/qverror.h"
#include "core/xml/xml_element.h"
#include "open_xml/part/object_view.h"
#include "orvek/object/xml_blob.h"

#include <libxml/tree.h>

namespace docx {

ValueDefaultSetting::ValueDefaultSetting(const ooxml::PartBaseSPtr& part, const std::string& type,
                                         const Value* values, std::size_t count)
    : SettingObserver(part), values_(values), count_(count), xmlBlob_(descriptor(type)) {}

qv::ECode ValueDefaultSetting::explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& result) {
    const orvek::XmlBlobSPtr blob = ooxml::viewAs<orvek::XmlBlobPartial>(object);
    xmlNode* node = blob && blob->xmlElement() ? blob->xmlElement()->node() : nullptr;
    if (!node)
        return QV_FAIL(qv::null, nullptr);
    xml::XmlElementSPtr element;
    // Name and namespace come from the conflicting node, so one class serves different settings;
    // its old attributes and children are not carried over.
    QV_TRY(newElement(xml::NamespaceName(node->ns), xml::ElementName(node->name), element));
    // Attributes are put in the new element's own namespace, so on a w: element "val" becomes
    // w:val.
    for (std::size_t i = 0; i < count_; ++i)
        QV_TRY(xml::XmlElement::newAttribute(element->node(), element->node()->ns,
                                             xml::AttributeName(values_[i].attribute),
                                             reinterpret_cast<const xml::AttributeValueChar*>(values_[i].value)));
    orvek::XmlBlob::Builder builder;
    // No source is set: the default belongs to no single input.
    builder.set_descriptor(xmlBlob_).set_xmlElement(element);
    QV_TRY(builder.finalize(result));
    return qv::ok;
}

qv::ECode ValueDefaultSetting::onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr&) {
    // The default is settled already.
    if (object && object->descriptor() && object->descriptor() == xmlBlob_)
        return QV_FAIL(qv::unable, nullptr);
    return qv::notInterested;
}

qv::ECode ValueDefaultSetting::onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& result) {
    if (merged && merged->descriptor() && merged->descriptor() == xmlBlob_) {
        // The default is already a finished element, so it is passed on unchanged.
        result = merged;
        return qv::ok;
    }
    return qv::notInterested;
}

} // namespace docx
