#ifndef DOVETEL_OPEN_XML_PART_ELEMENT_DICTIONARY_PART_H
#define DOVETEL_OPEN_XML_PART_ELEMENT_DICTIONARY_PART_H

// Base of the handlers whose part merges child by child: the root's
// children as a dictionary of one XML blob each, keyed by qualified name,
// written back in the format's schema order (xml::Sort::elementChildren).
// A conflicting child is not explained further.

#include "core/xml/algorithm/sort.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/part_base.h"
#include "orvek/descriptor/descriptor_prefix.h"
#include "orvek/descriptor/descriptor_type.h"

namespace ooxml {

class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;

class ElementDictionaryPart : public PartBase {
public:
    // What a format's part is made of.
    struct Layout {
        const orvek::DescriptorPrefixSPtr& prefix;
        const orvek::DescriptorTypeSPtr& dictionary;
        const orvek::DescriptorTypeSPtr& entry;
        const xml::NamespaceName& rootNamespace;
        const xml::ElementName& rootElement;
        // The schema order of the root's children.
        const xml::Sort::IndexMap& order;
        // Moves the children's namespace declarations up to the root.
        bool promoteNamespaces;
    };

    ~ElementDictionaryPart() override;

    // The dictionary of the children; qv::null for an object that is not a
    // part, qv::notUnique for a name given twice. Relationship ids are
    // renumbered by the relationships handler when there is one.
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // qv::null for an object that is not a dictionary or no output root.
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // The dictionary and its entries: qv::unable; others qv::notInterested.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;

protected:
    // relationships may be empty: ids are then kept as they are.
    ElementDictionaryPart(const orvek::DocumentSPtr& document, const RelationshipPartSPtr& relationships,
                          const PartPathSPtr& path, const Layout& layout);

private:
    const Layout layout_;
    MarkupCompatibilityPartMixin::DocSet documents_;
    orvek::DescriptorSPtr dictionary_;
    orvek::DescriptorSPtr entry_;
    RelationshipPartSPtr relationships_;
};

} // namespace ooxml

#endif
