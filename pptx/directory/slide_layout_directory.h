#ifndef DOVETEL_PPTX_DIRECTORY_SLIDE_LAYOUT_DIRECTORY_H
#define DOVETEL_PPTX_DIRECTORY_SLIDE_LAYOUT_DIRECTORY_H

// The slide layouts ("/ppt/slideLayouts/"), merged as a set and named
// slideLayout1.xml ... (offset pptx.debug.slideLayoutFilesIdOffset). A
// layout carries its master through the merge in a marker element; before
// the result is written the marker tells the context which master each
// layout belongs to, and it is removed as the layout is written.

#include "pptx/directory/numbered_directory.h"

namespace orvek {
class ComplexBlob;
typedef boost::shared_ptr<ComplexBlob> ComplexBlobSPtr;
} // namespace orvek

namespace pptx {

class SlideLayoutDirectory : public NumberedDirectory {
public:
    static const ooxml::PartPathSPtr directory;
    struct desc {
        static const orvek::DescriptorSPtr complex;        // "slideLayout complex"
        static const orvek::DescriptorSPtr slideLayoutSet; // "slideLayout set"
    };

    SlideLayoutDirectory();

    // Adds the marker of the layout's master relationship, then cleans.
    // qv::unexpected "part should have had relationships but doesn't" for a
    // layout without relationships, qv::null without a master relationship.
    qv::ECode loadXmlPartEntryPreprocess(const ooxml::PartSPtr& part, const ooxml::PartMap& parts,
                                         xml::XmlElementSPtr root) override;
    // Removes the marker; qv::unexpected when there is none.
    qv::ECode saveXmlPartRelEntryPostprocess(const ooxml::PartPathSPtr& outputPath,
                                             std::vector<ooxml::RelationshipSPtr>& relationships,
                                             ooxml::OoxmlDocumentContextSPtr context,
                                             xml::XmlElementSPtr root) override;

    // Records the merged layout at index (counted over the kept layouts)
    // under the master its marker names. qv::unexpected without marker,
    // qv::notFound for a marker without r:id, qv::null when the id names no
    // relationship of the layout.
    [[nodiscard]] qv::ECode extractMasterRelationship(std::size_t index, const orvek::ComplexBlobSPtr& entry,
                                                      PptxDocumentContext& context);
};

typedef boost::shared_ptr<SlideLayoutDirectory> SlideLayoutDirectorySPtr;

} // namespace pptx

#endif
