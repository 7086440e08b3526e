#ifndef DOVETEL_PPTX_DIRECTORY_NUMBERED_DIRECTORY_H
#define DOVETEL_PPTX_DIRECTORY_NUMBERED_DIRECTORY_H

// The common ground of the presentation folders: their settings and one
// output-name rule. The entry at merged index i is named n = offset + i + 1
// (offset: the folder's pptx.debug option), after the entry's own name or
// after a name pattern; a singleton keeps one fixed name.

#include "open_xml/directory/part_directory.h"
#include "pptx/configuration/pptx_merge_options.h"

#include <cstdint>

namespace pptx {

class PptxDocumentContext;

class NumberedDirectory : public ooxml::PartDirectory {
public:
    qv::ECode itemPathForIndex(const ooxml::PartPathSPtr& path, std::size_t index, ooxml::PartPathSPtr& out) override;

    // Removes the relationships of the type; the others keep their order.
    static void dropRelationships(std::vector<ooxml::RelationshipSPtr>& relationships,
                                  const ooxml::RelationshipTypeSPtr& type);

protected:
    typedef std::int64_t MergeOptions::*Offset;

    // name: the pattern or fixed name ("/ppt/slideMasters/slideMaster0.xml");
    // null names each entry after its own path. offset null: name is fixed.
    NumberedDirectory(const char* folder, CollectionType type, const orvek::DescriptorSPtr& complex,
                      const orvek::DescriptorSPtr& item, const orvek::DescriptorSPtr& collection, Offset offset,
                      const char* name = nullptr);

    // The presentation context the package layer hands the hooks (a
    // presentation document's); null for none.
    static PptxDocumentContext* presentationContext(const ooxml::OoxmlDocumentContextSPtr& context);

private:
    Offset offset_;
    ooxml::PartPathSPtr name_;
};

} // namespace pptx

#endif
