#ifndef DOVETEL_PPTX_DIRECTORY_NOTES_MASTER_DIRECTORY_H
#define DOVETEL_PPTX_DIRECTORY_NOTES_MASTER_DIRECTORY_H

// The one notes master, always written as "/ppt/notesMasters/notesMaster1.xml".

#include "pptx/directory/numbered_directory.h"

namespace pptx {

class NotesMasterDirectory : public NumberedDirectory {
public:
    struct desc {
        static const orvek::DescriptorSPtr item;    // "notesMaster item"
        static const orvek::DescriptorSPtr complex; // "notesMaster complex"
        static const orvek::DescriptorSPtr set;     // "notesMaster set"
    };

    NotesMasterDirectory();

    // The master cleaning.
    qv::ECode loadXmlPartEntryPreprocess(const ooxml::PartSPtr& part, const ooxml::PartMap& parts,
                                         xml::XmlElementSPtr root) override;
};

} // namespace pptx

#endif
