/*
 * Keeps one process-wide table from file extension to default content type, in which the first
 * type stored for an extension stays. Construction fills the table from the built-in rows through
 * the same insert method that later callers use, so a built-in row outranks whatever is added
 * afterwards. Inserts and lookups share one mutex, and the record of a failed lookup is written
 * after that mutex is released. The shared instance is set up and torn down by callbacks
 * registered with the global object manager.
 */
#include "open_xml/part/content_type_defaults_manager.h"

#include "core/error/qverror.h"
#include "core/global/global_object_manager.h"
#include "core/logger/logger.h"
#include "open_xml/object/log_text.h"

namespace ooxml {

ContentTypeDefaultsManagerSPtr gDefaultContentTypes;

const primitive::FileExtensionSPtr ContentTypeDefaultsManager::binExtension =
    primitive::FileExtensionFactory::create(".bin");

namespace {

// The constant exists for its initializer: evaluating it during static initialization hands the
// two callbacks to the global object manager.
[[maybe_unused]] const bool gContentTypeDefaultsManagerRegistered = glb::GlobalObjectManager::packageRegister(
    3, [] { return glb::GlobalObjectManager::initializeSharedPointer(&gDefaultContentTypes); },
    [] { return glb::GlobalObjectManager::uninitializeSharedPointer(&gDefaultContentTypes); });

// Keys carry the leading dot and are lower case, the form in which callers look them up. Give an
// extension only one row, since a second row with another type would lose to the first.
const char* const theBuiltInRows[][2] = {
    {".bmp", "image/bmp"},
    {".doc", "application/msword"},
    {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {".emf", "image/x-emf"},
    {".emz", "image/x-emz"},
    {".gif", "image/gif"},
    {".ico", "image/x-icon"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".png", "image/png"},
    {".pcx", "image/x-pcx"},
    {".pcz", "image/x-pcz"},
    {".pdf", "application/pdf"},
    {".pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {".rels", "application/vnd.openxmlformats-package.relationships+xml"},
    {".sldx", "application/vnd.openxmlformats-officedocument.presentationml.slide"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    {".wdp", "image/vnd.ms-photo"},
    {".wmf", "image/x-wmf"},
    {".wmz", "image/x-wmz"},
    {".xbm", "image/xbm"},
    {".xls", "application/vnd.ms-excel"},
    {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {".xml", "application/xml"},
};

} // namespace

// The map's comparator is a plain function pointer, so the order has to be passed in here; a
// default-constructed one would be null.
ContentTypeDefaultsManager::ContentTypeDefaultsManager() : table_(&primitive::FileExtensionPartial::lessThan) {
    reset();
}

ContentTypeDefaultsManager::~ContentTypeDefaultsManager() = default;

// Clears without the lock, which holds because only the constructor calls it, before another
// thread can reach the object. It must not take the mutex itself: each insert below locks it, and
// std::mutex is not recursive.
void ContentTypeDefaultsManager::reset() {
    table_.clear();
    for (const auto& row : theBuiltInRows) {
        const qv::ECode code = addDefaultContentType(primitive::FileExtensionFactory::create(row[0]),
                                                     ContentTypeFactory::create(row[1]));
        (void)code; // never nil
    }
}

// A conflict is not an error for the caller. Adding ".png" with "image/x-png" finds the built-in
// row, logs the clash, keeps "image/png" and still returns qv::ok.
qv::ECode ContentTypeDefaultsManager::addDefaultContentType(const primitive::FileExtensionSPtr& extension,
                                                            const ContentTypeSPtr& type) {
    if (!extension || extension->isNil())
        return QV_FAIL(qv::unexpected, nullptr);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto inserted = table_.emplace(extension, type);
    if (!inserted.second) {
        const ContentTypeSPtr& kept = inserted.first->second;
        if (!kept->isEqual(type) && !extension->isEqual(binExtension)) {
            LGR_LOG(lgr::Warning) << "Default ContentType for extension " << logText(extension->value())
                                  << " already exists = " << logText(kept->value())
                                  << ". Can not add duplicate = " << (type ? logText(type->value()) : std::string());
        }
    }
    return qv::ok;
}

qv::ECode ContentTypeDefaultsManager::getDefaultContentType(const primitive::FileExtensionSPtr& extension,
                                                            ContentTypeSPtr& type) const {
    // Copied up front so that the record and the error details below can be formed without the
    // lock.
    const std::string text = extension ? extension->value() : std::string();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A null extension goes straight to the not-found path, so the ordering function is not
        // handed a null key by this lookup.
        const auto found = extension ? table_.find(extension) : table_.end();
        if (found != table_.end()) {
            type = found->second;
            return qv::ok;
        }
    }
    LGR_LOG(lgr::Warning) << "ContentType NoDefault : " << logText(text) << " = <unknown>";
    return QV_FAIL(qv::notFound, qv::withDetails("unknown extension", {{"extension->value()", logText(text)}}).c_str());
}

} // namespace ooxml
