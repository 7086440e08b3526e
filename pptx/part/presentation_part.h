#ifndef DOVETEL_PPTX_PART_PRESENTATION_PART_H
#define DOVETEL_PPTX_PART_PRESENTATION_PART_H

// The presentation's main part ("/ppt/presentation.xml"): its constants
// and what the directories read of one input's version of it, the slide
// order and the ids of its master list.

#include "core/error/object/error.h"
#include "core/xml/primitive/element_name.h"
#include "core/xml/primitive/namespace_name.h"
#include "open_xml/object/content_type.h"
#include "open_xml/object/part_path.h"

#include <cstdint>
#include <vector>

namespace ooxml {
class Part;
typedef boost::shared_ptr<Part> PartSPtr;
} // namespace ooxml

namespace pptx {

class PresentationPart {
public:
    static const ooxml::ContentTypeSPtr theContentType1;
    static const ooxml::ContentTypeSPtr theContentType2;
    static const ooxml::PartPathSPtr thePath;             // "/ppt/presentation.xml"
    static const ooxml::PartPathSPtr theRelationshipPath; // "/ppt/_rels/presentation.xml.rels"
    struct xns {
        static const xml::NamespaceName p;
        static const xml::NamespaceName r;
    };
    struct xelem {
        static const xml::ElementName sldMasterIdLst;
        static const xml::ElementName sldMasterId;
        static const xml::ElementName sldIdLst;
        static const xml::ElementName sldId;
    };

    // Appends the targets of the first p:sldIdLst's entries, in list order;
    // nothing without a list. qv::null for a missing part, qv::unexpected
    // for a child other than p:sldId and, naming it, for an r:id that the
    // relationships do not hold; qv::notFound for an entry without r:id.
    [[nodiscard]] static qv::ECode getSlideListPaths(const ooxml::PartSPtr& part, const ooxml::PartSPtr& relationships,
                                                     std::vector<ooxml::PartPathSPtr>& paths);
    // The largest id of the p:sldMasterId entries of the part, 0 when none;
    // an id that is no decimal number is passed over.
    [[nodiscard]] static qv::ECode getLargestSlideMasterId(const ooxml::PartSPtr& part, std::uint64_t& id);
};

} // namespace pptx

#endif
