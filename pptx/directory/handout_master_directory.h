#ifndef DOVETEL_PPTX_DIRECTORY_HANDOUT_MASTER_DIRECTORY_H
#define DOVETEL_PPTX_DIRECTORY_HANDOUT_MASTER_DIRECTORY_H

// The one handout master, always written as "/ppt/handoutMasters/handoutMaster1.xml".

#include "pptx/directory/numbered_directory.h"

namespace pptx {

class HandoutMasterDirectory : public NumberedDirectory {
public:
    struct desc {
        static const orvek::DescriptorSPtr item;    // "handoutMaster item"
        static const orvek::DescriptorSPtr complex; // "handoutMaster complex"
        static const orvek::DescriptorSPtr set;     // "handoutMaster set"
    };

    HandoutMasterDirectory();

    // The master cleaning.
    qv::ECode loadXmlPartEntryPreprocess(const ooxml::PartSPtr& part, const ooxml::PartMap& parts,
                                         xml::XmlElementSPtr root) override;
};

} // namespace pptx

#endif
