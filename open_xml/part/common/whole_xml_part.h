#ifndef DOVETEL_OPEN_XML_PART_WHOLE_XML_PART_H
#define DOVETEL_OPEN_XML_PART_WHOLE_XML_PART_H

// A part merged whole, as one XML blob: explained once into the blob of its
// root element (relationship ids already renumbered), never explained any
// finer, and packed back by writing the merged blob's element as the root
// of the output.

#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/part/part_base.h"
#include "orvek/object/i_object_observer.h"

namespace ooxml {

class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;

class WholeXmlPart : public PartBase, public orvek::IObjectObserver {
public:
    ~WholeXmlPart() override;

    PartPathSPtr path() const override { return path_; }

    // in must be a package part (else qv::null).
    [[nodiscard]] qv::ECode explain(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out);
    // merged must be an XML blob (else qv::null).
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out);

    // The handler's own blob cannot be explained finer (qv::unable).
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& in, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& merged, orvek::ObjectSPtr& out) override;

protected:
    // The blobs carry `descriptor`; the output's first root is `root` in the
    // namespace of `prefix`. relationships may be empty.
    WholeXmlPart(const orvek::DocumentSPtr& document, const PartPathSPtr& path,
                 const RelationshipPartSPtr& relationships, const orvek::DescriptorSPtr& descriptor,
                 const xml::NamespaceName& prefix, const xml::ElementName& root);

private:
    PartPathSPtr path_;
    RelationshipPartSPtr relationships_;
    orvek::DescriptorSPtr descriptor_;
};

} // namespace ooxml

#endif
