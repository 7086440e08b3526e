#ifndef DOVETEL_OPEN_XML_PART_HANDLER_SUPPORT_H
#define DOVETEL_OPEN_XML_PART_HANDLER_SUPPORT_H

// What the part handlers of both formats share: their descriptors per part
// path, knowing their own objects, reading the part to explain, a parent's
// children by name, and writing the packed output as the handler's part.

#include "core/error/qverror.h"
#include "core/xml/primitive/element_id.h"
#include "core/xml/xml_doc.h"
#include "core/xml/xml_fwd.h"
#include "orvek/object/object-partial.h"

#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orvek {
class DescriptorManager;
class DescriptorPrefix;
class DescriptorType;
typedef boost::shared_ptr<DescriptorManager> DescriptorManagerSPtr;
typedef boost::shared_ptr<DescriptorPrefix> DescriptorPrefixSPtr;
typedef boost::shared_ptr<DescriptorType> DescriptorTypeSPtr;
} // namespace orvek

namespace ooxml {

class PartBase;
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;

// One descriptor per type and path from the merge's manager, so that the
// three inputs' handlers of one part share it while parts of one kind at
// other paths never answer for each other; the handler's own without a
// manager (a document outside a merge).
orvek::DescriptorSPtr partDescriptor(const orvek::DescriptorManagerSPtr& manager,
                                     const orvek::DescriptorPrefixSPtr& prefix,
                                     const orvek::DescriptorTypeSPtr& type, const std::string& path);
// Several of them for one path, each into its slot, in one request.
void partDescriptors(const orvek::DescriptorManagerSPtr& manager, const orvek::DescriptorPrefixSPtr& prefix,
                     std::initializer_list<std::pair<const orvek::DescriptorTypeSPtr*, orvek::DescriptorSPtr*>> wanted,
                     const std::string& path);

// True when the object carries one of the descriptors: a handler asks
// whether an object is its own.
bool hasDescriptor(const orvek::ObjectSPtr& object, std::initializer_list<const orvek::DescriptorSPtr*> descriptors);

// The part's parsed document and root, its relationship ids renumbered once
// its relationships are merged. qv::null for an object that is not a part
// or a document without a root.
[[nodiscard]] qv::ECode readPart(const orvek::ObjectSPtr& object, const RelationshipPartSPtr& relationships,
                                 xml::XmlDocSPtr& doc, xmlNode*& root);

// The children of `parent` as a dictionary (`dictionary`) of one XML blob
// (`entry`) each, keyed by qualified name, all of `source`; `excluded`
// children are left out, `notCanonical` ones not made canonical.
// qv::notUnique for a name given twice.
[[nodiscard]] qv::ECode explainChildrenByName(const orvek::ObjectPartial::ESourceId& source,
                                              const xml::XmlDocSPtr& doc, xmlNode* parent,
                                              const orvek::DescriptorSPtr& dictionary,
                                              const orvek::DescriptorSPtr& entry,
                                              const std::vector<xml::ElementId>& excluded,
                                              const std::vector<xml::ElementId>& notCanonical, orvek::ObjectSPtr& out);

// Namespaces declared on the root, the mc: attributes of the documents
// copied from (when given), and the output as the handler's part. Hold the
// pack lock.
[[nodiscard]] qv::ECode finishPack(PartBase& handler, xml::XmlDocSPtr& doc, xmlNode* root,
                                   const std::set<xml::XmlDocSPtr>* documents, orvek::ObjectSPtr& out);

// The message of a part that only merges whole and whose versions collide:
// the part in a user's words (its path, and what it holds where known) and
// that no merge rule exists for it.
std::string collidingPartMessage(const std::string& path, const std::string& contentType);

} // namespace ooxml

#endif
