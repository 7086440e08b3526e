#ifndef DOVETEL_OPEN_XML_CONFIGURATION_OOXML_MERGE_OPTIONS_H
#define DOVETEL_OPEN_XML_CONFIGURATION_OOXML_MERGE_OPTIONS_H

// The package layer's option values, as a merge uses them: the element
// limits of the parts it reads, offsets added to the numbers of renumbered
// part files and relationship ids (for tests and debugging), and the
// program's revision text written into generated content types parts. A
// document context carries a copy.

#include "core/xml/element_limits.h"

#include <cstdint>
#include <string>

namespace ooxml {

struct MergeOptions {
    // The revision text until the application stores its own.
    static constexpr const char* theDefaultRevision = "Dummy Revision";

    // The keys of the element limits' options.
    static constexpr const char* thePartElementLimitKey = "ooxml.merge.partElementLimit";
    static constexpr const char* theRunElementLimitKey = "ooxml.merge.runElementLimit";

    xml::ElementLimits elementLimits{xml::ElementLimits::theDefaultPart, xml::ElementLimits::theDefaultRun,
                                     std::string("--") + thePartElementLimitKey,
                                     std::string("--") + theRunElementLimitKey};
    std::int64_t activeXFilesIdOffset = 0;
    std::int64_t chartFilesIdOffset = 0;
    std::int64_t customXmlFilesIdOffset = 0;
    std::int64_t diagramsFilesIdOffset = 0;
    std::int64_t drawingFilesIdOffset = 0;
    std::int64_t embeddingsFilesIdOffset = 0;
    std::int64_t mediaFilesIdOffset = 0;
    std::int64_t relationshipIdOffset = 0;
    std::int64_t themeFilesIdOffset = 0;
    std::string revision = theDefaultRevision;
};

} // namespace ooxml

#endif
