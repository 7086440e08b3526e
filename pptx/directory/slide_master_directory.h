#ifndef DOVETEL_PPTX_DIRECTORY_SLIDE_MASTER_DIRECTORY_H
#define DOVETEL_PPTX_DIRECTORY_SLIDE_MASTER_DIRECTORY_H

// The slide masters ("/ppt/slideMasters/"), merged as a set and named
// slideMaster1.xml ... (offset pptx.debug.slideMasterFilesIdOffset). A
// master is read without its layout list and its layout relationships, so
// that it compares by its own content; the list is rebuilt when the result
// is written from the layouts the context records for it.

#include "pptx/directory/numbered_directory.h"

namespace pptx {

class SlideMasterDirectory : public NumberedDirectory {
public:
    static const ooxml::PartPathSPtr directory;
    struct desc {
        static const orvek::DescriptorSPtr complex; // "slideMaster complex"
        static const orvek::DescriptorSPtr set;     // "slideMaster set"
    };

    SlideMasterDirectory();

    qv::ECode loadXmlPartEntryPreprocess(const ooxml::PartSPtr& part, const ooxml::PartMap& parts,
                                         xml::XmlElementSPtr root) override;
    // Drops the relationships to layouts.
    qv::ECode loadXmlRelEntryPreprocess(std::vector<ooxml::RelationshipSPtr>& relationships) override;
    // The layout list of the master from the context's layouts of it.
    qv::ECode saveXmlPartRelEntryPostprocess(const ooxml::PartPathSPtr& outputPath,
                                             std::vector<ooxml::RelationshipSPtr>& relationships,
                                             ooxml::OoxmlDocumentContextSPtr context,
                                             xml::XmlElementSPtr root) override;
};

typedef boost::shared_ptr<SlideMasterDirectory> SlideMasterDirectorySPtr;

} // namespace pptx

#endif
