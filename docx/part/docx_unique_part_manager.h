#ifndef DOVETEL_DOCX_PART_DOCX_UNIQUE_PART_MANAGER_H
#define DOVETEL_DOCX_PART_DOCX_UNIQUE_PART_MANAGER_H

// The targets that a written word-processing package never shares: a chart
// belongs to the one part that refers to it, and a package embedded in a
// chart to that chart.

#include "open_xml/part/unique_part_manager.h"

#include <boost/shared_ptr.hpp>

namespace docx {

class DocxUniquePartManager : public ooxml::UniquePartManager {
public:
    DocxUniquePartManager();
};

typedef boost::shared_ptr<DocxUniquePartManager> DocxUniquePartManagerSPtr;

// Null until start-up level 3.
extern DocxUniquePartManagerSPtr gDocxUniquePartManager;

} // namespace docx

#endif
