#ifndef DOVETEL_PPTX_PART_PRESENTATION_PART_H
#define DOVETEL_PPTX_PART_PRESENTATION_PART_H

// The presentation's main part ("/ppt/presentation.xml"). Explained into a
// group of one XML blob per kind of child, in schema order, and the
// attributes of the root as a dictionary. The master and slide lists are
// not merged: they are written from the merged masters and slides, masters
// numbered from the document context's counter and slides from 256. A slide
// size both legs changed merges dimension by dimension, each taking the
// larger value. The slide sections of the extension list follow the slides:
// while explained they name the slides by their result paths, and when
// written by the new slide ids.

#include "core/error/object/error.h"
#include "core/xml/primitive/attribute_name.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"
#include "open_xml/object/relationship.h"
#include "open_xml/part/markup_compatibility_part_mixin.h"
#include "open_xml/part/part_base.h"
#include "orvek/object/i_object_observer.h"

#include <boost/weak_ptr.hpp>

#include <cstdint>
#include <vector>

namespace ooxml {
class OoxmlDocument;
class Part;
typedef boost::shared_ptr<Part> PartSPtr;
class PartDirectory;
typedef boost::shared_ptr<PartDirectory> PartDirectorySPtr;
class RelationshipPart;
typedef boost::shared_ptr<RelationshipPart> RelationshipPartSPtr;
} // namespace ooxml

namespace orvek {
class Conflict;
} // namespace orvek

namespace pptx {

class PptxDocumentContext;
typedef boost::shared_ptr<PptxDocumentContext> PptxDocumentContextSPtr;
class PptxMetadata;
typedef boost::shared_ptr<PptxMetadata> PptxMetadataSPtr;

class PresentationPart : public ooxml::PartBase, public orvek::IObjectObserver {
public:
    static const ooxml::ContentTypeSPtr theContentType1;
    static const ooxml::ContentTypeSPtr theContentType2;
    static const ooxml::PartPathSPtr thePath;             // "/ppt/presentation.xml"
    static const ooxml::PartPathSPtr theRelationshipPath; // "/ppt/_rels/presentation.xml.rels"
    // Slide ids of the written slide list start here.
    static constexpr std::uint64_t theFirstSlideId = 256;
    static constexpr std::size_t theChildCount = 15;

    struct xns {
        static const xml::NamespaceName p;
        static const xml::NamespaceName r;
    };
    struct xelem {
        static const xml::ElementName presentation;
        static const xml::ElementName sldMasterIdLst;
        static const xml::ElementName sldMasterId;
        static const xml::ElementName notesMasterIdLst;
        static const xml::ElementName handoutMasterIdLst;
        static const xml::ElementName sldIdLst;
        static const xml::ElementName sldId;
        static const xml::ElementName sldSz;
        static const xml::ElementName extLst;
        static const xml::ElementName sectionLst;
    };
    struct xattr {
        static const xml::AttributeName cx;
        static const xml::AttributeName cy;
        static const xml::AttributeName id;
    };
    struct desc {
        static const orvek::DescriptorSPtr group;      // "ppt presentation - group"
        static const orvek::DescriptorSPtr attributes; // "ppt presentation - attributes"
        static const orvek::DescriptorSPtr attribute;  // "ppt presentation - attribute"
        static const orvek::DescriptorSPtr sldSzGroup; // "ppt presentation - sldSz - group"
        static const orvek::DescriptorSPtr sldSzCx;    // "ppt presentation - sldSz Cx"
        static const orvek::DescriptorSPtr sldSzCy;    // "ppt presentation - sldSz Cy"
        static const orvek::DescriptorSPtr notesMasterIdLst;
        static const orvek::DescriptorSPtr handoutMasterIdLst;
        static const orvek::DescriptorSPtr sldSz;
        static const orvek::DescriptorSPtr notesSz;
        static const orvek::DescriptorSPtr smartTags;
        static const orvek::DescriptorSPtr embeddedFontLst;
        static const orvek::DescriptorSPtr custShowLst;
        static const orvek::DescriptorSPtr photoAlbum;
        static const orvek::DescriptorSPtr custDataLst;
        static const orvek::DescriptorSPtr kinsoku;
        static const orvek::DescriptorSPtr defaultTextStyle;
        static const orvek::DescriptorSPtr modifyVerifier;
        static const orvek::DescriptorSPtr extLst;
    };

