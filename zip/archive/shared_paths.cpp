#include "zip/archive/shared_paths.h"

#include <string>

namespace zip {

ZipPathSPtr SharedPaths::path(std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = paths_.find(text);
    if (found != paths_.end())
        return found->second;
    ZipPathSPtr made = ZipPathFactory::create(std::string(text));
    paths_.emplace(std::string_view(made->value()), made);
    return made;
}

} // namespace zip
