/*
 * Builds local paths: the factory drops one trailing "/" from the text, then the private
 * constructor stores the result and marks the value as set.
 */
#include "core/primitive/system/local_path.h"

#include <utility>

namespace primitive {

LocalPath::LocalPath(std::string value) {
    value_ = std::move(value);
    hasBits_ |= bitmask_value;
}

std::string LocalPath::localizeToPlatform(const std::string& text) {
    if (text.size() > 1 && text.back() == '/')
        return text.substr(0, text.size() - 1);
    return text;
}

LocalPathSPtr LocalPathFactory::create(const std::string& text) {
    return LocalPathSPtr(new LocalPath(LocalPath::localizeToPlatform(text)));
}

} // namespace primitive