    // relationships may be empty until the input's relationships part is
    // explained (setRelationships); the directories answer the result's
    // master and slide paths.
    PresentationPart(const orvek::DocumentSPtr& document, const PptxDocumentContextSPtr& context,
                     const ooxml::RelationshipPartSPtr& relationships, const ooxml::PartDirectorySPtr& masters,
                     const ooxml::PartDirectorySPtr& slides, const PptxMetadataSPtr& metadata);
    ~PresentationPart() override;

    ooxml::PartPathSPtr path() const override { return thePath; }
    ooxml::ContentTypeSPtr contentType() const override { return theContentType2; }

    void setRelationships(const ooxml::RelationshipPartSPtr& relationships) { relationships_ = relationships; }

    // The group: the 15 child slots, then the root's attributes. qv::null
    // for an object that is not a part; qv::unexpected for a child out of
    // schema order or of another kind.
    [[nodiscard]] qv::ECode explainPresentation(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // The slide size into its two dimensions; the other own objects
    // qv::unable; others qv::notInterested.
    [[nodiscard]] qv::ECode onExplainObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPackObject(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out) override;
    [[nodiscard]] qv::ECode onPrepared(const orvek::ObjectSPtr&) override { return qv::ok; }

    // Appends the targets of the first p:sldIdLst's entries, in list order;
    // nothing without a list. qv::null for a missing part, qv::unexpected
    // for a child other than p:sldId and, naming it, for an r:id that the
    // relationships do not hold, and for a slide listed twice; qv::notFound
    // for an entry without r:id.
    [[nodiscard]] static qv::ECode getSlideListPaths(const ooxml::PartSPtr& part, const ooxml::PartSPtr& relationships,
                                                     std::vector<ooxml::PartPathSPtr>& paths);
    // The same with the relationships already read.
    [[nodiscard]] static qv::ECode getSlideListPaths(const ooxml::PartSPtr& part,
                                                     const std::vector<ooxml::RelationshipSPtr>& relationships,
                                                     std::vector<ooxml::PartPathSPtr>& paths);
    // Whether a conflict of the extension list is one of the legs: false
    // for a collision whose versions differ only in section entries of
    // slides that some version does not name (slides the merge changed).
    static bool extensionsChangedApart(const orvek::Conflict& conflict);
    // The largest id of the p:sldMasterId entries of the part, 0 when none;
    // an id that is no decimal number is passed over.
    [[nodiscard]] static qv::ECode getLargestSlideMasterId(const ooxml::PartSPtr& part, std::uint64_t& id);

private:
    [[nodiscard]] qv::ECode explainSldSz(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode packSldSz(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    [[nodiscard]] qv::ECode pack(const orvek::ObjectSPtr& object, orvek::ObjectSPtr& out);
    // The list of the paths' relationships of the type, items numbered from
    // counter on; handed back detached.
    [[nodiscard]] qv::ECode generateIdLst(const xml::ElementName& listName, const xml::ElementName& itemName,
                                          const std::vector<ooxml::PartPathSPtr>& paths,
                                          const ooxml::RelationshipTypeSPtr& type, std::uint64_t& counter,
                                          xmlNode*& list);
    // Sections name this input's slides by their result paths; sections of
    // dropped slides lose them.
    [[nodiscard]] qv::ECode sectionsToResultPaths(xmlNode* root);
    // Result paths back to the new slide ids; a slide no section holds joins
    // the section of the slide before it.
    [[nodiscard]] qv::ECode sectionsToSlideIds(xmlNode* root, const std::vector<ooxml::PartPathSPtr>& slides);

    boost::weak_ptr<ooxml::OoxmlDocument> document_;
    PptxDocumentContextSPtr context_;
    ooxml::RelationshipPartSPtr relationships_;
    ooxml::PartDirectorySPtr masters_;
    ooxml::PartDirectorySPtr slides_;
    PptxMetadataSPtr metadata_;
    ooxml::MarkupCompatibilityPartMixin::DocSet documents_;
};

typedef boost::shared_ptr<PresentationPart> PresentationPartSPtr;

} // namespace pptx

#endif
