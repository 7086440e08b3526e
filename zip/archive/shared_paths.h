#ifndef DOVETEL_ZIP_ARCHIVE_SHARED_PATHS_H
#define DOVETEL_ZIP_ARCHIVE_SHARED_PATHS_H

// The entry paths of the archives of one merge, each text held once: the
// versions of an archive name mostly the same entries.

#include "zip/archive/zip_path.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zip {

class SharedPaths {
public:
    SharedPaths() = default;
    SharedPaths(const SharedPaths&) = delete;
    SharedPaths& operator=(const SharedPaths&) = delete;

    // The path with this text: the one made for it before, or a new one.
    // Safe to call from several threads.
    ZipPathSPtr path(std::string_view text);

private:
    // The versions list at the same time: a lock per stripe of the texts.
    static const std::size_t theStripes = 16;
    struct Stripe {
        std::mutex mutex;
        // Keyed by the paths' own texts.
        std::unordered_map<std::string_view, ZipPathSPtr> paths;
    };
    Stripe stripes_[theStripes];
};

typedef std::shared_ptr<SharedPaths> SharedPathsSPtr;

} // namespace zip

#endif
