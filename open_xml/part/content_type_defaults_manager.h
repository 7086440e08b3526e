#ifndef DOVETEL_OPEN_XML_PART_CONTENT_TYPE_DEFAULTS_MANAGER_H
#define DOVETEL_OPEN_XML_PART_CONTENT_TYPE_DEFAULTS_MANAGER_H

// The process-wide default content type of each file extension: built-in
// rows, then the first Default entry of every content types part read. The
// three inputs of a merge feed it concurrently; both operations lock.

#include "core/error/object/error.h"
#include "core/primitive/system/file_extension.h"
#include "open_xml/object/content_type.h"

#include <map>
#include <mutex>

namespace ooxml {

class ContentTypeDefaultsManager {
public:
    // ".bin": a conflicting Default for it is dropped without a record.
    static const primitive::FileExtensionSPtr binExtension;

    ContentTypeDefaultsManager();
    virtual ~ContentTypeDefaultsManager();

    // Keeps the first type of an extension; a different later one is only
    // logged as a Warning. qv::unexpected for the nil extension.
    [[nodiscard]] qv::ECode addDefaultContentType(const primitive::FileExtensionSPtr& extension,
                                                  const ContentTypeSPtr& type);
    // qv::notFound "unknown extension" (and a Warning record) when no row has the
    // extension, which callers give lower-cased; type is then unchanged.
    [[nodiscard]] qv::ECode getDefaultContentType(const primitive::FileExtensionSPtr& extension,
                                                  ContentTypeSPtr& type) const;

private:
    typedef bool (*Order)(const primitive::FileExtensionSPtr&, const primitive::FileExtensionSPtr&);

    // Only the built-in rows; called by the constructor.
    void reset();

    mutable std::mutex mutex_;
    std::map<primitive::FileExtensionSPtr, ContentTypeSPtr, Order> table_;
};

typedef boost::shared_ptr<ContentTypeDefaultsManager> ContentTypeDefaultsManagerSPtr;

// Null until start-up level 3.
extern ContentTypeDefaultsManagerSPtr gDefaultContentTypes;

} // namespace ooxml

#endif
