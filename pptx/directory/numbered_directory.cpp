/*
 * Gives the presentation folders their common settings and one rule that turns a merged index into
 * an output path. The offset is held as a pointer to a member of the merge options, so its value
 * is read from the document context when a path is asked for, not at construction. Two static
 * helpers serve the load and save hooks of the derived folders.
 */
#include "pptx/directory/numbered_directory.h"

#include "core/error/qverror.h"
#include "open_xml/object/relationship.h"
#include "pptx/configuration/pptx_document_context.h"

#include <algorithm>

namespace pptx {

NumberedDirectory::NumberedDirectory(const char* folder, CollectionType type, const orvek::DescriptorSPtr& complex,
                                     const orvek::DescriptorSPtr& item, const orvek::DescriptorSPtr& collection,
                                     Offset offset, const char* name)
    : offset_(offset), name_(name ? ooxml::PartPathFactory::create(name) : ooxml::PartPathSPtr()) {
    collectionType_ = type;
    complexDescriptor_ = complex;
    itemDescriptor_ = item;
    collectionDescriptor_ = collection;
    setPath(ooxml::PartPathFactory::create(folder));
}

qv::ECode NumberedDirectory::itemPathForIndex(const ooxml::PartPathSPtr& path, std::size_t index,
                                              ooxml::PartPathSPtr& out) {
    // A null member pointer marks a fixed name: path and index play no part, which suits a folder
    // with a single entry.
    if (!offset_) {
        out = name_;
        return qv::ok;
    }
    const PptxDocumentContext* const context = presentationContext(documentContext_);
    if (!context)
        return QV_FAIL(qv::null, "the directory has no document context to number its entries by");
    // The options bound the offset far below overflow.
    const std::int64_t offset = context->options().*offset_;
    // Numbers start at 1: offset 0 and index 0 give 1, offset 10 and index 2 give 13.
    const std::uint64_t number = static_cast<std::uint64_t>(offset) + index + 1;
    out = (name_ ? name_ : path)->replaceFilenameIndex(ooxml::PartPath::fromLeadingDot, number);
    return qv::ok;
}

void NumberedDirectory::dropRelationships(std::vector<ooxml::RelationshipSPtr>& relationships,
                                          const ooxml::RelationshipTypeSPtr& type) {
    relationships.erase(std::remove_if(relationships.begin(), relationships.end(),
                                       [&type](const ooxml::RelationshipSPtr& relationship) {
                                           // A null relationship does not match and stays in the
                                           // list.
                                           return relationship && relationship->type()->isEqual(type);
                                       }),
                        relationships.end());
}

// The cast is unchecked, so a context of another type must not be passed in; null comes back as
// null.
PptxDocumentContext* NumberedDirectory::presentationContext(const ooxml::OoxmlDocumentContextSPtr& context) {
    // Presentation folders belong to presentation documents, whose context it is.
    return static_cast<PptxDocumentContext*>(context.get());
}

} // namespace pptx
