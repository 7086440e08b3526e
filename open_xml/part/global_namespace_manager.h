#ifndef DOVETEL_OPEN_XML_PART_GLOBAL_NAMESPACE_MANAGER_H
#define DOVETEL_OPEN_XML_PART_GLOBAL_NAMESPACE_MANAGER_H

// The canonical namespace prefixes of Office Open XML by part content type.
// Built at start-up level 3, read without a lock afterwards.

#include "open_xml/object/content_type.h"

#include <unordered_map>

namespace xml {
class XmlNamespaceManager;
typedef boost::shared_ptr<XmlNamespaceManager> XmlNamespaceManagerSPtr;
} // namespace xml

namespace ooxml {

class GlobalNamespaceManager {
public:
    GlobalNamespaceManager();

    // The table of the content type. Empty for "application/xml" (known, no
    // table) and for a content type the table does not know, which is also
    // logged as a Warning.
    xml::XmlNamespaceManagerSPtr getNamespaceManager(const ContentTypeSPtr& contentType) const;

    // The package table: the prefixes of every package vocabulary.
    static xml::XmlNamespaceManagerSPtr buildOoxmlNamespaceManager();

private:
    std::unordered_map<ContentTypeSPtr, xml::XmlNamespaceManagerSPtr, ContentType::hasher, ContentType::hasher>
        managers_;
};

typedef boost::shared_ptr<GlobalNamespaceManager> GlobalNamespaceManagerSPtr;

// Null until start-up level 3.
extern GlobalNamespaceManagerSPtr gNamespaceManager;

} // namespace ooxml

#endif
