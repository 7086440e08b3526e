/*
 * Gives a whole-XML handler an identity per part name: the constructor passes its base the
 * descriptor that belongs to the path, and the explanation replaces the base's qv::unable by one
 * whose message names path and content type.
 */
#include "open_xml/part/common/other_xml_part.h"

#include "core/error/qverror.h"
#include "open_xml/part/handler_support.h"
#include "orvek/descriptor/descriptor.h"

#include <mutex>
#include <unordered_map>

namespace ooxml {

OtherXmlPart::OtherXmlPart(const orvek::DocumentSPtr& document, const PartPathSPtr& path,
                           const ContentTypeSPtr& contentType, const RelationshipPartSPtr& relationships)
    : WholeXmlPart(document, path, relationships, descriptorOf(path), xml::NamespaceName::nil,
                   xml::ElementName("part")),
      contentType_(contentType) {}

orvek::DescriptorSPtr OtherXmlPart::descriptorOf(const PartPathSPtr& path) {
    static std::mutex mutex;
    static std::unordered_map<std::string, orvek::DescriptorSPtr> descriptors;
    const std::string name = path ? path->value() : std::string();
    const std::lock_guard<std::mutex> lock(mutex);
    // A new name inserts an empty pointer here, filled below under the same lock, so that threads
    // asking for one name at once get one descriptor. A null path shares the entry of the empty
    // name.
    orvek::DescriptorSPtr& descriptor = descriptors[name];
    if (!descriptor)
        descriptor = orvek::DescriptorFactory::create("ooxml other xml part " + name);
    return descriptor;
}

qv::ECode OtherXmlPart::onExplainObject(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) {
    const qv::ECode code = WholeXmlPart::onExplainObject(in, out);
    if (code != qv::unable)
        return code;
    qv::resetError();
    const std::string message = collidingPartMessage(path() ? path()->value() : std::string(),
                                                     contentType_ ? contentType_->value() : std::string());
    return QV_FAIL(qv::unable, message.c_str());
}

} // namespace ooxml
